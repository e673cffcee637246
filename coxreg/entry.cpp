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

// The OUTFILE units are written through temporaries: a command that completes commits them
// over their targets; one that failed, or only parsed, discards them and leaves any existing
// file as it was.
void finishOutputFiles(bool commit) {
  for (const int32_t unit : {CXBLK.coefunit, CXBLK.tabunit}) {
    if (unit == 0) continue;
    if (commit)
      host::FICLOS(unit);
    else
      host::FDELET(unit);
  }
}

// After an error in the analysis the listing may already name the output files (their
// variables are listed with the first split group): it says what was not written.
void reportNothingWritten() {
  const CoxBlock& b = CXBLK;
  if (b.coefunit != 0) CxUnwrittenFileNote("Coefficients file", b.coefunit);
  if (b.tabunit != 0) CxUnwrittenFileNote("Table file", b.tabunit);
  if (b.nsave > 0) {
    std::array<char, 256> line;
    velkreg::LineStart(line);
    velkreg::LineAppendText(line, "No saved variables were added: the command ended with an error.");
    host::DSPLCK(1, 1);
    velkreg::LineEmit(1, 1, line);
  }
}

void runCommand(host::WorkArea& wa) {
  CoxBlock& b = CXBLK;
  host::SPLINI(wa);
  CxParseCoxreg(wa);
  host::SPLFRE(wa, 1);
  if (host::CMNGLB.norun || host::CMNGLB.errflag) {
    finishOutputFiles(false);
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
  if (host::CMNGLB.errflag) reportNothingWritten();
  finishOutputFiles(!host::CMNGLB.errflag);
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
