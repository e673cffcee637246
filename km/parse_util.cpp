// Token helpers shared by the KM subcommand readers.
#include "parse_util.h"

#include <algorithm>
#include <cstring>

#include "host/dict.h"
#include "host/tokens.h"

namespace km {

// Steps through the command's tokens and turns names and dictionary entries into the form the
// options block keeps. The steps go through the one token handle held in the options, so the
// helpers share a single current token.
void nextToken(host::WorkArea& wa) { host::SSNXT1(wa, kmOptions().tokens); }

void skipToSlash(host::WorkArea& wa) {
  while (!atSlashOrEnd()) nextToken(wa);
}

void skipEquals(host::WorkArea& wa) {
  if (isCode(host::kCodeEQ)) nextToken(wa);
}

int32_t matchKeyword(std::string_view table, int32_t n) {
  if (host::CMNSYM.tokclass != host::kTokWord) return 0;
  int32_t index = 0;
  host::QABMCH(host::tokenText(), table, n, index);
  return index;
}

void fillRole(KmVariableRole& role, int32_t var) {
  host::DICGET(var);
  role.var = var;
  role.width = host::CMNDIC.width;
  role.nlabels = 0;
  if (role.width == 0) {
    role.width = -1;
    host::DIFDEC(host::CMNDIC.prtfmt, role.fmttype, role.fmtwidth, role.fmtdecimals);
    role.labelwidth = std::min(role.fmtwidth, 120);
  } else {
    role.labelwidth = std::min(role.width, 120);
  }
  if (host::CMNDIC.nvlab > 0) {
    role.nlabels = host::CMNDIC.nvlab;
    // The column grows to the longest label, up to 120: a format width of 8 with labels of 5 and
    // 14 characters gives 14.
    host::VLBGDE();
    host::FVPNT();
    host::Cell8 value{};
    char text[60];
    int32_t length = 0;
    while (host::VLBGNC(value, text, 60, length))
      role.labelwidth = std::min(std::max(role.labelwidth, length), 120);
  }
}

void currentName8(char (&name)[8]) {
  // Short names need the blanks because saved names are compared over all 8 characters.
  std::memset(name, ' ', 8);
  std::string_view t = host::tokenText();
  std::memcpy(name, t.data(), std::min<size_t>(8, t.size()));
}

}  // namespace km
