// The saved variables: the records left by the walk are completed, put back in file order and
// written into up to four new variables in one more pass over the active file.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>

#include "host/blocks.h"
#include "host/cases.h"
#include "host/dict.h"
#include "host/errors.h"
#include "host/memutil.h"
#include "host/pool.h"
#include "km.h"
#include "options.h"

namespace km {

using host::CMNGLB;
using host::Idx8;

namespace {

// Completes the save records, sorts them by case number and merges them into new variables during
// a pass over the active file. A record is four doubles: case number, survival, standard error and
// cumulative events. KmWriteSaved fills the gaps first, because that step relies on the order in
// which the records were left, and only then sorts. The hazard is not stored but derived from the
// survival as it is written.
constexpr std::string_view kLabels[4] = {"Survival function", "Hazard function",
                                         "Standard Error", "Cumulative Event"};

struct SaveRecord {
  double v[4];
};
static_assert(sizeof(SaveRecord) == 4 * sizeof(double));

}  // namespace

void KmFillSaveGaps(WorkArea& wa, int32_t savebuffer, int32_t records) {
  double* r = &wa.f64(Idx8{savebuffer});
  // A survival of -1 means the values are still to come from the next record. Going backwards lets
  // them pass through a whole run: 0.9, -1, -1, 0.7 becomes 0.9, 0.7, 0.7, 0.7. A -1 in the last
  // record stays.
  for (int32_t i = records; i >= 2; --i) {
    double* before = r + 4 * (i - 2);
    const double* rec = r + 4 * (i - 1);
    if (before[1] == -1.0) {
      before[1] = rec[1];
      before[2] = rec[2];
    }
  }
}

// The key is a 1-based column. Only width 4 is handled, since the buffer is sorted as SaveRecord
// items; other widths leave it untouched.
void KmSortSaveRecords(int32_t count, double* records, int32_t width, int32_t key, double*) {
  // Case numbers are distinct, so any ascending sort gives the one order.
  if (width != 4) return;
  auto* first = reinterpret_cast<SaveRecord*>(records);
  std::sort(first, first + count, [key](const SaveRecord& a, const SaveRecord& b) {
    return a.v[key - 1] < b.v[key - 1];
  });
}

void KmWriteSaved(WorkArea& wa, int32_t savebuffer) {
  const KmOptions& o = kmOptions();
  const int32_t records = std::min(o.savecursor, o.savecases);
  KmFillSaveGaps(wa, savebuffer, records);
  int32_t scratch = 0, got = 0;
  host::GETMEM(scratch, 8, 8, 8, got, wa);
  if (got < 8) {
    host::ERROR(20080, 2, 3);
    if (scratch > 0) host::FREMEM(scratch, 8, 8, got, wa);
    return;
  }
  KmSortSaveRecords(records, &wa.f64(Idx8{savebuffer}), 4, 1, &wa.f64(Idx8{scratch}));
  host::FREMEM(scratch, 8, 8, got, wa);

  const bool wanted[4] = {o.savesurvival, o.savehazard, o.savese, o.savecumevent};
  // The number of variables before any is added locates the new slots within each case, so it must
  // be read first.
  const int32_t before = host::DICGNV();
  int32_t added[4] = {0, 0, 0, 0};  // slot offsets (1-based) after the old variables, 0 none
  int32_t count = 0;
  for (int32_t k = 0; k < 4; ++k) {
    if (!wanted[k]) continue;
    host::CMNDIC.nvlab = 0;
    host::CMNDIC.width = 0;
    host::CMNDIC.prtfmt = host::CMNDIC.wrtfmt = host::DIFENC(5, 10, 5);
    host::CMNDIC.missty = 0;
    host::CMNDIC.dmiss[0] = host::CMNDIC.dmiss[1] = host::CMNDIC.dmiss[2] = 0.0;
    char label[20];
    std::memset(label, ' ', 20);
    std::memcpy(label, kLabels[k].data(), kLabels[k].size());
    host::VRLBLC(std::string_view(label, 20), static_cast<int32_t>(kLabels[k].size()));
    std::memcpy(host::CMADIC.varname, o.savenames[k], 8);
    const int32_t n = host::DICGNV();
    host::DICPUT(0, 0, wa);
    // A variable counts only if the dictionary grew. With survival and standard error added, the
    // offsets are 1, 0, 2, 0.
    if (host::DICGNV() > n) added[k] = ++count;
  }
  if (count == 0) return;
  CMNGLB.newvals = count;
  host::OBPINI(wa);
  int32_t c = 0, r = 1;
  const double* rec0 = &wa.f64(Idx8{savebuffer});
  for (;;) {
    host::OBSERV(wa);
    if (CMNGLB.eofflag || CMNGLB.errflag) break;
    // A group break is not a case and must not advance the case number.
    if (CMNGLB.grpbreak) continue;
    ++c;
    double* slots = &wa.f64(Idx8{CMNGLB.casepos + before});
    const double* rec = nullptr;
    // Both sides ascend, so one cursor is enough. With records for cases 2 and 5, cases 1, 3 and 4
    // find no match and get system-missing values.
    if (r <= records && static_cast<int32_t>(rec0[4 * (r - 1)]) == c) {
      rec = rec0 + 4 * (r - 1);
      ++r;
    }
    for (int32_t k = 0; k < 4; ++k) {
      if (added[k] == 0) continue;
      double value = CMNGLB.sysmis;
      if (rec) {
        const double s = rec[1];
        switch (k) {
          // A survival still at -1 is written as system-missing, and so is its standard error. The
          // hazard also needs s above 0 for the logarithm, while the cumulative events do not
          // depend on s.
          case 0: value = s >= 0 ? s : CMNGLB.sysmis; break;
          case 1: value = s > 0 ? -std::log(s) : CMNGLB.sysmis; break;
          case 2: value = s >= 0 ? rec[2] : CMNGLB.sysmis; break;
          default: value = rec[3]; break;
        }
      }
      slots[added[k] - 1] = value;
    }
  }
  host::OBPEND(wa);
}

}  // namespace km
