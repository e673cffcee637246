// The KM command from start to end: resources, parsing, the passes over the split groups, the
// saved variables and the release of everything the command took.
#include "host/blocks.h"
#include "host/cases.h"
#include "host/charts.h"
#include "host/errors.h"
#include "host/pool.h"
#include "host/tempmat.h"
#include "host/tokens.h"
#include "km.h"
#include "options.h"

namespace km {

using host::CMNGLB;

// The one object lives as long as the process, so its values outlast a command and must be reset
// when the next one starts.
KmOptions& kmOptions() {
  static KmOptions options;
  return options;
}

// Columns count from 1 and optional ones take no space. With strata, factor and an ID of 2 cells,
// time is 3, status 4, the ID 5 to 6, the case number 7 and the weight 8. The status class lies
// just past the row, so its column is right only once rowwidth is set.
KmRecordLayout kmLayout() {
  const KmOptions& o = kmOptions();
  KmRecordLayout l;
  int32_t c = 0;
  if (o.hasstrata) l.strata = ++c;
  if (o.hasfactor) l.factor = ++c;
  l.time = ++c;
  l.status = ++c;
  if (o.hasid) {
    l.id = c + 1;
    c += o.idrole.cells;
  }
  l.caseno = ++c;
  l.weight = ++c;
  l.statusclass = o.rowwidth + 1;
  return l;
}

// Zero means not taken. The indexes are cleared before anything can fail, because KmRelease runs
// after an early error too and frees by them.
void KmInitialise(WorkArea& wa) {
  KmOptions& o = kmOptions();
  o.readref = 0;
  o.matrix = 0;
  o.nrows = 0;
  o.rowbuffer = 0;
  o.rowwidth = 0;
  o.savecases = 0;
  o.savebuffer = 0;
  host::TMOPEN(wa);
  o.tokens = 0;
  int32_t status = 0;
  host::SSTACK(wa, o.tokens, true, status);
  if (status > 0) host::ERROR(20001, 2, 3);
}

namespace {
// A second call does nothing, which matters because KmRelease calls this again after a failed
// KmSetUp.
void freeRowBuffer(WorkArea& wa) {
  KmOptions& o = kmOptions();
  if (o.rowwidth > 0) host::FREMEM(o.rowbuffer, 8, 8, o.rowwidth, wa);
  o.rowbuffer = 0;
  o.rowwidth = 0;
}
}  // namespace

void KmSetUp(WorkArea& wa) {
  KmOptions& o = kmOptions();
  CMNGLB.newvarmax = 4;
  host::OBINIT(wa);
  if (CMNGLB.errflag) return freeRowBuffer(wa);
  CMNGLB.passflag = true;
  host::OBPINI(wa);
  if (CMNGLB.errflag) return freeRowBuffer(wa);
  // Counting reads the file to its end, so the pass has to be opened again for the analysis.
  if (o.save) {
    KmCountSaveCases(wa);
    if (CMNGLB.errflag) return freeRowBuffer(wa);
    CMNGLB.passflag = true;
    host::OBPINI(wa);
    if (CMNGLB.errflag) return freeRowBuffer(wa);
  }
  o.rowwidth = 0;
  int32_t want = o.idrole.cells + 6;
  host::GETMEM(o.rowbuffer, 8, want, 8, o.rowwidth, wa);
  if (o.rowwidth < want) {
    host::ERROR(20071, 2, 3);
    return freeRowBuffer(wa);
  }
  o.matrix = host::TMNEWT(wa, wa, o.rowwidth, 1);
  if (o.matrix <= 0) {
    o.matrix = 0;
    host::ERROR(20071, 2, 3);
    freeRowBuffer(wa);
  }
}

void KmRelease(WorkArea& wa) {
  KmOptions& o = kmOptions();
  // A pass left open by an error is ended here rather than left to the host.
  host::OBPEND(wa);
  KmFreeStatusLists(wa);
  // The size matches the four doubles per case that KmCountSaveCases asks for; after a short grant
  // it has already freed the buffer and left 0.
  if (o.savebuffer > 0) host::FREMEM(o.savebuffer, 8, 8, o.savecases * 4, wa);
  o.savebuffer = 0;
  freeRowBuffer(wa);
  if (o.readref > 0) {
    host::TMDSCP(wa, o.matrix, host::Idx4{o.readref});
    host::FREMEM(o.readref, 4, 4, o.nrows, wa);
  }
  o.readref = 0;
  if (o.matrix > 0) host::TMFREE(wa, wa, o.matrix);
  o.matrix = 0;
  host::TMCLOS(wa);
}

void KmRun(WorkArea& wa) {
  KmOptions& o = kmOptions();
  KmInitialise(wa);
  if (CMNGLB.errflag) return KmRelease(wa);
  KmParseCommand(wa);
  if (CMNGLB.errflag || CMNGLB.norun) return KmRelease(wa);
  KmSetUp(wa);
  if (CMNGLB.errflag) return KmRelease(wa);
  int32_t result = 0;
  host::XYBEG(wa, 1, result);
  // Set here and not per group, so that case numbers run on through the whole file.
  o.caseno = 0.0;
  o.eventread = false;
  for (;;) {
    KmReadGroup(wa);
    if (CMNGLB.errflag) break;
    if (CMNGLB.eofflag) {
      // Said once for the file, after its groups: each level's table is printed all the same.
      if (o.caseno > 0 && !o.eventread) KmWarnNoEventValue(wa);
      if (o.save) KmWriteSaved(wa, o.savebuffer);
      break;
    }
    if (o.nrows > 0 && !CMNGLB.errflag) KmAnalyseGroup(wa);
  }
  host::XYENDF(wa);
  KmRelease(wa);
}

}  // namespace km
