// The character services: moves, fills and scans over caller texts.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "host/blocks.h"
#include "host/editing.h"
#include "host/session.h"
#include "core/textfield.h"

namespace host {
namespace detail {
namespace {

// Cuts [from, from+n) to [1, size]; notes a field that reaches outside.
bool clip(size_t size, int32_t& from, int32_t& n, const char* service) {
  // An empty or negative length counts as an empty field wherever `from` points, so it is never
  // noted.
  if (n <= 0) {
    n = 0;
    return true;
  }
  // Worked in 64 bits because `from` + n - 1 can pass the int32_t range.
  int64_t first = from, last = int64_t(from) + n - 1;
  bool inside = first >= 1 && last <= static_cast<int64_t>(size);
  if (!inside) {
    internalNote(952, std::string(service) + ": positions " + std::to_string(first) + ".." +
                          std::to_string(last) + " outside a text of " +
                          std::to_string(size) + " characters");
    // The part that lies inside survives: in a text of 10, from -1 with n 5 spans -1..3 and
    // becomes from 1, n 3.
    first = std::max<int64_t>(first, 1);
    last = std::min<int64_t>(last, static_cast<int64_t>(size));
  }
  from = static_cast<int32_t>(first);
  // A field wholly outside ends with last < first and gets n 0. `from` may then still lie beyond
  // the text, so callers test n before using it.
  n = last >= first ? static_cast<int32_t>(last - first + 1) : 0;
  return inside;
}

}  // namespace

// The result is a view into the caller's text, possibly shorter than n. An empty one carries a
// null data pointer, so its address must not be used for position arithmetic.
std::span<char> fieldOf(std::span<char> text, int32_t from, int32_t n, const char* service) {
  clip(text.size(), from, n, service);
  return n > 0 ? text.subspan(static_cast<size_t>(from) - 1, static_cast<size_t>(n))
               : std::span<char>();
}

std::string_view fieldOf(std::string_view text, int32_t from, int32_t n, const char* service) {
  clip(text.size(), from, n, service);
  return n > 0 ? text.substr(static_cast<size_t>(from) - 1, static_cast<size_t>(n))
               : std::string_view();
}

// A text that overruns the right end loses its tail. With from -1 and "ABCDE", start becomes 1 and
// n 3, so "CDE" lands in positions 1..3.
void putField(std::span<char> text, int32_t from, std::string_view s, const char* service) {
  int32_t n = static_cast<int32_t>(s.size());
  int32_t start = from;
  clip(text.size(), start, n, service);
  if (n <= 0) return;
  // Characters of s that fall before position 1 are skipped.
  std::memmove(text.data() + start - 1, s.data() + (start - from), static_cast<size_t>(n));
}

// Only blanks are trimmed, not tabs or zero bytes; an all-blank text gives an empty view.
std::string_view trimRight(std::string_view s) {
  size_t n = s.find_last_not_of(' ');
  return n == std::string_view::npos ? std::string_view() : s.substr(0, n + 1);
}

// Read from the low byte of the shared cell at each call, so a changed setting applies to the next
// number edited.
char decimalPoint() { return static_cast<char>(CMNLOC.cells[0] & 0xff); }

}  // namespace detail

using detail::fieldOf;

namespace {

// Returns the count really moved, which is below n when either field was cut.
int32_t moveChars(std::string_view src, int32_t from, std::span<char> dst, int32_t to,
                  int32_t n, const char* service) {
  std::string_view s = fieldOf(src, from, n, service);
  // The target is sized by what is left of the source, so d is never longer than s and the move
  // cannot read past the source.
  std::span<char> d = fieldOf(dst, to, static_cast<int32_t>(s.size()), service);
  std::memmove(d.data(), s.data(), d.size());  // source and target may overlap
  return static_cast<int32_t>(d.size());
}

void fill(std::span<char> text, int32_t from, int32_t n, char c, const char* service) {
  std::span<char> f = fieldOf(text, from, n, service);
  std::fill(f.begin(), f.end(), c);
}

}  // namespace

void CHMVCC(std::string_view src, int32_t from, std::span<char> dst, int32_t to, int32_t n) {
  moveChars(src, from, dst, to, n, "CHMVCC");
}
void CHMVCN(std::string_view src, int32_t from, std::span<char> dst, int32_t to, int32_t n) {
  moveChars(src, from, dst, to, n, "CHMVCN");
}
void CHMVNN(std::string_view src, int32_t from, std::span<char> dst, int32_t to, int32_t n) {
  moveChars(src, from, dst, to, n, "CHMVNN");
}
void CHMVNC(std::string_view src, int32_t from, std::span<char> dst, int32_t to, int32_t n,
            int32_t& moved) {
  moved = moveChars(src, from, dst, to, n, "CHMVNC");
}

void CHBLKC(std::span<char> text, int32_t from, int32_t n) { fill(text, from, n, ' ', "CHBLKC"); }
void CHBLKN(std::span<char> text, int32_t from, int32_t n) { fill(text, from, n, ' ', "CHBLKN"); }
// Only the low byte of the code is used: 321 fills with 'A' (65), just as 65 does.
void CHNFLC(std::span<char> text, int32_t from, int32_t n, int32_t code) {
  fill(text, from, n, static_cast<char>(code), "CHNFLC");
}

void CHNSTC(std::span<char> text, int32_t position, int32_t code) {
  fill(text, position, 1, static_cast<char>(code), "CHNSTC");
}
void CHNSTN(std::span<char> text, int32_t position, int32_t code) {
  fill(text, position, 1, static_cast<char>(code), "CHNSTN");
}

// Going through unsigned char keeps bytes above 127 positive (128..255). A position outside the
// text gives 0, the same answer as a zero byte.
int32_t ICNUMC(std::string_view text, int32_t position) {
  std::string_view c = fieldOf(text, position, 1, "ICNUMC");
  return c.empty() ? 0 : static_cast<unsigned char>(c[0]);
}
int32_t ICNUMN(std::string_view text, int32_t position) {
  std::string_view c = fieldOf(text, position, 1, "ICNUMN");
  return c.empty() ? 0 : static_cast<unsigned char>(c[0]);
}

// Finds the last character that differs from `code`, as a 1-based position within the field; 0
// when there is none. In "AB  CD    " with from 3, to 10 and a blank as code, last is 3 and the
// result 2 + 1 + 3 - 3 + 1 = 4, the D.
int32_t ICHWDC(std::string_view text, int32_t from, int32_t to, int32_t code) {
  if (to < from) return 0;
  std::string_view f = fieldOf(text, from, to - from + 1, "ICHWDC");
  size_t last = f.find_last_not_of(static_cast<char>(code));
  // This return also covers an empty field, whose null pointer must not reach the subtraction
  // below.
  if (last == std::string_view::npos) return 0;
  // Positions are counted from `from` even when the field had to be cut at its start.
  return static_cast<int32_t>(f.data() - text.data()) + 1 + static_cast<int32_t>(last) - from +
         1;
}

int32_t ICHWDN(std::string_view text, int32_t n, int32_t code) {
  std::string_view f = fieldOf(text, 1, n, "ICHWDN");
  size_t last = f.find_last_not_of(static_cast<char>(code));
  return last == std::string_view::npos ? 0 : static_cast<int32_t>(last) + 1;
}

// Counts from the first nonblank to the end of the field, trailing blanks included: "  AB " with
// length 5 gives 3.
int32_t LTRMC(std::string_view text, int32_t length) {
  std::string_view f = fieldOf(text, 1, length, "LTRMC");
  size_t first = f.find_first_not_of(' ');
  return first == std::string_view::npos ? 0 : static_cast<int32_t>(f.size() - first);
}

void RMLBLK(std::span<char> text, int32_t length) {
  std::span<char> f = fieldOf(text, 1, length, "RMLBLK");
  auto first = std::find_if(f.begin(), f.end(), [](char c) { return c != ' '; });
  // The copy runs front to back, so shifting left within one buffer overwrites only characters
  // already read. An all-blank field copies nothing and is simply blanked again.
  auto end = std::copy(first, f.end(), f.begin());
  std::fill(end, f.end(), ' ');
}

// Trailing blanks of the text do not count towards its width: "AB  " in a field of 5 becomes "
// AB".
void CHMRCC(std::string_view text, std::span<char> field, int32_t width) {
  std::span<char> f = fieldOf(field, 1, width, "CHMRCC");
  std::string_view t = detail::trimRight(text);
  if (t.size() > f.size()) t = t.substr(0, f.size());  // the text's start is kept
  // The blanks are written before t is read, so the text must not share storage with this left
  // part of the field.
  std::fill(f.begin(), f.end() - static_cast<ptrdiff_t>(t.size()), ' ');
  std::copy(t.begin(), t.end(), f.end() - static_cast<ptrdiff_t>(t.size()));
}

// Tests the ASCII range directly, so the locale plays no part and accented bytes stay as they are.
void CHLWRC(std::span<char> text, int32_t n) {
  for (char& c : fieldOf(text, 1, n, "CHLWRC"))
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
}

// Everything from `position` to the end of the storage is rewritten: "AB" put at 3 in a storage of
// 8 fills 3..4 and blanks 5..8. A text too long for that space is cut without a note.
void CHFTN(std::string_view text, int32_t length, std::span<char> storage, int32_t position) {
  std::span<char> rest =
      fieldOf(storage, position, static_cast<int32_t>(storage.size()) - position + 1, "CHFTN");
  std::string_view t = fieldOf(text, 1, length, "CHFTN");
  size_t n = std::min(t.size(), rest.size());
  std::memmove(rest.data(), t.data(), n);
  std::fill(rest.begin() + static_cast<ptrdiff_t>(n), rest.end(), ' ');
}

// The whole of `text` is set, blank-padded or cut to its own size; a storage field wholly outside
// leaves it all blank.
void CHSTRN(std::string_view storage, int32_t position, int32_t length, std::span<char> text) {
  std::string_view s = fieldOf(storage, position, length, "CHSTRN");
  size_t n = std::min(s.size(), text.size());
  std::memmove(text.data(), s.data(), n);
  std::fill(text.begin() + static_cast<ptrdiff_t>(n), text.end(), ' ');
}

}  // namespace host
