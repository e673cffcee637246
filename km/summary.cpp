// The summary under each level's survival table: counts, the mean and median survival times
// with their standard errors and 95% intervals, and the requested percentiles.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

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

namespace {

// Turns one level's step records into the printed summary. KmPrintSummary drives it: the counts,
// then the mean and the median under one shared option, then the percentiles. KmMeanSurvival and
// KmQuantile both read the records through Steps, which stops at the first unused one, so
// KmClearStepTable and then KmProductLimitStep must have run on the table before. KmQuantile
// serves the median and the percentiles alike and reports what it cannot estimate as
// CMNGLB.sysmis.
constexpr double kTolerance = 5.0e-5;

bool reaches(double S, double p) { return std::fabs(p - S) <= kTolerance || S < p; }
// Within the tolerance of p both this test and reaches hold.
bool atLeast(double S, double p) { return std::fabs(p - S) <= kTolerance || S > p; }

// The level's step records: record(i) for i = 1..count.
struct Steps {
  WorkArea& wa;
  int32_t steps, j, k, count;
  Steps(WorkArea& w, int32_t s, int32_t level, int32_t stratum)
      : wa(w), steps(s), j(level), k(stratum), count(0) {
    // The bound is tested before the time because a level with a step in every slot has no unused
    // record after it: record cap + 1 is already the first record of the next level.
    const int32_t cap = kmOptions().capacity;
    while (count < cap && time(count + 1) >= 0) ++count;
  }
  const double* rec(int32_t i) const { return &wa.f64(Idx8{KmStepRecord(steps, i, j, k)}); }
  double surv(int32_t i) const { return rec(i)[0]; }
  double time(int32_t i) const { return rec(i)[1]; }
  // The step's own term of the Greenwood sum, not the running total; KmMeanSurvival weights each
  // term separately.
  double greenwood(int32_t i) const { return rec(i)[2]; }
  double stderror(int32_t i) const { return rec(i)[3]; }
};

// "(lower, upper)" from column 45 with the locale's list separator.
void putInterval(std::span<char> line, double lower, double upper, int32_t decimals) {
  putText(line, 45, "(");
  host::ENCDCC(lower, line, 46, 9, decimals, 1.0e-8);
  host::CHNSTC(line, 55, host::CMNLOC.cells[2]);
  host::ENCDCC(upper, line, 57, 9, decimals, 1.0e-8);
  putText(line, 67, ")");
}

}  // namespace

void KmPrintSectionHeading(int32_t nlabels, bool printtable) {
  host::WorkArea& wa = host::theWorkArea();
  host::DPHEAD(wa);
  printLine(prl(1), 1, 1);
  host::PUTSKP(1);
  if (nlabels > 0) {
    for (int32_t i = 4; i <= nlabels + 3; ++i) printLine(prl(i), 1, 1);
    host::PUTSKP(1);
  }
  if (printtable) {
    printLine(prl(6), 1, 1);
    printLine(prl(7), 1, 1);
    host::PUTSKP(1);
  }
}

// The mean is the area under the survival step function up to largesttime. With steps (2, 0.5) and
// (5, 0), largest time 5 and 3 events, the area is 2 + 3 * 0.5 = 3.5. The first Greenwood term is
// 0.25 and the area to its right 1.5, so V = 0.25 * 2.25 * 3/2 = 0.84375 and the standard error is
// about 0.919.
KmMeanResult KmMeanSurvival(WorkArea& wa, int32_t steps, int32_t level, int32_t stratum,
                            double events, double largesttime) {
  Steps s(wa, steps, level, stratum);
  const int32_t m = s.count;
  KmMeanResult r;
  // A level without events has no step, and the lines below would read records that do not exist.
  if (m == 0) return r;
  // Up to the first step S is 1, so that part of the area equals the time itself.
  double A = s.time(1);
  for (int32_t i = 1; i < m; ++i) A += (s.time(i + 1) - s.time(i)) * s.surv(i);
  // The curve stays flat from the last step to the largest time; this adds nothing when the two
  // coincide.
  A += (largesttime - s.time(m)) * s.surv(m);
  double Ai = A - s.time(1), V = 0;
  for (int32_t i = 1; i <= m; ++i) {
    // Ai must still be the area to the right of step i here; it is reduced for the next step only
    // afterwards.
    V += s.greenwood(i) * Ai * Ai;
    if (i < m) Ai -= (s.time(i + 1) - s.time(i)) * s.surv(i);
  }
  // The factor applies only when the largest time is itself a step. One event alone would divide
  // by zero.
  if (largesttime == s.time(m) && events > 1) V *= events / (events - 1);
  r.mean = A;
  r.stderror = std::sqrt(V);
  return r;
}

