// The loglinear line buffer.
#include "host/linebuffer.h"

#include <algorithm>
#include <string>
#include <vector>

#include "host/editing.h"
#include "host/session.h"
#include "core/textfield.h"

namespace host {
namespace {

struct CurrentLine {
  std::span<char> buffer;
  int32_t* position = nullptr;
};

CurrentLine current;

// The bound line, or nullptr (noted) when PSBSET was not called in this command.
CurrentLine* bound(const char* service) {
  if (current.position) return &current;
  internalNote(952, std::string(service) + " without a line bound by PSBSET");
  return nullptr;
}

// Appends as much of s as the buffer still holds.
void append(std::string_view s, const char* service) {
  CurrentLine* l = bound(service);
  if (!l) return;
  int32_t size = static_cast<int32_t>(l->buffer.size());
  int32_t& pos = *l->position;
  pos = std::clamp(pos, 0, size);
  int32_t n = std::min(static_cast<int32_t>(s.size()), size - pos);
  std::copy_n(s.begin(), n, l->buffer.begin() + pos);
  pos += n;
}

void appendBlanks(int32_t n, const char* service) {
  if (n > 0) append(std::string(static_cast<size_t>(n), ' '), service);
}

// A line bound in one command is never written in the next: its buffer may be gone.
const bool registered = [] {
  registerCommandEndHook("line buffer", [] {
    current = {};
    return int64_t(0);
  });
  return true;
}();

}  // namespace

void PSBSET(std::span<char> buffer, int32_t& position) {
  current.buffer = buffer;
  current.position = &position;
  std::fill(buffer.begin(), buffer.end(), ' ');
  position = 0;
}

void PSBH(std::string_view text, int32_t length) {
  append(detail::fieldOf(text, 1, length, "PSBH"), "PSBH");
}

void PSBHO(std::string_view text, int32_t first, int32_t count) {
  append(detail::fieldOf(text, first, count, "PSBHO"), "PSBHO");
}

void PSBA(std::string_view name8) {
  append(detail::trimRight(name8.substr(0, std::min<size_t>(name8.size(), 8))), "PSBA");
}

void PSBI(int32_t n) { append(std::to_string(n), "PSBI"); }

void PSBRR(double x, int32_t w, int32_t d) {
  if (w <= 0) return;
  std::vector<char> field(static_cast<size_t>(w), ' ');
  ENCDCC(x, field, 1, w, d, 0.0);
  append(std::string_view(field.data(), field.size()), "PSBRR");
}

void PSBX(int32_t n) { appendBlanks(n, "PSBX"); }

void PSBT(int32_t column) {
  CurrentLine* l = bound("PSBT");
  if (l) appendBlanks(column - 1 - *l->position, "PSBT");
}

void PSBEND() {
  CurrentLine* l = bound("PSBEND");
  if (l) *l->position = std::clamp(*l->position, 0, static_cast<int32_t>(l->buffer.size()));
}

}  // namespace host
