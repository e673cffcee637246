// Names of new variables built from a root and running numbers.
#include <algorithm>
#include <string>

#include "dictionary/dictfields.h"
#include "host/dict.h"

namespace host {

namespace {

// Builds variable names of at most 8 characters from a root and running numbers. rootPart first
// brings the root to an exact length, the callers append digits, and detail::putPadded writes the
// result with blank fill. JOIN drops digits that do not fit and returns how many it kept, while
// NVNAME, to which SVNAME forwards, raises a flag when the name is too long.
std::string rootPart(std::string_view root, int32_t length) {
  std::string r(root.substr(0, std::min(root.size(), static_cast<size_t>(std::max(length, 0)))));
  r.resize(static_cast<size_t>(std::max(length, 0)), ' ');  // a short root is blank-padded
  return r;
}

}  // namespace

void JOIN(std::span<char> name, std::string_view root, int32_t number, int32_t position,
          int32_t& count) {
  std::string text = rootPart(root, std::min(position - 1, 8));
  std::string digits = std::to_string(number);
  // With position 6 the root takes 5 characters and leaves room for 3, so number 1234 contributes
  // 123 and count becomes 3.
  size_t room = 8 - std::min<size_t>(text.size(), 8);
  count = static_cast<int32_t>(std::min(room, digits.size()));
  text += digits.substr(0, room);
  detail::putPadded(name, text, static_cast<int32_t>(std::min<size_t>(name.size(), 8)));
}

void NVNAME(std::string_view root, int32_t rootLength, int32_t n1, int32_t n2,
            std::span<char> name, bool& error) {
  std::string text = rootPart(root, rootLength);
  // A negative number leaves its part out: root AB of length 2 with n1 = 3 gives AB3, and n2 = 1
  // makes it AB3_1.
  if (n1 >= 0) text += std::to_string(n1);
  if (n2 >= 0) text += "_" + std::to_string(n2);
  error = text.size() > 8;
  detail::putPadded(name, text, static_cast<int32_t>(std::min<size_t>(name.size(), 8)));
}

void SVNAME(std::string_view root, int32_t rootLength, int32_t valueNumber, int32_t attempt,
            std::span<char> name, bool& failed) {
  NVNAME(root, rootLength, valueNumber, attempt, name, failed);
}

}  // namespace host