// Finds the first time at which survival falls to q, and its standard error as se divided by the
// slope of the curve around it. For q = 0.5 and steps (1, 0.8), (3, 0.6), (4, 0.5), (6, 0.4), the
// time is 4 and the slope runs from (3, 0.6) to (6, 0.4), 0.2 / 3; an se of 0.1 gives 1.5. If q is
// never reached, record stays 0 and the time is sysmis.
KmQuantileResult KmQuantile(WorkArea& wa, int32_t steps, int32_t level, int32_t stratum,
                            double q, bool keepZeroError) {
  const double sysmis = CMNGLB.sysmis;
  Steps s(wa, steps, level, stratum);
  KmQuantileResult r{sysmis, sysmis, 0, s.count};
  double se = 0, tu = sysmis, Su = 0, tl = sysmis, Sl = 0;
  for (int32_t i = 1; i <= s.count; ++i) {
    const double S = s.surv(i);
    if (r.record == 0 && reaches(S, q)) {
      r.time = s.time(i);
      se = s.stderror(i);
      r.record = i;
      // Searching backwards gives the nearest earlier step at or above q + 0.05. When the first
      // step already reaches q there is none, and the standard error stays missing.
      for (int32_t b = i - 1; b >= 1; --b)
        if (atLeast(s.surv(b), q + 0.05)) {
          tu = s.time(b);
          Su = s.surv(b);
          break;
        }
    }
    // Tested apart from the quantile itself because one steep step can be both: a fall from 0.75
    // to 0.375 passes 0.5 and 0.45 together.
    if (tl == sysmis && reaches(S, q - 0.05)) {
      tl = s.time(i);
      Sl = S;
    }
  }
  // The time is kept even when the slope lacks an end point. Past this line, with steps in
  // ascending time, tu < tl and Su > Sl, so the divisions below are sound.
  if (r.record == 0 || tu == sysmis || tl == sysmis) return r;
  const double error = se / ((Su - Sl) / (tl - tu));
  // An error of exactly 0 arises where S drops to 0 at the quantile; the median keeps it, the
  // percentiles report it as missing.
  const bool stands = keepZeroError ? (error == 0 || error >= 1.0e-6) : error >= 1.0e-6;
  r.stderror = stands ? error : sysmis;
  return r;
}

void KmPrintMedian(WorkArea& wa, int32_t steps, int32_t level, int32_t stratum) {
  const KmOptions& o = kmOptions();
  const double sysmis = CMNGLB.sysmis;
  KmQuantileResult m = KmQuantile(wa, steps, level, stratum, 0.5, true);
  test::record({.kind = "median", .stratum = stratum, .level = level, .value = m.time,
                .stderror = m.stderror});
  char buffer[host::kPrlWidth];
  std::span<char> line(buffer);
  host::CHBLKC(line, 1, CMNGLB.pagewidth);
  putText(line, 2, "Median:");
  host::ENCDCC(m.time, line, 11, 9, o.timedecimals, 1.0e-8);
  host::ENCDCC(m.stderror, line, 29, 11, o.timedecimals, 1.0e-10);
  double se = m.stderror;
  // A zero error at the level's last step gives no interval, although the zero itself has already
  // been placed in the line.
  if (se == 0 && m.record == m.last) se = sysmis;
  double lower = sysmis, upper = sysmis;
  if (se != sysmis) {
    // Survival times cannot be negative, so the lower bound stops at 0: a median of 2 with error
    // 1.5 gives 0 and 4.94.
    lower = std::max(0.0, m.time - 1.96 * se);
    upper = m.time + 1.96 * se;
  }
  putInterval(line, lower, upper, o.timedecimals);
  printLine(line, 1, 1);
}

// Sorts the shared option list in place, ascending, and drops repeats. Each pass carries the
// smallest remaining value to position p. For 50 25 25 90 the first pass gives 25 50 825 90, the
// second 25 50 90 825, and the count falls from 4 to 3. A later call finds the list sorted and
// leaves it alone.
void KmSortPercentiles() {
  KmOptions& o = kmOptions();
  double* v = o.pctvalue;
  const int32_t n = o.npct;
  int32_t duplicates = 0;
  for (int32_t p = 0; p < n; ++p) {
    bool changed = false;
    for (int32_t i = n - 1; i >= p + 1; --i) {
      if (v[i - 1] > v[i]) {
        std::swap(v[i - 1], v[i]);
        changed = true;
      } else if (v[i - 1] == v[i] && v[i] < 800.0) {
        // Adding 800 sends the repeat behind every percentage up to 100. The test for values below
        // 800 keeps two lifted copies of the same value from being counted again.
        v[i] += 800.0;
        ++duplicates;
        changed = true;
      }
    }
    if (!changed) break;
  }
  // The lifted repeats now stand at the end, beyond the reduced count.
  o.npct -= duplicates;
}

