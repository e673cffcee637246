// Token tests, keyword tables, variable look-up and the value readers of the parser.
#include "logistic/command/lr_parse_support.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "coxreg/shared/grow_arrays.h"
#include "coxreg/shared/term_blocks.h"
#include "host/activefile.h"
#include "host/blocks.h"
#include "host/dict.h"
#include "host/errors.h"
#include "host/tokens.h"
#include "logistic/command/lr_blocks.h"

namespace lgr {

namespace {
constexpr int32_t kFirstReservedCode = 30;  // reserved words have codes from 30 up
constexpr int32_t kValueListStart = 32;
}  // namespace

bool LrAtEnd() { return host::CMNSYM.tokclass == host::kTokEnd; }
bool LrAtCode(int32_t code) {
  return host::CMNSYM.tokclass == host::kTokWord && host::CMNSYM.tokcode == code;
}
bool LrAtSlashOrEnd() { return LrAtEnd() || LrAtCode(host::kCodeSlash); }
bool LrAtPlainName() { return LrAtCode(host::kCodeName); }
bool LrAtNumber() { return host::CMNSYM.tokclass == host::kTokNumber; }
void LrNextToken(host::WorkArea& wa) { host::SSNXT2(wa); }

namespace {
// The variable LrSetSubcommandVariable names; empty when none.
std::string& subcommandVariable() {
  // The name stays in force until it is set again; setting an empty text removes the hint from
  // later errors.
  static std::string name;
  return name;
}
}  // namespace

void LrSetSubcommandVariable(std::string_view name) { subcommandVariable() = name; }

void LrReportAtToken(int32_t number, int32_t severity) {
  const std::string& name = subcommandVariable();
  // The order matters: 18514 at severity 3 goes to its own reporter even when a subcommand
  // variable is set. Reports of another severity carry no hint.
  if (number == 18514 && severity == 3)
    host::reportNotAVariable(number);  // a long name is told which variable it was cut to
  else if (severity == 3 && !name.empty())
    host::ERROR(number, 3, severity,
                "(" + name + " is read as a subcommand; write VARIABLES = " + name +
                    " to use a variable of that name.)");
  else
    host::ERROR(number, 3, severity);
}

std::string LrKeywordTable(std::initializer_list<std::string_view> entries) {
  std::string table;
  // Each entry is cut or padded to 8 characters, since LrMatchKeyword gets the number of entries
  // from the size divided by 8.
  for (std::string_view e : entries) {
    std::string entry(e.substr(0, 8));
    entry.resize(8, ' ');
    table += entry;
  }
  return table;
}

int32_t LrMatchKeyword(const std::string& table) {
  // Reserved words are let through beside plain names, because a keyword such as ALL can have a
  // code of its own.
  const bool word = host::CMNSYM.tokclass == host::kTokWord &&
                    (host::CMNSYM.tokcode == host::kCodeName ||
                     host::CMNSYM.tokcode >= kFirstReservedCode);
  if (!word) return 0;
  int32_t index = 0;
  host::QABMCH(host::tokenText(), table, static_cast<int32_t>(table.size() / 8), index);
  return index;
}

void LrLookupListVariable(int32_t& index, int32_t& message) {
  message = 0;
  const std::string_view name = host::tokenText();
  // DICSCH compares 8 characters; a longer word names no variable.
  index = name.size() > 8 ? 0 : host::DICSCH(name);
  // A variable that is too wide keeps its index, so a caller must look at message and not at index
  // alone.
  if (index == 0) {
    message = 18514;
  } else if (LrVariableWidth(index) > 8) {
    message = 18541;
  }
}

int32_t LrVariableWidth(int32_t variable) {
  const host::Dictionary& dict = host::activeFile().dict;
  // An index out of range gives 0, the same as a variable of width 0, so the result does not prove
  // that the variable exists.
  if (variable < 1 || variable > dict.size()) return 0;
  return std::max(0, dict.at(variable).width);
}

void LrShowNameAsToken(int32_t variable) {
  const host::Dictionary& dict = host::activeFile().dict;
  if (variable < 1 || variable > dict.size()) return;
  const std::string& name = dict.at(variable).name;
  const size_t n = std::min(name.size(), size_t{8});
  // The text and its length are replaced; class, code and value of the token stay as they were.
  std::memset(host::CMASYM.toktext, ' ', sizeof host::CMASYM.toktext);
  std::memcpy(host::CMASYM.toktext, name.data(), n);
  host::CMNSYM.toklen = static_cast<int32_t>(n);
}

void LrEndSubcommand(host::WorkArea& wa, bool report) {
  if (LrAtSlashOrEnd()) return;
  // The report comes before the skip, while the current token is still the first one in excess.
  if (report) LrReportAtToken(18505);
  while (!LrAtSlashOrEnd()) LrNextToken(wa);
}

namespace {

// The body of both value readers; `store` takes the number read.
template <class Store>
void readValue(host::WorkArea& wa, bool& isDefault, int32_t& message, Store store) {
  // Accepted are = 5, 5, (5), an empty pair, and nothing before a slash or the end. A keyword
  // directly after, as in ITER CORR, gives 18518, so a default in mid-subcommand needs the empty
  // pair.
  message = 0;
  isDefault = true;
  auto take = [&] {
    store(host::CMNSYM.tokval);
    isDefault = false;
    LrNextToken(wa);
  };
  if (LrAtCode(host::kCodeEQ)) LrNextToken(wa);
  if (LrAtNumber()) return take();
  if (LrAtSlashOrEnd()) return;
  if (!LrAtCode(host::kCodeLParen)) {
    message = 18518;
    return;
  }
  LrNextToken(wa);
  if (LrAtCode(host::kCodeRParen)) return LrNextToken(wa);
  if (!LrAtNumber()) {
    message = 18518;
    return;
  }
  // The number is stored before the closing parenthesis is checked, so message 18519 can come with
  // the value already changed and isDefault false.
  take();
  if (!LrAtCode(host::kCodeRParen)) {
    message = 18519;
    return;
  }
  LrNextToken(wa);
}

}  // namespace

void LrReadIntegerValue(host::WorkArea& wa, int32_t defaultValue, bool& isDefault,
                        int32_t& value, int32_t& message) {
  // The default goes in first, so that an empty pair or an error before the number leaves it in
  // place.
  value = defaultValue;
  readValue(wa, isDefault, message, [&](double x) {
    // Truncated toward zero, kept inside the 32-bit range.
    value = static_cast<int32_t>(std::clamp(x, -2147483647.0, 2147483647.0));
  });
}

void LrReadRealValue(host::WorkArea& wa, double defaultValue, bool& isDefault, double& value,
                     int32_t& message) {
  value = defaultValue;
  readValue(wa, isDefault, message, [&](double x) { value = x; });
}

void LrReadValueList(host::WorkArea& wa, bool& allDefault, int32_t& handle, int32_t& size,
                     int32_t& count, int32_t& message, int32_t& status) {
  message = 0;
  status = 0;
  allDefault = true;
  count = 0;
  handle = 0;
  size = 0;
  int32_t error = 0;
  velkreg::GrowRealArray(handle, size, kValueListStart, kLevelParse, wa, error);
  if (error != 0) {
    status = 1;
    return;
  }
  // The list may open at the current token or at the one after it. Without a parenthesis the
  // outcome is no values, no message and the token moved one on.
  if (!LrAtCode(host::kCodeLParen)) {
    LrNextToken(wa);
    if (!LrAtCode(host::kCodeLParen)) return;
  }
  while (true) {
    LrNextToken(wa);
    if (LrAtSlashOrEnd()) {
      message = 18519;
      return;
    }
    if (LrAtCode(host::kCodeRParen)) {
      LrNextToken(wa);
      return;
    }
    if (!LrAtNumber()) {
      message = 18518;
      return;
    }
    if (count == size) {
      // The step asked for is half the present size, 16 when 32 cells are full. handle is passed
      // by reference, so the cell below is addressed from its current value.
      velkreg::GrowRealArray(handle, size, std::max(1, size / 2), kLevelParse, wa, error);
      if (error != 0) {
        status = 1;
        return;
      }
    }
    allDefault = false;
    wa.f64(host::Idx8{handle + count}) = host::CMNSYM.tokval;
    ++count;
  }
}

void LrNewListBlock(host::WorkArea& wa, int32_t level, int32_t count, int32_t& list,
                    int32_t& index, int32_t& status) {
  velkreg::NewListedBlock(wa, level, count, list, index, status);
  // Callers see 0 or 1, whatever nonzero code came back.
  if (status != 0) status = 1;
}

}  // namespace lgr
