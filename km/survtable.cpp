// The product-limit table of a split group: the scan that counts strata, levels and distinct
// times and classifies every case, the group's arrays, the counts per level, the table's
// layout and rows, and the product-limit step with its Greenwood standard error.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "host/blocks.h"
#include "host/cases.h"
#include "host/editing.h"
#include "host/errors.h"
#include "host/listing.h"
#include "host/pool.h"
#include "km.h"
#include "options.h"
#include "records.h"
#include "results.h"

namespace km {

using host::CMNGLB;
using host::Idx8;

// Holds the work-area tables of a split group and the calculations that fill and print them.
// KmScanGroup sizes the group and takes its arrays; the index functions then depend on capacity,
// nlevels and timeslots staying as it set them. KmClassifyStatus must run before KmLevelCounts,
// which adds up weights by class. KmClearStepTable has to precede the first KmProductLimitStep of
// a group, since the step relies on cleared fields and readers find the end of a level by its
// marker. KmTableHeadings fixes the columns that KmTableRow later prints into.
int32_t KmStepRecord(int32_t steps, int32_t i, int32_t j, int32_t k) {
  const KmOptions& o = kmOptions();
  // Four doubles per record, with the step varying fastest, then the level, then the stratum, all
  // counted from 1. With capacity 5 and 2 levels, step 2 of level 2 in stratum 1 lies at steps + 4
  // * (1 + 5) = steps + 24.
  return steps + 4 * ((i - 1) + o.capacity * (j - 1) + o.capacity * o.nlevels * (k - 1));
}

// The same order as the step table, but with three doubles per entry.
int32_t KmRiskEntry(int32_t risk, int32_t i, int32_t j, int32_t k) {
  const KmOptions& o = kmOptions();
  return risk + 3 * ((i - 1) + o.capacity * (j - 1) + o.capacity * o.nlevels * (k - 1));
}

// Pools the times of all levels of a stratum. A stratum has capacity * nlevels slots because, at
// worst, no two levels share a time.
int32_t KmPooledEntry(int32_t pooled, int32_t m, int32_t k) {
  return pooled + 3 * ((m - 1) + kmOptions().timeslots * (k - 1));
}

namespace {

bool inList(WorkArea& wa, const host::Cell8& value, bool isString, int32_t vals, int32_t nvals,
            int32_t ranges, int32_t nranges) {
  for (int32_t i = 0; i < nvals; ++i) {
    const host::Cell8& v = wa.cell(Idx8{vals + i});
    // Strings are compared as whole cells, numbers by exact equality.
    if (isString ? sameCell(v, value) : v.d == value.d) return true;
  }
  if (isString) return false;
  // Ranges are stored as pairs of bounds, and both bounds belong to the range: 2 THRU 4 takes in 2
  // and 4.
  for (int32_t i = 0; i < nranges; ++i)
    if (wa.f64(Idx8{ranges + 2 * i}) <= value.d && value.d <= wa.f64(Idx8{ranges + 2 * i + 1}))
      return true;
  return false;
}

}  // namespace

// Returns -1 for an event, 1 for a lost case and 0 for a censored one. The event lists are
// consulted first, so they win over the lost lists. A missing status is not tested here;
// KmClassifyStatus leaves it out beforehand.
double KmStatusClass(WorkArea& wa, const host::Cell8& status) {
  const KmOptions& o = kmOptions();
  bool isString = o.statusrole.width > 0;
  if (inList(wa, status, isString, o.eventvals, o.neventvals, o.eventranges, o.neventranges))
    return -1.0;
  if (o.haslost &&
      inList(wa, status, isString, o.lostvals, o.nlostvals, o.lostranges, o.nlostranges))
    return 1.0;
  return 0.0;
}

namespace {

// Takes count elements of size bytes (unit 8 unless said); false when refused.
bool take(WorkArea& wa, int32_t& index, int32_t& got, int32_t count, int32_t unit = 8,
          int32_t size = 8) {
  host::GETMEM(index, unit, count, size, got, wa);
  // A grant of fewer than count elements is a refusal too. Index and got keep what GETMEM set, so
  // KmFreeGroupArrays can still return a short grant.
  return index > 0 && got >= count;
}

}  // namespace

// Works on a partly taken set as well, and a second call does nothing, because every index is
// zeroed once given back.
void KmFreeGroupArrays(WorkArea& wa, KmGroupArrays& a) {
  auto give = [&](int32_t& index, int32_t& got, int32_t unit, int32_t size) {
    if (index > 0) host::FREMEM(index, unit, size, got, wa);
    index = got = 0;
  };
  // Without tests the risk table and the stratum totals are not taken of their own.
  if (a.risk == a.steps) a.risk = a.riskgot = 0;
  // Both comparisons with a.steps must come before it is given back and zeroed; otherwise the
  // shared block would be freed again under the other names.
  if (a.perstratum == a.steps) a.perstratum = a.perstratumgot = 0;
  give(a.steps, a.stepsgot, 8, 8);
  give(a.risk, a.riskgot, 8, 8);
  give(a.perstratum, a.perstratumgot, 8, 8);
  give(a.counts, a.countsgot, 8, 8);
  give(a.factorvals, a.factorgot, 8, 8);
  give(a.stratavals, a.stratagot, 8, 8);
  give(a.plot, a.plotgot, 8, 8);
}

void KmClassifyStatus(WorkArea& wa) {
  const KmOptions& o = kmOptions();
  const KmRecordLayout l = kmLayout();
  for (int32_t r = 1; r <= o.nrows; ++r) {
    kmPrefetch(wa, r);
    const int32_t row = kmRow(wa, r);
    const host::Cell8& status = kmCell(wa, row, l.status);
    // A record with a missing status keeps the class field it had.
    if (!isSysmisCell(status)) kmCell(wa, row, l.statusclass).d = KmStatusClass(wa, status);
  }
}

// Counts by comparing each record with the one before, so the records must be ordered by stratum,
// level and time. With level 1 at times 2, 2, 2, 5 and level 2 at 3, 4, 6, 7, nlevels is 2 and
// capacity 4, the larger number of distinct times, which makes 8 step records.
void KmScanGroup(WorkArea& wa, KmGroupArrays& a) {
  KmOptions& o = kmOptions();
  const KmRecordLayout l = kmLayout();
  o.nlevels = o.nstrata = o.capacity = 0;
  host::Cell8 prevStratum = sysmisCell(), prevLevel = sysmisCell(), prevTime = sysmisCell();
  int32_t levels = 0, times = 0;
  for (int32_t r = 1; r <= o.nrows; ++r) {
    kmPrefetch(wa, r);
    int32_t row = kmRow(wa, r);
    if (l.strata > 0) {
      const host::Cell8& s = kmCell(wa, row, l.strata);
      if (!isSysmisCell(s) && !sameCell(s, prevStratum)) {
        ++o.nstrata;
        levels = times = 0;
        // A new stratum may begin with the level value that ended the previous one; without this
        // reset that level would not be counted.
        prevLevel = prevTime = sysmisCell();
        prevStratum = s;
      }
    }
    if (l.factor > 0) {
      const host::Cell8& f = kmCell(wa, row, l.factor);
      if (!isSysmisCell(f) && !sameCell(f, prevLevel)) {
        // Keeps the largest number of levels in any one stratum, not the total over strata.
        o.nlevels = std::max(o.nlevels, ++levels);
        times = 0;
        prevTime = sysmisCell();
        prevLevel = f;
      }
    }
    const host::Cell8& t = kmCell(wa, row, l.time);
    if (!isSysmisCell(t) && t.d != prevTime.d) {
      // Censored times count too, so capacity is at least the number of event times a level can
      // have.
      o.capacity = std::max(o.capacity, ++times);
      prevTime = t;
    }
  }
  // Without strata or factor the group is treated as one stratum with one level, which keeps the
  // table sizes above zero.
  o.nstrata = std::max(o.nstrata, 1);
  o.nlevels = std::max(o.nlevels, 1);
  if (o.hasstrata && o.nstrata <= 1) host::ERROR(20082, 2, 2);
  if (o.hasfactor && o.nlevels <= 1) {
    host::ERROR(20083, 2, 2);
    // Nothing in this function turns the comparison on again for a later group.
    o.groupcompare = false;
  }
  // No record has a time. The function leaves before taking any array.
  if (o.capacity < 1) {
    host::DPHEAD(wa);
    host::ERROR(20084, 2, 2);
    return;
  }
  const int32_t cells = o.capacity * o.nlevels * o.nstrata;
  // The chain stops at the first refusal, and the failure branch below returns whatever was taken.
  bool ok = take(wa, a.steps, a.stepsgot, 4 * cells);
  if (ok && o.groupcompare)
    ok = take(wa, a.risk, a.riskgot, 3 * cells) &&
         take(wa, a.perstratum, a.perstratumgot, o.nstrata);
  ok = ok && take(wa, a.counts, a.countsgot, 3 * o.nlevels * o.nstrata) &&
       take(wa, a.factorvals, a.factorgot, o.nlevels * o.nstrata) &&
       take(wa, a.stratavals, a.stratagot, o.nstrata);
  o.timeslots = o.capacity * o.nlevels;
  // Gives at least one byte per level: 10 levels take 2 elements, or 16 bytes.
  ok = ok && take(wa, a.plot, a.plotgot, o.nlevels / 8 + 1);
  if (!ok) {
    host::ERROR(20073, 2, 3);
    KmFreeGroupArrays(wa, a);
    return;
  }
  // Makes the unused tables point at a valid index. KmFreeGroupArrays recognises them by this
  // equality.
  if (!o.groupcompare) a.risk = a.perstratum = a.steps;
  // A stratum with fewer than nlevels levels keeps sysmis in its unused places.
  for (int32_t i = 0; i < o.nlevels * o.nstrata; ++i)
    wa.f64(Idx8{a.factorvals + i}) = CMNGLB.sysmis;
}

// Adds up weights for each level as cases, events and lost. The numbering of levels and strata has
// to agree with that of KmScanGroup, so it relies on the same record order.
void KmLevelCounts(WorkArea& wa, const KmGroupArrays& a) {
  const KmOptions& o = kmOptions();
  const KmRecordLayout l = kmLayout();
  std::fill_n(&wa.f64(Idx8{a.counts}), 3 * o.nlevels * o.nstrata, 0.0);
  host::Cell8 curStratum = sysmisCell(), curLevel = sysmisCell();
  int32_t j = 1, k = 1;
  bool stratumSeen = false, levelSeen = false;
  for (int32_t r = 1; r <= o.nrows; ++r) {
    kmPrefetch(wa, r);
    int32_t row = kmRow(wa, r);
    if (isSysmisCell(kmCell(wa, row, l.time))) continue;
    if (l.strata > 0) {
      const host::Cell8& s = kmCell(wa, row, l.strata);
      if (!sameCell(s, curStratum)) {
        // The first stratum keeps number 1; only a later change advances k. The flag for levels
        // works the same way.
        if (stratumSeen) ++k;
        stratumSeen = true;
        curStratum = s;
        j = 1;
        levelSeen = false;
        curLevel = sysmisCell();  // a new stratum numbers its levels afresh
      }
    }
    if (l.factor > 0) {
      const host::Cell8& f = kmCell(wa, row, l.factor);
      if (!sameCell(f, curLevel)) {
        if (levelSeen) ++j;
        levelSeen = true;
        curLevel = f;
      }
    }
    const double w = kmCell(wa, row, l.weight).d;
    const double cls = kmCell(wa, row, l.statusclass).d;
    double* entry = &wa.f64(Idx8{a.counts + 3 * ((j - 1) + o.nlevels * (k - 1))});
    // Censored cases enter the first sum only, and printCounts gets them back by subtraction. Two
    // events of weight 3 add 6 to both cases and events.
    entry[0] += w;
    if (cls == -1.0) entry[1] += w;
    if (cls == 1.0) entry[2] += w;
  }
}

void KmGetLevelCounts(WorkArea& wa, int32_t counts, int32_t level, int32_t stratum,
                      double& cases, double& events, double& lost) {
  const KmOptions& o = kmOptions();
  const double* entry = &wa.f64(Idx8{counts + 3 * ((level - 1) + o.nlevels * (stratum - 1))});
  cases = entry[0];
  events = entry[1];
  lost = entry[2];
}

void KmClearStepTable(WorkArea& wa, int32_t steps) {
  const KmOptions& o = kmOptions();
  const int32_t records = o.capacity * o.nlevels * o.nstrata;
  double* t = &wa.f64(Idx8{steps});
  for (int32_t i = 0; i < records; ++i) {
    t[4 * i] = 0.0;
    // A negative time marks a record as unused. Steps counts a level's records up to the first
    // such mark.
    t[4 * i + 1] = -1.0;
    // These zeros are also results: KmProductLimitStep leaves both fields untouched when survival
    // reaches 0.
    t[4 * i + 2] = 0.0;
    t[4 * i + 3] = 0.0;
  }
}

// Survival-table columns in kmOptions().columns: 0 ID, 1 Time, 2 Status, 3 Cumulative Survival,
// 4 Standard Error, 5 Cumulative Events, 6 Number Remaining.
void KmTableHeadings(std::span<char> headline) {
  // Shares the page between ID and status, whose label widths vary; the other five columns need 45
  // positions in total.
  KmOptions& o = kmOptions();
  const int32_t W = CMNGLB.pagewidth;
  const int32_t n = o.hasid ? 6 : 5;
  // What remains for ID and status once each gap has its minimum of 2: on a page of 80 with an ID,
  // 80 - 12 - 45 = 23.
  const int32_t A = W - 2 * n - 45;
  int32_t S = 0, I = 0;
  if (o.hasid) {
    S = o.statusrole.labelwidth >= 12 ? 12 : std::max(o.statusrole.labelwidth, 6);
    I = std::min(o.idrole.labelwidth, A - S);
    S = std::min(o.statusrole.labelwidth, A - I);
  } else {
    S = std::min(o.statusrole.labelwidth, A);
  }
  // Six positions are the least that hold the heading "Status".
  S = std::max(S, 6);
  I = std::max(I, 0);
  int32_t g = std::max(2, (W - 45 - S - I) / n);
  // A wider page does not spread the columns beyond the gap an 80-column page would give. With S =
  // 6 and no ID, a page of 132 would allow 16 but gets 5.
  if (W > 80) g = std::min(g, std::max(2, (80 - 45 - S - I) / n));
  const int32_t widths[7] = {I, 8, S, 10, 8, 10, 9};
  int32_t pos = 1;
  for (int32_t c = 0; c < 7; ++c) {
    // Without an ID, column 0 is never set, so its position may be read only when hasid is on.
    if (c == 0 && !o.hasid) continue;
    o.columns[c][0] = pos;
    o.columns[c][1] = widths[c];
    pos += widths[c] + g;
  }
  auto l6 = prl(6), l7 = prl(7);
  host::CHBLKC(l6, 1, W);
  host::CHBLKC(l7, 1, W);
  if (o.hasid) putText(l6, o.columns[0][0], "ID");
  putText(l6, o.columns[1][0] + 2, "Time");
  putText(l6, o.columns[2][0], "Status");
  putText(l6, o.columns[3][0], "Cumulative");
  putText(l7, o.columns[3][0] + 1, "Survival");
  putText(l6, o.columns[4][0], "Standard");
  putText(l7, o.columns[4][0] + 1, "Error");
  putText(l6, o.columns[5][0], "Cumulative");
  putText(l7, o.columns[5][0] + 2, "Events");
  putText(l6, o.columns[6][0] + 1, "Number");
  putText(l7, o.columns[6][0], "Remaining");
  // The titles stand over the figures that the mean and median lines place from columns 11, 29 and
  // 45.
  host::CHBLKC(headline, 1, static_cast<int32_t>(headline.size()));
  putText(headline, 11, "Survival Time");
  putText(headline, 28, "Standard Error");
  putText(headline, 45, "95% Confidence Interval");
}

// Prints one case and stores its values to be saved. A negative survival means that the row
// carries no estimate, as for a censored case or an event followed by another at the same time.
// idvalue is read only when the table is printed with an ID.
void KmTableRow(WorkArea& wa, const host::Cell8* idvalue, double time,
                const host::Cell8& status, double survival, double stderror, double cumevents,
                double remaining, double caseno, double statusclass) {
  KmOptions& o = kmOptions();
  if (o.printtable) {
    const int32_t W = CMNGLB.pagewidth;
    char buffer[host::kPrlWidth];
    std::span<char> line(buffer);
    host::CHBLKC(line, 1, W);
    const auto& c = o.columns;
    if (o.hasid) KmLevelLabel(wa, *idvalue, line, c[0][0], c[0][1], 4, false);
    host::ENCDCC(time, line, c[1][0], c[1][1], o.timedecimals, 1e-7);
    KmLevelLabel(wa, status, line, c[2][0], c[2][1], 3, false);
    // A survival of exactly 1 is left blank in the table, yet it is still saved below.
    if (survival >= 0 && survival != 1) {
      host::ENCDCC(survival, line, c[3][0] - 2, c[3][1], 4, 0.0);
      host::ENCDCC(stderror, line, c[4][0], c[4][1], 4, 0.0);
    }
    // A long count takes the gap before its column, less one blank.
    putCount(cumevents, line, c[4][0] + c[4][1] + 1, c[5][0] + c[5][1] - 1);
    putCount(remaining, line, c[5][0] + c[5][1] + 1, c[6][0] + c[6][1] - 1);
    printLine(line, 1, 1);
    host::ATNJMP(wa);
  }
  // The cursor test keeps the four doubles per case inside the save buffer.
  if (o.save && o.savecursor < o.savecases) {
    double* rec = &wa.f64(Idx8{o.savebuffer + 4 * o.savecursor});
    ++o.savecursor;
    rec[0] = caseno;
    if (survival >= 0) {
      rec[1] = survival;
      rec[2] = stderror;
    } else if (statusclass == -1.0) {
      // Sets an event without an estimate of its own apart from a censored case, which gets
      // sysmis.
      rec[1] = rec[2] = -1.0;
    } else {
      rec[1] = rec[2] = CMNGLB.sysmis;
    }
    rec[3] = cumevents;
  }
}

// Adds the step for d events among n cases at risk. For a new level i must be 1 and greenwood 0;
// both are carried from call to call, and n must be above 0. With d = 2 and n = 4, S = 0.5, the
// Greenwood term is 0.5 / 0.5 / 4 = 0.25 and the standard error 0.5 * sqrt(0.25) = 0.25.
void KmProductLimitStep(WorkArea& wa, double d, double n, double time, int32_t k, int32_t j,
                        int32_t& i, double& greenwood, int32_t steps, double& survival,
                        double& stderror) {
  const double q = d / n, p = 1.0 - q;
  // The stratum comes before the level in this function's parameters, but after it in
  // KmStepRecord.
  double* rec = &wa.f64(Idx8{KmStepRecord(steps, i, j, k)});
  // rec[-4] is the survival of the previous step. At step 1 it would belong to another level or
  // lie before the table.
  const double s = i == 1 ? p : rec[-4] * p;
  rec[0] = s;
  rec[1] = time;
  // When everyone left has the event, p is 0 and q / p would be infinite, so the term is skipped
  // and greenwood keeps its value.
  if (s == 0.0) {
    stderror = 0.0;
  } else {
    const double w = q / p / n;
    greenwood += w;
    stderror = s * std::sqrt(greenwood);
    // Stores this step's term alone, while greenwood holds the sum that the standard error needs.
    rec[2] = w;
    rec[3] = stderror;
  }
  survival = s;
  if (test::observing())
    test::record({.kind = "step", .stratum = k, .level = j, .a = time, .value = s,
                  .stderror = stderror});
  ++i;
}

}  // namespace km