void KmPercentiles(WorkArea& wa, int32_t steps, int32_t level, int32_t stratum, double* values,
                   double* errors) {
  // Must come before the loop, which reads the reduced npct. The caller's arrays, sized by the
  // earlier count, remain long enough.
  KmSortPercentiles();
  const KmOptions& o = kmOptions();
  for (int32_t k = 0; k < o.npct; ++k) {
    // The percentage is the share still surviving, so 25 asks for the time when S reaches 0.25,
    // later than or equal to the time for 50.
    KmQuantileResult r = KmQuantile(wa, steps, level, stratum, o.pctvalue[k] / 100.0, false);
    values[k] = r.time;
    errors[k] = r.stderror;
    test::record({.kind = "percentile", .stratum = stratum, .level = level,
                  .a = o.pctvalue[k], .value = r.time, .stderror = r.stderror});
  }
  KmPrintPercentiles(errors, values);
}

void KmPrintPercentiles(const double* errors, const double* values) {
  const KmOptions& o = kmOptions();
  const int32_t n = o.npct, W = CMNGLB.pagewidth;
  // Centres the 11 letters of the title over the table or the page, whichever is narrower: 3
  // percentiles make (55 - 11) / 2 + 1 = 23.
  const int32_t titleColumn = (std::min(13 * n + 16, W) - 11) / 2 + 1;
  char a[host::kPrlWidth], b[host::kPrlWidth], c[host::kPrlWidth], t[host::kPrlWidth];
  std::span<char> A(a), B(b), C(c), T(t);
  auto startPanel = [&] {
    host::PUTCPG(7);
    host::CHBLKC(T, 1, W);
    putText(T, titleColumn, "Percentiles");
    host::PRTLCC(CMNGLB.listunit, 2, std::string_view(t, W), W);
    host::LINECT(2);
    host::CHBLKC(A, 1, W);
    host::CHBLKC(B, 1, W);
    host::CHBLKC(C, 1, W);
    putText(B, 2, "Value     ");
    putText(C, 2, "Standard Error");
  };
  auto printPanel = [&](int32_t length) {
    host::PUTSKP(1);
    host::PRTLCC(CMNGLB.listunit, 1, std::string_view(a, length), length);
    host::PRTLCC(CMNGLB.listunit, 2, std::string_view(b, length), length);
    host::PRTLCC(CMNGLB.listunit, 1, std::string_view(c, length), length);
    host::LINECT(4);
  };
  // Columns are 11 wide with 2 blanks between them, and the row titles end before column 16.
  int32_t pos = 16, inPanel = 0;
  startPanel();
  for (int32_t k = 0; k < n; ++k) {
    host::ENCDCC(o.pctvalue[k], A, pos, 11, 2, 0.0);
    host::ENCDCC(values[k], B, pos, 11, 2, 0.0);
    host::ENCDCC(errors[k], C, pos, 11, 2, 0.0);
    ++inPanel;
    pos += 13;
    // Prints the panel once another column would not fit. On a page of 80, pos is 68 after four
    // values, and 68 + 11 = 79 still fits; after the fifth it is 81, so a panel holds five.
    if (pos + 11 > W) {
      printPanel(std::min(pos, W));
      pos = 16;
      inPanel = 0;
      // Opening a panel prints its title at once, so none is opened without a value to follow.
      if (k + 1 < n) startPanel();
    }
  }
  if (inPanel > 0) printPanel(std::min(pos, W));
}

