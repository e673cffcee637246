// Token tests, keyword tables, variable look-up and the optional-parameter readers.
#include "coxreg/command/parse_support.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "coxreg/command/cox_block.h"
#include "coxreg/shared/grow_arrays.h"
#include "host/activefile.h"
#include "host/blocks.h"
#include "host/dict.h"
#include "host/errors.h"
#include "host/tokens.h"

namespace cox {

namespace {

// Numeric lists go to pool level 5, so the release of level 1 that ends parsing leaves them in
// place for the contrast table entries that hold their index.
constexpr int32_t kValueListLevel = 5;
constexpr int32_t kValueListStart = 32;

// Reserved words get codes from 30 up; symbols below.
constexpr int32_t kFirstReservedCode = 30;

}  // namespace

bool atEnd() { return host::CMNSYM.tokclass == host::kTokEnd; }

bool atCode(int32_t code) {
  return host::CMNSYM.tokclass == host::kTokWord && host::CMNSYM.tokcode == code;
}

bool atSlashOrEnd() { return atEnd() || atCode(host::kCodeSlash); }

bool atPlainName() { return atCode(host::kCodeName); }

bool atWord() {
  return host::CMNSYM.tokclass == host::kTokWord &&
         (host::CMNSYM.tokcode == host::kCodeName || host::CMNSYM.tokcode >= kFirstReservedCode);
}

bool atNumber() { return host::CMNSYM.tokclass == host::kTokNumber; }

bool atString() { return host::CMNSYM.tokclass == host::kTokString; }

void nextToken(host::WorkArea& wa) { host::SSNXT1(wa, CXBLK.token); }

void reportAtToken(int32_t number, int32_t severity) {
  if (number == 18514 && severity == 3)
    host::reportNotAVariable(number);  // a long name is told which variable it was cut to
  else
    host::ERROR(number, 3, severity);
}

// Each stem is cut or blank-filled to exactly 8 characters, because matchKeyword takes the number
// of entries from the table length divided by 8. "SE" becomes SE and six blanks, and three stems
// give 24 characters.
std::string stemTable(std::initializer_list<std::string_view> stems) {
  std::string table;
  for (std::string_view s : stems) {
    std::string stem(s.substr(0, 8));
    stem.resize(8, ' ');
    table += stem;
  }
  return table;
}

// The result is the position in the table, and callers use it directly as a code, so reordering
// the stems of a table changes what its callers store.
int32_t matchKeyword(const std::string& table) {
  if (!atWord()) return 0;
  int32_t index = 0;
  host::QABMCH(host::tokenText(), table, static_cast<int32_t>(table.size() / 8), index);
  return index;
}

bool atKeyword(std::string_view stem) { return matchKeyword(stemTable({stem})) == 1; }

int32_t lookupVariable(std::string_view name) {
  // DICSCH compares the first 8 characters only; a longer word names no variable.
  if (name.empty() || name.size() > 8) return 0;
  return host::DICSCH(name);
}

// An index outside the dictionary also gives 0, the same answer as a numeric variable, so a caller
// must check the look-up result before relying on the width.
int32_t variableWidth(int32_t variable) {
  const host::Dictionary& dict = host::activeFile().dict;
  if (variable < 1 || variable > dict.size()) return 0;
  return std::max(0, dict.at(variable).width);
}

std::string variableName(int32_t variable) {
  const host::Dictionary& dict = host::activeFile().dict;
  if (variable < 1 || variable > dict.size()) return std::string();
  return dict.at(variable).name;
}

// Blanking the whole text first keeps the tail of a longer token from showing behind a short name.
// Only the text and length change; the token class and code stay, so the token tests still answer
// for the token that was read.
void showNameAsToken(int32_t variable) {
  const std::string name = variableName(variable);
  std::memset(host::CMASYM.toktext, ' ', sizeof host::CMASYM.toktext);
  std::memcpy(host::CMASYM.toktext, name.data(), std::min(name.size(), size_t{8}));
  host::CMNSYM.toklen = static_cast<int32_t>(std::min(name.size(), size_t{8}));
}

// The slash or end is left as the current token, which the parser's loop relies on to decide
// whether another subcommand follows. With `report` set, only the first leftover token gets a
// message, however many are skipped.
void SkipToSubcommandEnd(host::WorkArea& wa, int32_t& stream, bool report) {
  if (atSlashOrEnd()) return;
  if (report) reportAtToken(18505);
  while (!atSlashOrEnd()) host::SSNXT1(wa, stream);
}

namespace {

// The shared body of the two parameter readers; `store` takes the number read.
template <class Store>
void readParameter(host::WorkArea& wa, bool& isDefault, int32_t& message, Store store) {
  // `store` runs only once a number has been seen, so the default the caller assigned beforehand
  // survives an empty parameter, "()" and message 18518. The optional "=" may stand before either
  // form: "= 5", "(5)" and "= (5)" all store 5.
  message = 0;
  isDefault = true;
  if (atCode(host::kCodeEQ)) nextToken(wa);
  if (atNumber()) {
    store(host::CMNSYM.tokval);
    isDefault = false;
    nextToken(wa);
    return;
  }
  if (atCode(host::kCodeLParen)) {
    nextToken(wa);
    if (atCode(host::kCodeRParen)) {
      nextToken(wa);
      return;
    }
    if (!atNumber()) {
      message = 18518;
      return;
    }
    store(host::CMNSYM.tokval);
    isDefault = false;
    nextToken(wa);
    // The number is already stored at this point. For "(5 6)" the value is 5, isDefault is false,
    // the message is 18519 and 6 remains the current token.
    if (!atCode(host::kCodeRParen)) {
      message = 18519;
      return;
    }
    nextToken(wa);
    return;
  }
  if (atSlashOrEnd()) return;
  message = 18518;
}

// The limits are applied before the cast because converting a double outside the int32_t range is
// undefined. So -2.7 gives -2, 3e9 gives 2147483647, and an infinity or NaN gives 0.
int32_t truncatedInteger(double x) {
  if (!std::isfinite(x)) return 0;
  x = std::trunc(x);
  if (x > INT32_MAX) return INT32_MAX;
  if (x < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(x);
}

}  // namespace

void CxReadIntParameter(host::WorkArea& wa, int32_t& stream, int32_t defaultValue,
                        bool& isDefault, int32_t& value, int32_t& message) {
  (void)stream;  // the parser's stream is CXBLK.token
  value = defaultValue;
  readParameter(wa, isDefault, message, [&](double x) { value = truncatedInteger(x); });
}

void CxReadRealParameter(host::WorkArea& wa, double defaultValue, bool& isDefault,
                         double& value, int32_t& message) {
  value = defaultValue;
  readParameter(wa, isDefault, message, [&](double x) { value = x; });
}

void CxReadValueList(host::WorkArea& wa, int32_t& stream, bool& none, int32_t& index,
                     int32_t& capacity, int32_t& count, int32_t& message) {
  index = 0;
  capacity = 0;
  count = 0;
  none = true;
  message = 0;
  // The reader may be entered on the "(" or on the token before it. When neither that token nor
  // the next is "(", one token has been consumed, nothing is allocated and index stays 0.
  if (!atCode(host::kCodeLParen)) {
    host::SSNXT1(wa, stream);
    if (!atCode(host::kCodeLParen)) return;
  }
  int32_t error = 0;
  velkreg::GrowRealArray(index, capacity, kValueListStart, kValueListLevel, wa, error);
  if (error != 0) {
    message = 1;
    return;
  }
  host::SSNXT1(wa, stream);
  while (true) {
    if (atSlashOrEnd()) {
      message = 18519;
      return;
    }
    if (atCode(host::kCodeRParen)) {
      host::SSNXT1(wa, stream);
      return;
    }
    if (!atNumber()) {
      message = 18518;
      return;
    }
    // Room is made before the count goes up, so the write below stays within the array. Starting
    // from 32 cells, the 33rd number is the first to need more.
    if (count == capacity) {
      velkreg::GrowRealArray(index, capacity, capacity / 2, kValueListLevel, wa, error);
      if (error != 0) {
        message = 1;
        return;
      }
    }
    count += 1;
    // The first number lies at index itself, the count-th at index + count - 1. The position is
    // worked out from index each time, since the array may have been grown since the last number.
    wa.f64(host::Idx8{index + count - 1}) = host::CMNSYM.tokval;
    none = false;
    host::SSNXT1(wa, stream);
  }
}

}  // namespace cox
