// The phases of a LOGISTIC REGRESSION command and the final status.
#include "logistic/command/lr_command.h"

#include "host/blocks.h"
#include "host/cases.h"
#include "host/charts.h"
#include "host/errors.h"
#include "host/pool.h"
#include "logistic/cases/casewise_pass.h"
#include "logistic/command/lr_blocks.h"
#include "logistic/command/lr_checks.h"
#include "logistic/command/lr_data_pass.h"
#include "logistic/command/lr_parser.h"
#include "logistic/command/lr_terms.h"
#include "logistic/estimation/lr_models.h"

namespace lgr {

namespace {

constexpr int32_t kNewVariableLimit = 200;

// The first pass, the split loop and the casewise pass inside the output context.
int32_t runDataPhases(host::WorkArea& wa) {
  int32_t status = 0;
  int32_t word = 0;
  host::XYBEG(wa, 1, word);
  LrFirstDataPass(wa, status);
  // An active file without cases holds nothing to analyse; that is no failure.
  if (status == 0 && !host::CMNGLB.errflag && LRSPL.nsplits > 0) {
    LrSplitLoop(wa, status);
    if (status == 0 && !host::CMNGLB.errflag) LrCasewisePass(wa, status);
  }
  host::XYENDF(wa);
  LrFreeAllModels(wa);
  return status;
}

}  // namespace

int32_t LrStatusMessage(int32_t code) {
  if (code < 1 || code > 20 || code == 2 || code == 3) return 0;
  if (code == 1) return LROPT.external ? 18700 : 18701;
  return 18698 + code;
}

void LrReportFinalStatus(int32_t code) {
  const int32_t message = LrStatusMessage(code);
  if (message == 0) return;
  host::ERROR(message, 1, code == 1 ? -4 : 3);
}

void LrRunCommand(host::WorkArea& wa) {
  host::SPLINI(wa);
  LrSetDefaultOptions();
  LrClearSplitState();
  LrClearModelState();
  int32_t status = 0;
  bool termsBuilt = false;
  LrParseCommand(wa);
  if (!host::CMNGLB.errflag) {
    LrCheckCommand(wa);
    if (!host::CMNGLB.norun && !host::CMNGLB.errflag) {
      LrBuildModelTerms(wa);
      termsBuilt = true;
    }
  }
  // The SPECIAL matrices were read only by the checks and the term building.
  LrReleaseSpecialMatrices(wa);
  host::SPLFRE(wa, kLevelParse);
  LROPT.blocks = 0;
  LROPT.contrasts = 0;
  if (termsBuilt && !host::CMNGLB.errflag) {
    host::CMNGLB.newvarmax = kNewVariableLimit;
    host::OBINIT(wa);
    if (!host::CMNGLB.errflag) status = runDataPhases(wa);
  }
  if (termsBuilt) host::SPLFRE(wa, kLevelCommand);
  host::SPLFRE(wa, kLevelParse);
  LrReportFinalStatus(status);
  host::SPLFRA(wa);
}

}  // namespace lgr
