// The text catalogue (texts.txt beside the message catalogue) and its look-ups.
#include "host/texts.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <vector>

#include "host/errors.h"
#include "host/session.h"

namespace host {
namespace {

// Loads the numbered texts once, on the first look-up, and serves them from a map for the rest of
// the run. catalogueText returns a text with its inserts filled in, while GETTXT and GETTXS pass
// theirs through deliver into a caller's blank-padded buffer. If the file cannot be opened the map
// stays empty and every number is unknown.
const std::map<int32_t, std::string>& texts() {
  static const std::map<int32_t, std::string> t = [] {
    std::map<int32_t, std::string> m;
    std::ifstream in(catalogueDir() + "/texts.txt");
    std::string line;
    while (std::getline(in, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      size_t tab = line.find('\t');
      // A usable line is a number, a tab and the text; later tabs stay in the text.
      if (line.empty() || line[0] == '#' || tab == std::string::npos) continue;
      // When a number occurs twice, the later line wins.
      m[std::atoi(line.substr(0, tab).c_str())] = line.substr(tab + 1);
    }
    return m;
  }();
  return t;
}

std::string trimmed(std::string_view s) {
  size_t b = s.find_first_not_of(' ');
  if (b == std::string_view::npos) return {};
  return std::string(s.substr(b, s.find_last_not_of(' ') - b + 1));
}

// Replaces %1 .. %9 by the inserts, left to right (an insert's own text is not rescanned).
std::string withInserts(const std::string& text, const std::vector<std::string>& inserts) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 1 < text.size() && text[i + 1] >= '1' && text[i + 1] <= '9') {
      // Only one digit is read, so "%10" is insert 1 followed by "0". A marker without an insert
      // vanishes; "%0" or a lone "%" stays as it is.
      size_t k = size_t(text[i + 1] - '1');
      if (k < inserts.size()) out += inserts[k];
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

void deliver(int32_t number, const std::string* text, std::span<char> buffer, int32_t room,
             int32_t& length) {
  // Keeps the writes inside the buffer even for a negative or oversized room.
  room = std::clamp<int32_t>(room, 0, int32_t(buffer.size()));
  // Filling first means an unknown number leaves blanks and length 0; characters beyond room are
  // untouched.
  std::fill_n(buffer.begin(), room, ' ');
  length = 0;
  if (!text) {
    internalNote(952, "GETTXT: no text number " + std::to_string(number));
    return;
  }
  // A text longer than room is cut without notice.
  length = std::min<int32_t>(int32_t(text->size()), room);
  std::copy_n(text->begin(), length, buffer.begin());
}

}  // namespace

TextInsert::TextInsert(std::string_view t) : text(trimmed(t)) {}
TextInsert::TextInsert(int32_t number) : text(std::to_string(number)) {}

std::string catalogueText(int32_t number, std::initializer_list<TextInsert> inserts) {
  auto it = texts().find(number);
  if (it == texts().end()) return {};
  std::vector<std::string> parts;
  for (const auto& i : inserts) parts.push_back(i.text);
  return withInserts(it->second, parts);
}

void GETTXT(int32_t number, std::span<char> buffer, int32_t room, int32_t& length) {
  auto it = texts().find(number);
  deliver(number, it == texts().end() ? nullptr : &it->second, buffer, room, length);
}

void GETTXT(int32_t number, std::span<char> buffer, int32_t& length) {
  GETTXT(number, buffer, int32_t(buffer.size()), length);
}

void GETTXS(int32_t number, std::initializer_list<TextInsert> inserts, std::span<char> buffer,
            int32_t& length) {
  // Asked separately because catalogueText returns an empty string both for an unknown number and
  // for an empty text.
  bool known = texts().count(number) != 0;
  std::string text = catalogueText(number, inserts);
  deliver(number, known ? &text : nullptr, buffer, int32_t(buffer.size()), length);
}

}  // namespace host
