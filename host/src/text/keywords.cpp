// Keyword matching and the small comparisons the procedures' parsers use.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

#include "host/blocks.h"
#include "host/tokens.h"

namespace host {
namespace {

// Compares tokens and blank-padded names for the procedures' parsers. QABMCH and QMTQI8 look a
// token up in a table of eight-character entries and give a 1-based index, with 0 for no match;
// the first accepts abbreviations and aliases, the second does not. QABEQL and QEQUAL read the
// current token from shared state, so a token must have been delivered first. The remaining
// functions work on their arguments, apart from ITYPCP, which also consults the active file's
// dictionary.
constexpr size_t kStem = 8;

char upperChar(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

std::string_view trimRight(std::string_view s) {
  size_t last = s.find_last_not_of(' ');
  return last == std::string_view::npos ? std::string_view{} : s.substr(0, last + 1);
}

bool sameLetters(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return upperChar(x) == upperChar(y); });
}

// Character k of a blank-padded field.
char padded(std::string_view s, size_t k) { return k < s.size() ? s[k] : ' '; }

// A token (trailing blanks trimmed) against one stem or alias.
bool matchesStem(std::string_view token, std::string_view stem) {
  stem = trimRight(stem.substr(0, std::min(stem.size(), kStem)));
  // Without this test a blank token would equal a blank table entry in the short-stem comparison
  // below.
  if (token.empty() || stem.empty()) return false;
  // Stems of one or two letters take no abbreviation: "BY" is matched by "by" alone.
  if (stem.size() < 3) return sameLetters(token, stem);
  if (token.size() < 3) return false;
  // Letters past the eighth are ignored, so "VAR" and "VARIABLES" both match the stem "VARIABLE",
  // while "VA" is too short and "VARY" differs at its fourth letter.
  std::string_view head = token.substr(0, std::min(token.size(), kStem));
  return head.size() <= stem.size() && sameLetters(stem.substr(0, head.size()), head);
}

// Whether the current token is a word or symbol; only those can be keywords.
bool currentIsWord() { return CMNSYM.tokclass == kTokWord; }

}  // namespace

void QABMCH(std::string_view token, std::string_view table, int32_t n, int32_t& index,
            std::span<const KeywordAlias> aliases) {
  index = 0;
  token = trimRight(token);
  // Caps n at the whole stems present: a table of 20 characters with n = 3 is searched for 2.
  int32_t stems = std::min<int32_t>(n, static_cast<int32_t>(table.size() / kStem));
  for (int32_t i = 0; i < stems; ++i) {
    std::string_view stem = table.substr(static_cast<size_t>(i) * kStem, kStem);
    bool hit = matchesStem(token, stem);
    // An alias counts only for the row whose stem it names, so a hit through it returns that
    // stem's index. Table order decides when several rows match.
    for (const KeywordAlias& a : aliases)
      if (!hit && sameLetters(trimRight(a.stem), trimRight(stem))) hit = matchesStem(token, a.alias);
    if (hit) {
      index = i + 1;
      return;
    }
  }
}

bool QABEQL(std::string_view word) {
  return currentIsWord() && sameLetters(tokenText(), trimRight(word));
}

bool QEQUAL(std::string_view stem3) {
  if (!currentIsWord()) return false;
  std::string_view t = tokenText();
  // Only three positions count, with short text padded: "VARIABLES" equals "VAR", and "TO" equals
  // "TO ".
  for (size_t k = 0; k < 3; ++k)
    if (upperChar(padded(t, k)) != upperChar(padded(stem3, k))) return false;
  return true;
}

bool QMTQI8(std::string_view token, std::string_view names, int32_t n, int32_t& index) {
  index = 0;
  for (int32_t i = 0; i < n && (static_cast<size_t>(i) + 1) * kStem <= names.size(); ++i) {
    std::string_view name = names.substr(static_cast<size_t>(i) * kStem, kStem);
    bool same = true;
    // A token longer than eight characters is compared by its first eight, a shorter one as if
    // blank-filled.
    for (size_t k = 0; k < kStem && same; ++k)
      same = upperChar(padded(token, k)) == upperChar(name[k]);
    if (same) {
      index = i + 1;
      return true;
    }
  }
  return false;
}

bool QCMPCC(std::string_view a, std::string_view b, int32_t n) {
  // Case matters here, unlike in the keyword matches; n of zero or less compares nothing and
  // yields true.
  for (size_t k = 0; k < static_cast<size_t>(std::max(n, 0)); ++k)
    if (padded(a, k) != padded(b, k)) return false;
  return true;
}

bool QCMPNN(std::string_view a, std::string_view b, int32_t n) { return QCMPCC(a, b, n); }

bool QCHEQL(char a, char b) { return a == b; }
bool QCHNEQ(char a, char b) { return a != b; }

int32_t ICMPCN(std::string_view a, std::string_view b) {
  for (size_t k = 0; k < kStem; ++k) {
    // Unsigned values make characters above 127 sort after the ASCII ones whatever the signedness
    // of char.
    auto x = static_cast<unsigned char>(padded(a, k));
    auto y = static_cast<unsigned char>(padded(b, k));
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

int32_t INAMCP(std::string_view a, std::string_view b, int32_t n) { return QCMPCC(a, b, n) ? 0 : 1; }

// The finite test is needed because an infinity equals its own truncation.
bool QDINT(double x) { return std::isfinite(x) && x == std::trunc(x); }

bool ITYPCP(int32_t variable, int32_t n, const Cell8* cells) {
  const Dictionary& dict = activeFile().dict;
  // Indexes are 1-based; this must precede dict.at, which is reached only with an index in range.
  if (variable < 1 || variable > dict.size()) return false;
  const Variable& v = dict.at(variable);
  if (v.isContinuation()) return false;
  // A string variable passes without its cells being read; a numeric one needs its first n cells
  // free of NaN.
  if (v.isString()) return true;
  for (int32_t k = 0; k < n; ++k)
    if (std::isnan(cells[k].d)) return false;
  return true;
}

}  // namespace host
