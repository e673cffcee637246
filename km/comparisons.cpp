// The comparisons of the tests of equality: overall (pooled over the strata, or within each
// stratum, optionally for trend) and pairwise (pooled or within each stratum), with their
// statistics and tables.
#include <algorithm>
#include <cstring>
#include <vector>

#include "host/blocks.h"
#include "host/editing.h"
#include "host/errors.h"
#include "host/kernels.h"
#include "host/listing.h"
#include "host/prob.h"
#include "km.h"
#include "options.h"
#include "records.h"
#include "results.h"

namespace km {

using host::CMNGLB;
using host::Idx8;

namespace {

// Each name is padded to 11 characters, because the pairwise headings take a view of exactly 11
// characters whichever test is named.
constexpr const char* kTestNames[3] = {"Log Rank   ", "Breslow    ", "Tarone-Ware"};
constexpr std::string_view kNote = ". is used where test statistics cannot be computed";

// A statistic starts out as not computable. The early returns in the functions below rely on this:
// they set df and leave value and sig system-missing, which missing() then reports.
struct Statistic {
  double value = host::kSysmis;
  int32_t df = 0;
  float sig = host::kSysmis4;
  bool missing() const { return value == host::kSysmis; }
};

// Tests are numbered 1 to 3 in the order of kTestNames, and the loops over the tests use the same
// numbers.
bool requested(int32_t test) {
  const KmOptions& o = kmOptions();
  return test == 1 ? o.logrank : test == 2 ? o.breslow : o.tarone;
}

// The level index runs fastest, with nlevels cells for each stratum. With nlevels 3, level 2 of
// stratum 2 is at factorvals + 1 + 3.
double levelValue(WorkArea& wa, const KmGroupArrays& a, int32_t j, int32_t k) {
  return wa.f64(Idx8{a.factorvals + (j - 1) + kmOptions().nlevels * (k - 1)});
}

double levelCases(WorkArea& wa, const KmGroupArrays& a, int32_t j, int32_t k) {
  double cases = 0, events = 0, lost = 0;
  KmGetLevelCounts(wa, a.counts, j, k, cases, events, lost);
  return cases;
}

// Levels present in stratum k (they are numbered 1..n there).
int32_t levelsIn(WorkArea& wa, const KmGroupArrays& a, int32_t k) {
  // The first system-missing cell ends the count, so the levels of a stratum must be filled from 1
  // without gaps. The bound is tested first, which keeps the read inside the stratum's own cells.
  int32_t n = 0;
  while (n < kmOptions().nlevels && levelValue(wa, a, n + 1, k) != CMNGLB.sysmis) ++n;
  return n;
}

// The level index of a factor value in stratum k, 0 when absent.
int32_t levelOf(WorkArea& wa, const KmGroupArrays& a, double value, int32_t k) {
  // The bits are compared and not the numbers, since a factor may be a string whose bytes stand in
  // the cell. As doubles, different bytes could compare equal, or a value could differ from
  // itself.
  for (int32_t j = 1; j <= kmOptions().nlevels; ++j) {
    const double v = levelValue(wa, a, j, k);
    if (std::memcmp(&v, &value, 8) == 0) return j;
  }
  return 0;
}

// U'GU on the leading block of the given order, G a generalised inverse of V.
Statistic general(const KmTestArrays& t, int32_t order) {
  Statistic s;
  s.df = order;
  if (order < 1) return s;
  int32_t status = 0;
  double out1 = 0, out2 = 0;
  // The inverse takes the place of V in t.v, so V has to be accumulated again before the next
  // test. t.r is the row stride of the array and order the size of the block used.
  host::YSIINV(t.v, t.r, order, 1, status, out1, out2, t.iwork, t.work);
  if (status != 0) return s;
  host::YMMUL(t.u, 1, 1, order, t.v, t.r, order, t.work, 1);
  double value = 0;
  host::YMMUL(t.work, 1, 1, order, t.u, order, 1, &value, 1);
  s.value = value;
  s.sig = host::SIGCHI(value, order);
  return s;
}

// The scores add up to 0 and so do the rows of V, so a and v do not change when the metric
// is shifted. Shifted to start at 0, a constant metric is exactly 0 and its v too, and the
// statistic is missing instead of the rounding residue of m'Vm over a residue of m'U.
Statistic trendStatistic(const KmTestArrays& t, const double* given) {
  Statistic s;
  s.df = 1;
  std::vector<double> metric(given, given + t.r);
  // The shift is read from given, as metric[0] is already 0 after the first turn. A metric of 1,
  // 2, 3 becomes 0, 1, 2.
  for (double& m : metric) m -= given[0];
  // a is m'U and v is m'Vm, with m'V kept in t.work between the two products. For m = 0, 1, 2 and
  // U = -3, 1, 2, a is 5; a v of 10 then gives 25 / 10 = 2.5 on 1 degree of freedom.
  double a = 0, v = 0;
  host::YMMUL(metric.data(), 1, 1, t.r, t.u, t.r, 1, &a, 1);
  host::YMMUL(metric.data(), 1, 1, t.r, t.v, t.r, t.r, t.work, 1);
  host::YMMUL(t.work, 1, 1, t.r, metric.data(), t.r, 1, &v, 1);
  if (host::QZRDIF(v, 0.0, 1.0)) return s;
  s.value = a * a / v;
  s.sig = host::SIGCHI(s.value, 1);
  return s;
}

// The score is squared, so its sign, and with it the order of the two levels, does not matter: u =
// 3 or -3 with v = 4.5 gives 2. A variance taken as zero leaves the value missing instead of
// dividing by it.
Statistic pairStatistic(double u, double v) {
  Statistic s;
  s.df = 1;
  if (host::QZRDIF(v, 0.0, 1.0)) return s;
  s.value = u * u / v;
  s.sig = host::SIGCHI(s.value, 1);
  return s;
}

void statisticLine(int32_t test, const Statistic& s) {
  kmBlank(5);
  auto line = prl(5);
  kmPut(5, 2, kTestNames[test - 1]);
  host::ENCDCC(s.value, line, 16, 9, 2, 0.0);
  int32_t length = 0;
  host::ENCODL(s.df, line, 33, length);
  host::ENCDRC(s.sig, line, 44, 6, 4, 0.0);
  kmPrintLine(5, 1, 1);
}

void printNote() {
  kmBlank(3);
  kmPut(3, 1, kNote);
  host::LINECK(1);
  host::PRTLNC(CMNGLB.listunit, 1, std::string_view(host::CMNPRL.line[2], 255), 50);
}

// The methods share the scratch arrays of t_: each test overwrites u and v, and the pairwise
// methods overwrite pairvalues. The class keeps references, so the arrays passed in must outlive
// it.
class Comparisons {
 public:
  Comparisons(WorkArea& wa, const KmGroupArrays& a, const KmTestArrays& t)
      : wa_(wa), a_(a), t_(t), o_(kmOptions()) {}
  void overallPooled();
  void overallStrata();
  void pairwisePooled();
  void pairwiseStrata();

