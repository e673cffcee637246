// The passes over the active file: each split group's cases into the temporary matrix, and the
// SAVE pre-pass that counts the valid cases of the whole file.
#include <cmath>
#include <cstring>

#include "host/blocks.h"
#include "host/cases.h"
#include "host/dict.h"
#include "host/errors.h"
#include "host/memutil.h"
#include "host/pool.h"
#include "host/tempmat.h"
#include "km.h"
#include "options.h"
#include "records.h"

namespace km {

using host::CMNGLB;
using host::Idx8;

namespace {

const host::Cell8& caseValue(WorkArea& wa, int32_t var) {
  return wa.cell(Idx8{CMNGLB.casepos + var - 1});
}

// Whether the current case cannot be analysed: a missing strata, factor, time or status
// value, or a negative time (negative is set for that last reason).
bool caseIsMissing(WorkArea& wa, bool& negative) {
  const KmOptions& o = kmOptions();
  negative = false;
  const int32_t roles[] = {o.hasstrata ? o.stratarole.var : 0,
                           o.hasfactor ? o.factorrole.var : 0, o.timevar, o.statusrole.var};
  bool missing = false;
  for (int32_t var : roles)
    if (var > 0 && host::QAMISS(caseValue(wa, var), var, false, wa)) {
      missing = true;
      break;
    }
  // A missing time is not a negative one (the system-missing value is below 0).
  double time = caseValue(wa, o.timevar).d;
  if (!host::QAMISS(time, o.timevar, false, wa) && time < 0) negative = true;
  return missing || negative;
}

}  // namespace

void KmReadGroup(WorkArea& wa) {
  KmOptions& o = kmOptions();
  const KmRecordLayout l = kmLayout();
  if (o.readref > 0) {
    host::TMDSCP(wa, o.matrix, host::Idx4{o.readref});
    host::FREMEM(o.readref, 4, 4, o.nrows, wa);
  }
  host::TMSTRP(wa, wa, o.matrix);
  o.readref = 0;
  o.nrows = 0;
  if (CMNGLB.errflag) return;
  o.negtimereported = false;
  double weightTotal = 0;  // of the cases that are analysed
  host::Cell8* row = &wa.cell(Idx8{o.rowbuffer});
  for (;;) {
    host::OBSERV(wa);
    if (CMNGLB.eofflag) {
      if (!CMNGLB.errflag) host::OBPEND(wa);
      return;
    }
    if (CMNGLB.grpbreak) break;
    if (std::floor(CMNGLB.casewt) != CMNGLB.casewt) return host::ERROR(20081, 2, 3);
    o.caseno += 1.0;
    if (!o.eventread) {
      const host::Cell8& status = caseValue(wa, o.statusrole.var);
      o.eventread = !isSysmisCell(status) && KmStatusClass(wa, status) == -1.0;
    }
    bool negative = false;
    bool missing = caseIsMissing(wa, negative);
    if (negative && !o.negtimereported) {
      host::ERROR(20123, 2, 2);
      o.negtimereported = true;
    }
    if (!missing) {
      // Compared before adding: a sum past the limit could round back onto it.
      if (!(CMNGLB.casewt <= kMaxWeightTotal - weightTotal)) return host::ERROR(20124, 2, 3);
      weightTotal += CMNGLB.casewt;
    }
    std::memset(row, 0, sizeof(host::Cell8) * o.rowwidth);
    auto put = [&](int32_t column, int32_t var) {
      if (column == 0) return;
      if (missing) row[column - 1].d = CMNGLB.sysmis;
      else row[column - 1] = caseValue(wa, var);
    };
    put(l.strata, o.stratarole.var);
    put(l.factor, o.factorrole.var);
    put(l.time, o.timevar);
    put(l.status, o.statusrole.var);
    if (l.id > 0) host::OBMOVE(&caseValue(wa, o.idrole.var), &row[l.id - 1], o.idrole.cells);
    row[l.caseno - 1].d = o.caseno;
    row[l.weight - 1].d = CMNGLB.casewt;
    bool isNew = false;
    Idx8 cls = host::TMGETV(wa, wa, o.matrix, row[0].d, isNew);
    if (cls.v == 0) return host::ERROR(20072, 2, 3);
    if (isNew) wa.f64(cls) = 0.0;
  }
  o.nrows = host::TMSIZE(wa, o.matrix);
  if (o.nrows == 0) {
    host::DPHEAD(wa);
    host::ERROR(20122, 2, 2);
    return;
  }
  o.readref = host::TMPOIN(wa, o.matrix).v;
  if (o.readref == 0) host::ERROR(20072, 2, 3);
}

void KmCountSaveCases(WorkArea& wa) {
  KmOptions& o = kmOptions();
  o.savecases = 0;
  for (;;) {
    host::OBSERV(wa);
    if (CMNGLB.eofflag || CMNGLB.errflag) break;
    if (CMNGLB.grpbreak) continue;
    bool negative = false;
    if (!caseIsMissing(wa, negative)) ++o.savecases;
  }
  host::OBPEND(wa);
  int32_t got = 0;
  host::GETMEM(o.savebuffer, 8, 4 * o.savecases, 8, got, wa);
  if (got < 4 * o.savecases) {
    host::ERROR(20080, 2, 3);
    if (o.savebuffer > 0) host::FREMEM(o.savebuffer, 8, 8, got, wa);
    o.savebuffer = 0;
  }
  o.savecursor = 0;
}

}  // namespace km
