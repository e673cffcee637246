// The COXREG procedure's entry and version record: one command from parsing to the merge of
// the saved values, releasing what it took level by level.
#include <array>

#include "coxreg/cases/categories.h"
#include "coxreg/command/cox_block.h"
#include "coxreg/command/parser.h"
#include "coxreg/driver.h"
#include "coxreg/files/output_files.h"
#include "coxreg/files/save_merge.h"
#include "coxreg/shared/output_line.h"
#include "host/blocks.h"
#include "host/cases.h"
#include "host/charts.h"
#include "host/errors.h"
#include "host/files.h"
#include "host/listing.h"
#include "host/plugin.h"
#include "host/pool.h"
#include "host/tempmat.h"
#include "host/workarea.h"

VELK_VERSION_RECORD(COX_VERSION);

namespace cox {
namespace {

// After an error the saved values are not merged: the listing says so, as it says of each
// output file that it was not written.
void reportNoSavedVariables() {
  if (CXBLK.nsave == 0) return;
  std::array<char, 256> line;
  velkreg::LineStart(line);
  velkreg::LineAppendText(line, "No saved variables were added: the command ended with an error.");
  host::DSPLCK(1, 1);
  velkreg::LineEmit(1, 1, line);
}

void runCommand(host::WorkArea& wa) {
  CoxBlock& b = CXBLK;
  host::SPLINI(wa);
  CxParseCoxreg(wa);
  host::SPLFRE(wa, 1);
  if (host::CMNGLB.norun || host::CMNGLB.errflag) {
    // The OUTFILE units write through temporaries: discarded, they leave the targets as they were.
    for (const int32_t unit : {b.coefunit, b.tabunit}) host::FDELET(unit);
    host::SPLFRA(wa);
    return;
  }
  host::OBINIT(wa);
  host::TMOPEN(wa);
  b.grptm = 0;
  if (!host::CMNGLB.errflag) CxCategoricalSetup(wa);
  if (!host::CMNGLB.errflag) {
    int32_t result = 0;
    host::XYBEG(wa, 1, result);
    CxAnalysisDriver(wa, b.grpcases != 0 ? &wa.i32(host::Idx4{b.grpcases}) : nullptr);
    host::XYENDF(wa);
  }
  if (b.cattab != 0) CxFreeCategoryTables(wa, b.cattab);
  if (b.grptm != 0) CxFreeGroupMatrices(wa, b.ngroup, b.grptm);  // the driver did not run
  b.grptm = 0;
  host::SPLFRE(wa, 5);
  host::TMCLOS(wa);
  CxFinishOutputFiles(!host::CMNGLB.errflag);
  if (host::CMNGLB.errflag) reportNoSavedVariables();
  if (!host::CMNGLB.errflag && b.nsave > 0 && b.svnvar > 0)
    CxAddSavedVariables(wa, &wa.i32(host::Idx4{b.trmtab}));
  host::SPLFRE(wa, 2);
  host::SPLFRA(wa);
}

}  // namespace
}  // namespace cox

VELK_EXPORT void COXREG(host::WorkArea& wa) {
  try {
    cox::runCommand(wa);
  } catch (const host::Interrupt&) {
    // The host releases what the command still holds and discards its output units.
  }
}