 private:
  // U and V of levels 1..n over the strata first..last.
  void accumulate(int32_t test, int32_t n, int32_t first, int32_t last);
  // A pairwise table of n values in panels: cell(row, column) gives the statistic.
  template <class Heading, class Cell>
  bool pairwiseTable(int32_t n, const double* values, Heading heading, Cell cell, int32_t test,
                     int32_t stratum);
  void strataLine(int32_t k);

  WorkArea& wa_;
  const KmGroupArrays& a_;
  const KmTestArrays& t_;
  KmOptions& o_;
};

// The whole r by r array is cleared even when n is smaller, and r remains the stride. Only pairs
// with l >= w are computed, each summed over the strata in place and then mirrored. With r = 3,
// the pair w = 1, l = 2 is summed in v[3] and copied to v[1].
void Comparisons::accumulate(int32_t test, int32_t n, int32_t first, int32_t last) {
  const int32_t r = t_.r;
  std::fill(t_.u, t_.u + r, 0.0);
  std::fill(t_.v, t_.v + r * r, 0.0);
  for (int32_t w = 1; w <= n; ++w) {
    double score = 0;
    for (int32_t k = first; k <= last; ++k)
      KmLevelScore(wa_, a_.risk, a_.steps, score, w, k, test);
    for (int32_t l = w; l <= n; ++l) {
      double& vwl = t_.v[(w - 1) + r * (l - 1)];
      for (int32_t k = first; k <= last; ++k)
        KmLevelCovariance(wa_, a_.risk, a_.steps, vwl, l, w, k, test, w == l ? 1.0 : 0.0);
      t_.v[(l - 1) + r * (w - 1)] = vwl;
    }
    t_.u[w - 1] = score;
  }
}

void Comparisons::overallPooled() {
  // Pooling adds up level j of each stratum by its number, so the number must mean the same factor
  // value everywhere. One differing cell gives message 20087 and no table.
  for (int32_t k = 2; k <= o_.nstrata; ++k)
    for (int32_t j = 1; j <= o_.nlevels; ++j)
      if (std::memcmp(&wa_.f64(Idx8{a_.factorvals + (j - 1) + o_.nlevels * (k - 1)}),
                      &wa_.f64(Idx8{a_.factorvals + (j - 1)}), 8) != 0)
        return host::ERROR(20087, 2, 2);
  for (int32_t k = 1; k <= o_.nstrata; ++k)
    for (int32_t j = 1; j <= o_.nlevels; ++j)
      if (levelCases(wa_, a_, j, k) == 0) return host::ERROR(20087, 2, 2);
  bool note = false;
  // One value per level (more than the command can give when the default serves many
  // levels); the command's own metric stays as parsed, so that later groups see it too.
  std::vector<double> metric(static_cast<size_t>(o_.nlevels), 0.0);
  if (o_.trend) KmTrendMetric(metric.data(), o_.nlevels);
  KmTestHeading(wa_, true, metric.data());
  for (int32_t test = 1; test <= 3; ++test) {
    if (!requested(test)) continue;
    accumulate(test, t_.r, 1, o_.nstrata);
    // Each test needs its own accumulate just before this, since both the scores and the
    // covariances depend on the test and general() replaces V.
    Statistic s = o_.trend ? trendStatistic(t_, metric.data()) : general(t_, t_.r);
    test::record({.kind = o_.trend ? "trend" : "overall", .test = test, .value = s.value,
                  .df = s.df, .sig = s.sig});
    statisticLine(test, s);
    note = note || s.missing();
  }
  if (note) {
    host::PUTSKP(2);
    printNote();
  }
  host::PUTSKP(2);
}

void Comparisons::strataLine(int32_t k) {
  kmBlank(2);
  kmPut(2, 2, "For ");
  kmPut(2, 6, kmVariableName(o_.stratarole.var));
  kmPut(2, 14, " = ");
  KmLevelLabel(wa_, wa_.cell(Idx8{a_.stratavals + k - 1}), prl(2), 17,
               std::min(CMNGLB.pagewidth - 18, 72), 1, true);
}

void Comparisons::overallStrata() {
  if (!o_.hasstrata) return host::ERROR(20079, 2, 2);
  KmTestHeading(wa_, false, nullptr);
  for (int32_t k = 1; k <= o_.nstrata; ++k) {
    kmHeadingRoom(wa_);
    kmPrintLine(1, 1, 1);
    strataLine(k);
    kmPrintLine(2, 1, 1);
    // The degrees of freedom are one less than the levels present: 3 levels give 2. With no level
    // this is -1, which is raised to 0 for the printed df.
    const int32_t ns = levelsIn(wa_, a_, k) - 1;
    kmPrintLine(4, 2, 2);
    host::PUTSKP(1);
    for (int32_t test = 1; test <= 3; ++test) {
      if (!requested(test)) continue;
      // One level alone gives no statistic (and the kernels are not asked).
      Statistic s;
      s.df = std::max(ns, 0);
      if (ns >= 1) {
        // The block is built for nlevels - 1 levels, but general() uses only its leading ns rows
        // and columns. With nlevels 4 and 3 levels in this stratum, 3 by 3 is filled and 2 by 2
        // inverted.
        accumulate(test, o_.nlevels - 1, k, k);
        s = general(t_, ns);
      }
      test::record({.kind = "overall", .stratum = k, .test = test, .value = s.value,
                    .df = s.df, .sig = s.sig});
      statisticLine(test, s);
    }
    host::PUTSKP(2);
  }
  host::PUTSKP(2);
}

// Prints the lower triangle, rows 2..n against columns 1..n-1, and returns whether a statistic was
// missing so that the caller can add the note. A page width of 80 holds (80 - 10) / 9 = 7 columns.
// With n = 10 the first panel has columns 1 to 7 and rows 2 to 10, the second columns 8 to 9 and
// rows 9 to 10.
template <class Heading, class Cell>
bool Comparisons::pairwiseTable(int32_t n, const double* values, Heading heading, Cell cell,
                                int32_t test, int32_t stratum) {
  const int32_t perPanel = std::max(1, (CMNGLB.pagewidth - 10) / 9);
  bool missing = false;
  for (int32_t firstcol = 1; firstcol <= n - 1; firstcol += perPanel) {
    const int32_t lastcol = std::min(firstcol + perPanel - 1, n - 1);
    if (firstcol > 1) host::PUTSKP(2);
    heading(firstcol, lastcol);
    for (int32_t w = firstcol + 1; w <= n; ++w) {
      kmBlank(5);
      kmBlank(6);
      KmPrintFactorValue(values[w - 1], prl(5), 1, 9);
      for (int32_t h = firstcol, q = 14; h <= std::min(w - 1, lastcol); ++h, q += 9) {
        Statistic s = cell(w, h);
        test::record({.kind = "pair", .stratum = stratum, .test = test, .a = values[w - 1],
                      .b = values[h - 1], .value = s.value, .df = s.df, .sig = s.sig});
        missing = missing || s.missing();
        host::ENCDCC(s.value, prl(5), q, 7, 2, 0.0);
        kmPut(6, q, "(");
        host::ENCDRC(s.sig, prl(6), q + 1, 6, 4, 0.0);
        kmPut(6, q + 7, ")");
      }
      host::LINECK(3);
      kmPrintLine(5, 2, 0);
      kmPrintLine(6, 1, 0);
      host::ATNJMP(wa_);
    }
  }
  return missing;
}

void Comparisons::pairwisePooled() {
  int32_t n = 0;
  KmPairwiseValues(wa_, a_, t_.pairvalues, n);
  if (n < 2) {
    host::PUTSKP(1);
    return host::ERROR(20096, 2, 1);
  }
  bool note = false;
  for (int32_t test = 1; test <= 3; ++test) {
    if (!requested(test)) continue;
    auto heading = [&](int32_t first, int32_t last) {
      KmPairwiseHeading(wa_, std::string_view(kTestNames[test - 1], 11), t_.pairvalues, first,
                        last, true);
    };
    auto cell = [&](int32_t row, int32_t column) {
      double u = 0, v = 0;
      for (int32_t k = 1; k <= o_.nstrata; ++k) {
        // The number of a level is looked up in each stratum, because a value can be level 2 in
        // one and level 3 in another.
        const int32_t a = levelOf(wa_, a_, t_.pairvalues[row - 1], k);
        const int32_t b = levelOf(wa_, a_, t_.pairvalues[column - 1], k);
        // One stratum without cases for either level makes the whole pair missing; the stratum is
        // not just left out of the sum.
        if (a == 0 || b == 0 || levelCases(wa_, a_, a, k) == 0 || levelCases(wa_, a_, b, k) == 0)
          return Statistic{};
        KmPairScore(wa_, a_.risk, a_.steps, v, u, b, a, k, test);
      }
      return pairStatistic(u, v);
    };
    // The table stands to the left of the || on purpose: the other way round, a note already due
    // would skip the printing of the later tables. Stratum 0 marks the recorded results as pooled.
    note = pairwiseTable(n, t_.pairvalues, heading, cell, test, 0) || note;
    host::PUTSKP(2);
  }
  if (note) {
    printNote();
    host::PUTSKP(2);
  }
}

void Comparisons::pairwiseStrata() {
  if (!o_.hasstrata) return host::ERROR(20079, 2, 2);
  for (int32_t k = 1; k <= o_.nstrata; ++k) {
    const int32_t ns = levelsIn(wa_, a_, k);
    double* values = t_.pairvalues;
    const int32_t nv = ns;
    // Values are stored by level number, so a row or column of the table is itself the level
    // index, and the cell function below needs no lookup.
    for (int32_t j = 1; j <= nv; ++j) values[j - 1] = levelValue(wa_, a_, j, k);
    for (int32_t test = 1; test <= 3; ++test) {
      if (!requested(test)) continue;
      auto titleLines = [&](int32_t first, int32_t last) {
        KmPairwiseHeading(wa_, std::string_view(kTestNames[test - 1], 11), values, first, last,
                          false);
        kmHeadingRoom(wa_);
        kmPrintLine(1, 1, 1);
        strataLine(k);
        kmPrintLine(2, 1, 1);
      };
      bool missing = false;
      if (nv < 2) {
        // The range 1 to 0 is empty: the title is wanted, but there are no columns to head.
        titleLines(1, 0);
        kmBlank(5);
        kmPut(5, 2, "Pairwise comparison cannot be performed ");
        kmPut(5, 42, "since there is only one valid factor.");
        kmPrintLine(5, 2, 2);
      } else {
        auto heading = [&](int32_t first, int32_t last) {
          titleLines(first, last);
          kmPrintLine(4, 2, 2);
        };
        auto cell = [&](int32_t row, int32_t column) {
          if (levelCases(wa_, a_, row, k) == 0 || levelCases(wa_, a_, column, k) == 0)
            return Statistic{};
          double u = 0, v = 0;
          KmPairScore(wa_, a_.risk, a_.steps, v, u, column, row, k, test);
          return pairStatistic(u, v);
        };
        missing = pairwiseTable(nv, values, heading, cell, test, k);
      }
      host::PUTSKP(2);
      if (missing) {
        printNote();
        host::PUTSKP(2);
      }
    }
  }
  host::PUTSKP(2);
}

}  // namespace

void KmPairwiseValues(WorkArea& wa, const KmGroupArrays& a, double* values, int32_t& count) {
  const KmOptions& o = kmOptions();
  count = 0;
  for (int32_t j = 1; j <= o.nlevels; ++j) {
    // Candidates come from stratum 1 alone, since a value found in every stratum must be there
    // too. Strata with 1, 2, 4 and 2, 3, 4 give 2, 4, in the order of stratum 1. The caller's
    // array needs room for nlevels values.
    const double v = levelValue(wa, a, j, 1);
    if (v == CMNGLB.sysmis) break;
    bool everywhere = true;
    for (int32_t k = 2; k <= o.nstrata && everywhere; ++k) everywhere = levelOf(wa, a, v, k) > 0;
    if (everywhere) values[count++] = v;
  }
}

void KmTestEquality(WorkArea& wa, const KmGroupArrays& a, const KmTestArrays& t) {
  KmOptions& o = kmOptions();
  // The default is written into the shared options, so the log rank test stays requested for the
  // groups that follow.
  if (!o.logrank && !o.breslow && !o.tarone) o.logrank = true;
  Comparisons c(wa, a, t);
  if (o.overallpooled) c.overallPooled();
  if (o.overallstrata) c.overallStrata();
  if (o.pairwisepooled) c.pairwisePooled();
  if (o.pairwisestrata) c.pairwiseStrata();
}

}  // namespace km