namespace {

// The counts under a level's table. A count has room for 9 characters (longer ones are shown
// in exponent form); a censored or lost count of more than 6 digits moves the percentage and
// the events right, one blank after it, so that no two figures run together.
void printCounts(double cases, double events, double lost) {
  const KmOptions& o = kmOptions();
  const int32_t W = CMNGLB.pagewidth;
  constexpr int32_t kRoom = 9;
  // Without LOST no case is classed as lost, and this is simply cases less events.
  const double censored = cases - events - lost;
  const std::string censoredText = countText(censored, kRoom);
  const std::string lostText = o.haslost ? countText(lost, kRoom) : std::string();
  const int32_t longest = static_cast<int32_t>(std::max(censoredText.size(), lostText.size()));
  // Both lines use the same shift so that their percentages stay aligned. A count of 7 characters
  // ends in column 48, and a shift of 1 puts the bracket in 50.
  const int32_t shift = std::max(0, longest - 6);
  char buffer[host::kPrlWidth];
  std::span<char> line(buffer);
  host::CHBLKC(line, 1, W);
  putText(line, 2, "Number of Cases:");
  putText(line, 20, countText(cases, kRoom));
  putText(line, 30, "Censored:");
  putText(line, 42, censoredText);
  putText(line, 49 + shift, "(      %)   Events:");
  // Fills the six blanks left between the brackets, so it has to follow the text. The number of
  // cases must be above 0.
  host::ENCDCC(100.0 * censored / cases, line, 50 + shift, 6, 2, 0.0);
  putText(line, 69 + shift, countText(events, kRoom));
  printLine(line, 1, 1);
  if (o.haslost) {
    host::CHBLKC(line, 1, W);
    putText(line, 30, "Lost    :");
    putText(line, 42, lostText);
    putText(line, 49 + shift, "(      %)");
    host::ENCDCC(100.0 * lost / cases, line, 50 + shift, 6, 2, 0.0);
    printLine(line, 1, 1);
  }
}

}  // namespace

void KmPrintSummary(WorkArea& wa, std::span<const char> headline, double cases, double events,
                    double lost, int32_t steps, double laststatus, double largesttime,
                    int32_t level, int32_t stratum) {
  const KmOptions& o = kmOptions();
  const int32_t W = CMNGLB.pagewidth;
  char buffer[host::kPrlWidth];
  std::span<char> line(buffer);
  if (o.printtable) {
    host::PUTCPG(5);
    host::PUTSKP(2);
    printCounts(cases, events, lost);
  }
  if (o.printmean) {
    const int32_t d = o.timedecimals;
    KmMeanResult m = KmMeanSurvival(wa, steps, level, stratum, events, largesttime);
    test::record({.kind = "mean", .stratum = stratum, .level = level, .value = m.mean,
                  .stderror = m.stderror});
    host::PUTCPG(7);
    host::LINECK(4);
    host::PRTLNC(CMNGLB.listunit, 4, std::string_view(headline.data(), headline.size()), W);
    host::CHBLKC(line, 1, W);
    putText(line, 2, "Mean:");
    host::ENCDCC(m.mean, line, 11, 9, d, 1.0e-8);
    host::ENCDCC(m.stderror, line, 29, 11, d, 1.0e-10);
    putInterval(line, std::max(0.0, m.mean - 1.96 * m.stderror), m.mean + 1.96 * m.stderror, d);
    printLine(line, 2, 2);
    // Events carry class -1, so this holds when the last case is censored or lost and the mean
    // covers only the time up to largesttime.
    if (laststatus >= 0.0) {
      host::CHBLKC(line, 1, W);
      putText(line, 2, "(Limited to ");
      host::ENCDCC(largesttime, line, 16, 6, d, 1.0e-5);
      putText(line, 23, ")");
      printLine(line, 1, 1);
    }
    KmPrintMedian(wa, steps, level, stratum);
  }
  if (o.pctrequested) {
    // Taken before KmPercentiles removes repeats, so the arrays have room for the full list.
    const int32_t n = o.npct;
    int32_t values = 0, valuesGot = 0, errors = 0, errorsGot = 0;
    host::GETMEM(values, 8, n, 8, valuesGot, wa);
    if (valuesGot < n) host::ERROR(20074, 2, 3);
    if (!CMNGLB.errflag) {
      host::GETMEM(errors, 8, n, 8, errorsGot, wa);
      if (errorsGot < n) host::ERROR(20074, 2, 3);
    }
    if (!CMNGLB.errflag) {
      host::PUTSKP(2);
      KmPercentiles(wa, steps, level, stratum, &wa.f64(Idx8{values}), &wa.f64(Idx8{errors}));
    }
    // Also reached after an error, so a first array is returned when the second was refused. The
    // sizes come from what GETMEM granted, not from npct, which may have shrunk.
    if (values > 0) host::FREMEM(values, 8, 8, valuesGot, wa);
    if (errors > 0) host::FREMEM(errors, 8, 8, errorsGot, wa);
  }
}

}  // namespace km
