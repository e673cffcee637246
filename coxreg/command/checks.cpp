// Completing the method blocks and the post-parse checks of the special variables and the
// options that depend on the model.
#include "coxreg/command/checks.h"

#include <algorithm>

#include "coxreg/command/block_records.h"
#include "coxreg/command/cox_block.h"
#include "coxreg/command/model_tables.h"
#include "coxreg/shared/term_blocks.h"
#include "host/blocks.h"
#include "host/dict.h"
#include "host/errors.h"
#include "host/files.h"
#include "host/sets.h"

namespace cox {

namespace {

constexpr int32_t kModelSetLevel = 2;

// Steps 1 and 2 of completing the blocks; false when memory ran out.
bool completeBlocks(host::WorkArea& wa) {
  std::vector<int32_t> records = blockRecords();
  if (records.empty()) return true;
  const int32_t r0 = records.front();
  int32_t error = 0;
  if (blockCell(wa, r0, tbl::kRecCount) > 0) {
    if (CXBLK.nblkin == 1) {
      int32_t record = 0;
      velkreg::NewListedBlock(wa, 1, tbl::kRecCells, CXBLK.blklist, record, error);
      if (error != 0) return false;
      blockCell(wa, record, tbl::kRecMethod) = 1;
      velkreg::CopyTermBlockList(wa, r0, record, error);
      if (error != 0) return false;
      CXBLK.nblkin = 2;
    } else {
      for (size_t k = 1; k < records.size(); ++k) {
        if (blockCell(wa, records[k], tbl::kRecList) != 0) continue;
        velkreg::CopyTermBlockList(wa, r0, records[k], error);
        if (error != 0) return false;
      }
    }
  }
  // The VARIABLES record becomes the union of all terms, in order of first appearance.
  records = blockRecords();
  for (size_t k = 1; k < records.size(); ++k) {
    for (int32_t term : recordTerms(wa, records[k])) {
      const int32_t n = blockCell(wa, term, 1);
      const int32_t* values = &blockCell(wa, term, 2);
      if (velkreg::FindTermBlock(wa, values, n, blockCell(wa, r0, tbl::kRecList)) != 0) continue;
      velkreg::AppendTermBlock(wa, n, values, r0, error);
      if (error != 0) return false;
    }
  }
  return true;
}

// A warning or error about the command's variables or options, found away from any token.
void reportChecked(int32_t number, int32_t severity) { host::ERROR(number, 2, severity); }

// Keeps one SAVE request: the last DFBETA request becomes request 1.
void keepOnlyDfbeta() {
  int32_t j = 0;
  for (int32_t k = 1; k <= CXBLK.nsave; ++k)
    if (CXBLK.savetype[k - 1] == kSaveDfbeta) j = k;
  if (j > 1) {
    CXBLK.savetype[0] = kSaveDfbeta;
    std::copy(CXBLK.saveroot[j - 1], CXBLK.saveroot[j - 1] + kSaveRootLength, CXBLK.saveroot[0]);
    CXBLK.saveflag[0] = CXBLK.saveflag[j - 1];
  }
  CXBLK.nsave = 1;
}

}  // namespace

void CxMethodBlocks(host::WorkArea& wa) {
  if (!completeBlocks(wa)) host::ERROR(18502, 1, 3);
}

int32_t CxModelVariableSet(host::WorkArea& wa, int32_t modelSet) {
  const std::vector<int32_t> records = blockRecords();
  if (records.empty()) return 0;
  for (int32_t term : recordTerms(wa, records.front())) {
    const int32_t n = blockCell(wa, term, 1);
    host::XSTSV2(modelSet, &blockCell(wa, term, 2), n);
  }
  return 0;
}

int32_t CxCheckSpecialVariables(host::WorkArea& wa, int32_t modelSet) {
  (void)wa;
  CoxBlock& b = CXBLK;
  auto inModel = [&](int32_t v) { return v != 0 && host::XSTHAS(modelSet, v); };
  if (b.stratvar != 0 && (b.stratvar == b.timevar || b.stratvar == b.statvar))
    reportChecked(18854, 3);
  if (inModel(b.stratvar)) reportChecked(18855, 3);
  if (b.statvar == 0) reportChecked(18856, 3);
  if (b.statvar != 0 && b.statvar == b.timevar) reportChecked(18857, 3);
  if (inModel(b.statvar)) reportChecked(18858, 3);
  if (b.timevar == 0) reportChecked(18859, 3);
  if (inModel(b.timevar)) reportChecked(18860, 3);
  if (b.tvar != 0) {
    bool computed = false;  // a covariate the T_ program computes
    for (int32_t v = b.tvar + 1; v <= host::DICGNV() && !computed; ++v) computed = inModel(v);
    if (!computed) {
      reportChecked(18921, 2);
      b.tvar = 0;
    }
  }
  // The survival time is read before the T_ program runs, so it must precede T_ as the
  // status and strata variables must.
  if (b.tvar != 0 && b.timevar > b.tvar) reportChecked(18901, 3);
  if (b.tvar != 0 && b.nsave > 0) {
    const bool dfbeta = std::find(b.savetype, b.savetype + b.nsave, kSaveDfbeta) != b.savetype + b.nsave;
    if (!dfbeta) {
      reportChecked(18922, 2);
      b.nsave = 0;
    } else if (b.nsave > 1) {
      reportChecked(18923, 2);
      keepOnlyDfbeta();
    }
  }
  if (b.coefunit != 0 && host::XSTEMT(modelSet)) {
    reportChecked(18917, 2);
    // Discard first: the unit then never puts a file in place, and a file that existed
    // before the command is left as it was.
    host::FDELET(b.coefunit);
    host::FICLOS(b.coefunit);
    b.coefunit = 0;
  }
  if (b.tvar != 0) b.plotflag[0] = b.plotflag[1] = b.plotflag[2] = false;
  if (b.plotflag[0] || b.plotflag[1] || b.plotflag[2]) b.wantsurv = true;
  return 0;
}

void CxPostParseChecks(host::WorkArea& wa) {
  const int32_t modelSet = host::XSTNEW(wa, kModelSetLevel, std::max(host::DICGNV(), 1));
  if (modelSet == 0) return host::ERROR(18821, 2, 3);
  int32_t message = CxModelVariableSet(wa, modelSet);
  if (message == 0) {
    CxCheckSpecialVariables(wa, modelSet);
    if (!host::CMNGLB.errflag) {
      for (auto step : {CxBuildTermTable, CxBuildCategoricalTable, CxBuildMethodTable,
                        CxBuildMissingList}) {
        message = step(wa, modelSet);
        if (message != 0) break;
      }
      if (message == 0) CxCheckPatterns(wa, modelSet);
    }
  }
  if (message != 0) host::ERROR(message, 2, 3);
  host::XSTDSP(modelSet);
}

}  // namespace cox
