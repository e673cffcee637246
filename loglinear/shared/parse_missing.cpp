// The MISSING subcommand of the loglinear procedures.
#include "host/blocks.h"
#include "host/errors.h"
#include "host/tokens.h"
#include "loglinear/shared/ll_shared.h"

namespace llshared {

namespace {

bool subcommandEnded() {
  return host::CMNSYM.tokclass == host::kTokEnd || host::CMNSYM.tokcode == host::kCodeSlash;
}

}  // namespace

void LlParseMissing(host::WorkArea& wa, const LlMissingContext& m) {
  host::SSNXT1(wa, m.stream);
  if (host::CMNSYM.tokcode == host::kCodeEQ) host::SSNXT1(wa, m.stream);
  int32_t fault = subcommandEnded() ? m.msgUnknown : 0;
  // The keyword read before the current one: 0 none, 1 LISTWISE, 2 any other.
  int32_t previous = 0;
  while (fault == 0 && !subcommandEnded()) {
    const bool listwise = host::QEQUAL("LIS");
    const bool known = listwise || host::QEQUAL("DEF") || host::QEQUAL("EXC") ||
                       host::QEQUAL("INC");
    if (!known) {
      fault = m.msgUnknown;
      break;
    }
    if (listwise) {
      // LISTWISE is the only way cases are treated; repeating it changes nothing.
      if (previous == 2) {
        fault = m.msgSecond;
        break;
      }
      previous = previous == 0 ? 1 : previous;
    } else {
      if (previous == 2) {
        fault = m.msgSecond;
        break;
      }
      previous = 2;
      // An explicit EXCLUDE excludes user-missing values even when the host's default counts
      // them as valid; DEFAULT restores the host's setting.
      if (host::QEQUAL("INC"))
        m.include = true;
      else if (host::QEQUAL("EXC"))
        m.include = false;
      else
        m.include = m.hostInclude;
    }
    host::SSNXT1(wa, m.stream);
  }
  if (fault == 0) return;
  host::ERROR(fault, 3, 3);
  m.failed = true;
  while (!subcommandEnded()) host::SSNXT1(wa, m.stream);
}

}  // namespace llshared
