// Test fixture of the fitting tests: reads the reference data and values the R script
// tests/r/cox_fit.R wrote, loads the cases into one of the three case stores exactly as the
// loaders leave them (sorted, centred, event times marked), lays out a term table over named
// variables and takes the arrays of one group's fits.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

#include "coxreg/command/cox_block.h"
#include "coxreg/fit/fit.h"
#include "coxreg/fit/term_table.h"
#include "host/activefile.h"
#include "host/blocks.h"
#include "host/errors.h"
#include "host/files.h"
#include "host/listing.h"
#include "host/pool.h"
#include "host/session.h"
#include "host/sets.h"
#include "host/workarea.h"

namespace coxfit {

// Reads reference CSV files and builds by hand, in the process-wide work area and the shared block
// CXBLK, the state that a fit starts from. A test calls loadStore, then makeTerms, then fitArrays,
// and after that fitTerms as often as it likes. The order matters: loadStore sets the number of
// columns, makeTerms the number of terms and the term table, and fitArrays sizes its arrays from
// both. Because the state outlives a test, SetUp clears it before and TearDown releases it after.
inline std::string dataPath(const std::string& file) {
  return std::string(VELK_TEST_DATA) + "/cox/" + file;
}

// A data file of the R script: time, event, stratum, weight, then the design columns.
struct CaseTable {
  std::vector<std::string> names;  // the design columns
  // These vectors and x run parallel: index i means the same case in each of them.
  std::vector<double> time, event, stratum, weight;
  std::vector<std::vector<double>> x;  // per case
  int32_t p() const { return static_cast<int32_t>(names.size()); }
  int32_t n() const { return static_cast<int32_t>(time.size()); }
};

// Splits at every comma, even one inside quotes, and strips the quotes afterwards; an empty line
// gives no cells.
inline std::vector<std::string> splitCsv(const std::string& line) {
  std::vector<std::string> out;
  std::stringstream ss(line);
  std::string cell;
  while (std::getline(ss, cell, ',')) {
    cell.erase(std::remove(cell.begin(), cell.end(), '"'), cell.end());
    out.push_back(cell);
  }
  return out;
}

inline CaseTable readCases(const std::string& name) {
  CaseTable t;
  std::ifstream in(dataPath("fit_" + name + "_data.csv"));
  EXPECT_TRUE(in.good()) << name;
  std::string line;
  std::getline(in, line);
  const auto header = splitCsv(line);
  // The first four header cells are the fixed columns, so the design columns are named from the
  // fifth on.
  t.names.assign(header.begin() + 4, header.end());
  while (std::getline(in, line)) {
    const auto cells = splitCsv(line);
    // Skips short lines, such as an empty one at the end of the file.
    if (cells.size() < header.size()) continue;
    t.time.push_back(std::stod(cells[0]));
    t.event.push_back(std::stod(cells[1]));
    t.stratum.push_back(std::stod(cells[2]));
    t.weight.push_back(std::stod(cells[3]));
    std::vector<double> x;
    for (size_t j = 4; j < cells.size(); ++j) x.push_back(std::stod(cells[j]));
    t.x.push_back(std::move(x));
  }
  return t;
}

inline std::map<std::string, double> readKeys(const std::string& name) {
  std::map<std::string, double> keys;
  std::ifstream in(dataPath("fit_" + name + ".csv"));
  EXPECT_TRUE(in.good()) << name;
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line)) {
    const auto cells = splitCsv(line);
    // If a key occurs twice, the later value replaces the earlier one.
    if (cells.size() == 2) keys[cells[0]] = std::stod(cells[1]);
  }
  return keys;
}

inline void expectRelative(double got, double want, double tol, const std::string& what) {
  // The allowed error scales with the expected value: 1500 at 1e-9 allows 1.5e-6. An expected 0
  // leaves practically no room, so it asks for an exact match.
  EXPECT_NEAR(got, want, tol * std::max(1e-300, std::fabs(want))) << what;
}

// The choice also sets the case order: descending time for Memory and Scratch, ascending for
// TimeDependent. The numeric values index the store names in fit_enter_test.cpp.
enum class Store { Memory, Scratch, TimeDependent };

class FitFixture : public ::testing::Test {
 protected:
  host::WorkArea& wa = host::theWorkArea();

  void SetUp() override {
    host::endCommand();
    host::clearMessageLog();
    host::activeFile().reset();
    host::CommandContext ctx;
    ctx.name = "COXREG";
    host::beginCommand(ctx);
    host::listing().setTextStream(&sink_);
    host::listing().clearRecord();
    host::SPLINI(wa);
    cox::CxSetBlockDefaults();
    cox::CXBLK.fitfail = false;
    cox::CXBLK.trmwid = 8;
    cox::CXBLK.trmwidind = 8;  // the same name column as trmwid gives
  }
  void TearDown() override {
    // Must come before CXBLK is reset, since the reset loses the flag that says a scratch file is
    // open.
    if (cox::CXBLK.external) host::FICLOS(host::CMNGLB.iodawk);
    cox::CXBLK = cox::CoxBlock{};
    host::SPLFRA(wa);
    host::endCommand();
    // The listing points at the member sink_, so it has to be detached before the fixture goes
    // away.
    host::listing().setTextStream(nullptr);
    host::activeFile().reset();
  }

  // Takes room for count elements at the given level, sets index to its place in the work area and
  // returns a pointer to it. T must be 8 or 4 bytes wide, since the index is read as an Idx8 or an
  // Idx4.
  template <class T>
  T* take(int32_t level, int64_t count, int32_t& index) {
    const int32_t size = static_cast<int32_t>(sizeof(T));
    // A count of 0, as for a model with no columns, still asks for one element.
    host::SPLGTB(wa, level, index, size, static_cast<int32_t>(std::max<int64_t>(count, 1)), size);
    EXPECT_NE(index, 0);
    if constexpr (sizeof(T) == 8)
      return reinterpret_cast<T*>(&wa.f64(host::Idx8{index}));
    else
      return reinterpret_cast<T*>(&wa.i32(host::Idx4{index}));
  }

  // Loads the cases into the chosen store. Cases censored before their stratum's first event
  // are dropped as the loaders drop them. For the time-dependent store `tdColumn` (1-based,
  // 0 none) names the design column whose value at event time t is x * log(t).
  void loadStore(const CaseTable& t, Store store, int32_t tdColumn = 0) {
    cox::CxForgetZeroSums();  // a store built by hand, not by the data pass
    cox::CoxBlock& b = cox::CXBLK;
    const int32_t p = t.p();
    b.ncovar = p;
    std::vector<int32_t> order(t.n());
    std::iota(order.begin(), order.end(), 0);
    const bool ascending = store == Store::TimeDependent;
    // Within a tied time, events come last in descending order and first in ascending order. The
    // status codes below need the former: a time group can then only close on an event if it has
    // one. The original index settles full ties.
    std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t c) {
      if (t.stratum[a] != t.stratum[c]) return t.stratum[a] < t.stratum[c];
      if (t.time[a] != t.time[c]) return ascending ? t.time[a] < t.time[c] : t.time[a] > t.time[c];
      if (t.event[a] != t.event[c]) return ascending ? t.event[a] > t.event[c] : t.event[a] < t.event[c];
      return a < c;
    });
    // Drop the cases censored before the first event of their stratum.
    std::map<double, double> firstEvent;
    // Finds the smallest event time per stratum. A stratum without events gets no entry, so the
    // next loop drops it whole.
    for (int32_t i : order)
      if (t.event[i] != 0 && (!firstEvent.count(t.stratum[i]) || t.time[i] < firstEvent[t.stratum[i]]))
        firstEvent[t.stratum[i]] = t.time[i];
    std::vector<int32_t> kept;
    // A case censored exactly at the first event time stays, since it is still at risk then: with
    // a first event at 5, censoring at 5 is kept and at 3 is not.
    for (int32_t i : order)
      if (firstEvent.count(t.stratum[i]) && t.time[i] >= firstEvent[t.stratum[i]]) kept.push_back(i);
    const int32_t n = static_cast<int32_t>(kept.size());
    b.ncases = n;
    kept_ = kept;
    // Weighted means of the kept cases.
    std::vector<double> mean(p, 0.0);
    double wsum = 0.0;
    for (int32_t i : kept) {
      wsum += t.weight[i];
      for (int32_t j = 0; j < p; ++j) mean[j] += t.weight[i] * t.x[i][j];
    }
    // Only kept cases count, so the centred columns have a weighted sum of zero over the store, up
    // to rounding. Values 1 and 4 with weights 2 and 1 give a mean of 2.
    for (double& m : mean) m /= wsum;
    means_ = mean;
    double* xm = take<double>(7, p, b.xmean);
    std::copy(mean.begin(), mean.end(), xm);
    // Strata ends and status codes.
    std::vector<int32_t> strlast, code(n, 0);
    for (int32_t k = 0; k < n; ++k) {
      const int32_t i = kept[k];
      // Holds the 1-based position of a stratum's last case, which is also the 0-based start of
      // the next: strata of 3 and 2 cases give 3 and 5.
      if (k + 1 == n || t.stratum[kept[k + 1]] != t.stratum[i]) strlast.push_back(k + 1);
    }
    b.nstrat = static_cast<int32_t>(strlast.size());
    int32_t* sl = take<int32_t>(8, b.nstrat, b.strlast);
    std::copy(strlast.begin(), strlast.end(), sl);
    if (store != Store::TimeDependent) {
      for (int32_t k = 0; k < n; ++k) {
        const int32_t i = kept[k];
        if (t.event[i] == 0) continue;
        // Code 2 marks the last event of a tied time, 1 an event with another one after it, 0 a
        // censored case. A censored case and two events at time 2, then an event at time 1, give
        // 0, 1, 2, 2.
        const bool closes = k + 1 == n || t.stratum[kept[k + 1]] != t.stratum[i] ||
                            t.time[kept[k + 1]] != t.time[i];
        code[k] = closes ? 2 : 1;
      }
    } else {
      // Event-time numbers: +r for an event at the stratum's r-th event time, -r for a
      // censored case whose last risk set is r.
      int32_t start = 0;
      for (int32_t s = 0; s < b.nstrat; ++s) {
        // Cases run in ascending time here, so comparing with the last entry is enough to list
        // tied event times once.
        std::vector<double> times;
        for (int32_t k = start; k < strlast[s]; ++k)
          if (t.event[kept[k]] != 0 && (times.empty() || times.back() != t.time[kept[k]]))
            times.push_back(t.time[kept[k]]);
        for (int32_t k = start; k < strlast[s]; ++k) {
          const int32_t i = kept[k];
          // Counts the stratum's event times up to and including this case's time. With events at
          // 2 and 5, a case censored at 4 gets -1 and the event at 5 gets 2. Kept cases have at
          // least one such time, so the code is never 0 and its sign tells events from censored
          // cases.
          const int32_t m = static_cast<int32_t>(
              std::upper_bound(times.begin(), times.end(), t.time[i]) - times.begin());
          code[k] = t.event[i] != 0 ? m : -m;
        }
        // Lists are appended and later looked up by stratum number, so this expects one load per
        // test.
        eventTimes_.push_back(times);
        start = strlast[s];
      }
    }
    switch (store) {
      case Store::Memory: {
        int32_t* cs = take<int32_t>(8, n, b.cstat);
        double* cw = take<double>(8, n, b.cwgt);
        double* cd = take<double>(8, int64_t(n) * (p + 1), b.cdata);
        for (int32_t k = 0; k < n; ++k) {
          const int32_t i = kept[k];
          cs[k] = code[k];
          cw[k] = t.weight[i];
          // Stored case by case: p centred values followed by the time, p + 1 cells in a row. The
          // time is not centred.
          for (int32_t j = 0; j < p; ++j) cd[int64_t(k) * (p + 1) + j] = t.x[i][j] - mean[j];
          cd[int64_t(k) * (p + 1) + p] = t.time[i];
        }
        // Only the indexes saved in the block matter for these work arrays, so the returned
        // pointers are dropped.
        take<double>(8, p, b.msumv1);
        take<double>(8, int64_t(p) * (p + 1) / 2, b.msumtr);
        take<double>(8, p, b.msumv2);
        break;
      }
      case Store::Scratch: {
        b.external = true;
        // A record holds the p covariates plus time, stratum, status code, case number and weight;
        // with p = 2 that is 7 doubles, or 56 bytes.
        b.recl = p + 5;
        const int32_t unit = host::CMNGLB.iodawk;
        host::FINFO2(unit, "WORKFILE");
        host::CMNIO.ciomod = 4;
        host::CMNIO.ciorecl = b.recl * 8;
        // Starting at -1 makes the first check fail if the open leaves status untouched.
        int32_t status = -1, r1 = 0, r2 = 0;
        host::FOPEN2(unit, 2, status);
        ASSERT_EQ(status, 0);
        host::FDLOAD(unit, r1, 5, 4, r2);
        host::CMNIO.ciomod = 5;
        host::FOPEN2(unit, 2, status);
        ASSERT_EQ(status, 0);
        // A single case needs no extension; the loop below then writes records 1 to n.
        if (n > 1) host::FDXTND(unit, 1, n - 1);
        std::vector<double> rec(b.recl);
        for (int32_t k = 0; k < n; ++k) {
          const int32_t i = kept[k];
          for (int32_t j = 0; j < p; ++j) rec[j] = t.x[i][j] - mean[j];
          rec[p] = t.time[i];
          rec[p + 1] = t.stratum[i];
          rec[p + 2] = code[k];
          // The 1-based place in the input table, not the sorted position k.
          rec[p + 3] = i + 1;
          rec[p + 4] = t.weight[i];
          host::FDUPDT(unit, rec.data(), b.recl, 8, k + 1);
        }
        take<double>(7, b.recl, b.recbuf);
        take<double>(8, p, b.fsumv1);
        take<double>(8, int64_t(p) * (p + 1) / 2, b.fsumtr);
        take<double>(8, p, b.fsumv2);
        break;
      }
      case Store::TimeDependent: {
        b.tvar = 1;
        int32_t* cs = take<int32_t>(8, n, b.cstat);
        double* cw = take<double>(8, n, b.cwgt);
        double* cd = take<double>(8, int64_t(n) * (p + 1), b.cdata);
        int32_t* rowix = take<int32_t>(8, n, b.tdrowix);
        b.ntdc = 1;
        int32_t* tdc = take<int32_t>(7, 1, b.tdclist);
        // Must be at least 1 for this store, because the rows below read column tdColumn - 1.
        tdc[0] = tdColumn;
        std::vector<double> rows;
        int32_t s = 0;
        for (int32_t k = 0; k < n; ++k) {
          // Every stratum listed in strlast has at least one kept case, so a single step is
          // enough.
          if (k >= strlast[s]) ++s;
          const int32_t i = kept[k];
          cs[k] = code[k];
          cw[k] = t.weight[i];
          // Stored column by column, unlike the Memory store: with n = 4 and p = 2, the second
          // case has its covariates in cells 1 and 5 and its time in cell 9.
          for (int32_t j = 0; j < p; ++j) cd[int64_t(j) * n + k] = t.x[i][j] - mean[j];
          cd[int64_t(p) * n + k] = t.time[i];
          // The 1-based start of this case's values in tdvals. It owns one value per event time up
          // to its last risk set, so codes 2, -1, 2 give starts 1, 3, 4 and five values in total.
          rowix[k] = static_cast<int32_t>(rows.size()) + 1;
          const int32_t m = std::abs(code[k]);
          for (int32_t r = 0; r < m; ++r) {
            const double x = t.x[i][tdColumn - 1];
            // The x * log(t) value is left uncentred. The constant form repeats the centred
            // covariate at each event time, so the fit must agree with the one from the other
            // stores.
            rows.push_back(tdValue_ ? x * std::log(eventTimes_[s][r]) : x - mean[tdColumn - 1]);
          }
        }
        double* tv = take<double>(8, rows.size(), b.tdvals);
        std::copy(rows.begin(), rows.end(), tv);
        take<double>(8, n, b.tdsum1);
        take<double>(8, p, b.tdsum3);
        break;
      }
    }
  }

  // Names the design columns as dictionary variables and lays out the term table: term t has
  // columnsPerTerm[t-1] columns (a term of more than one column is one variable with that
  // many category columns).
  void makeTerms(const std::vector<std::string>& names, const std::vector<int32_t>& columnsPerTerm) {
    cox::CoxBlock& b = cox::CXBLK;
    // Names go in term order into the dictionary SetUp has emptied, which is why term t can refer
    // to dictionary index t below. Pass one name per term.
    for (const auto& nm : names) {
      host::Variable v;
      v.name = nm;
      host::activeFile().dict.add(v);
    }
    b.ntrm = static_cast<int32_t>(columnsPerTerm.size());
    trm_ = take<int32_t>(2, int64_t(b.ntrm) * cox::kTermCells, b.trmtab);
    int32_t last = 0;
    for (int32_t t = 1; t <= b.ntrm; ++t) {
      int32_t run = 0;
      int32_t* cells = take<int32_t>(2, 2, run);
      cells[0] = t;  // dictionary index t
      cells[1] = columnsPerTerm[t - 1];
      // Running number of the term's last column. Counts {1, 3} give 1 and 4; a term without
      // columns repeats the previous value and so spans nothing.
      last += columnsPerTerm[t - 1];
      trm_[(t - 1) * cox::kTermCells] = run;
      trm_[(t - 1) * cox::kTermCells + 1] = 1;
      trm_[(t - 1) * cox::kTermCells + 2] = last;
    }
    b.nhidcol = 0;
  }

  // The arrays of one group's fits, taken as the driver takes them.
  cox::FitArrays fitArrays() {
    const cox::CoxBlock& b = cox::CXBLK;
    const int32_t p = b.ncovar;
    const int64_t tri = int64_t(p) * (p + 1) / 2;
    // Overwritten by each take and not used again: the pointers in f are what the fit gets.
    int32_t idx = 0;
    cox::FitArrays f{};
    f.trm = trm_;
    f.stats = take<double>(10, int64_t(b.ntrm) * 3, idx);
    f.beta = take<double>(7, p, idx);
    f.score = take<double>(10, p, idx);
    f.infotri = take<double>(7, tri, idx);
    // Terms without columns can outnumber the columns: five terms over two columns need sets of 5,
    // where p + 1 would give 3.
    const int32_t setSize = std::max(b.ntrm, p + 1);
    f.modterms = host::XSTNEW(wa, 10, setSize);
    f.accset = host::XSTNEW(wa, 7, p);
    f.collist = take<int32_t>(7, p, idx);
    f.momdiag = take<double>(10, p, idx);
    f.step = take<double>(10, p, idx);
    // Ten rows of p + 1 values.
    f.history = take<double>(10, int64_t(p + 1) * 10, idx);
    f.tmpvec = take<double>(7, p, idx);
    f.tmptri = take<double>(7, tri, idx);
    f.refmom = take<double>(7, p, idx);
    // A packed triangle of order p + 1, one more than infotri: 10 cells against 6 for p = 3.
    f.augtri = take<double>(10, int64_t(p + 1) * (p + 2) / 2, idx);
    f.refstep = take<double>(10, p, idx);
    f.scrset = host::XSTNEW(wa, 10, setSize);
    f.refpiv = host::XSTNEW(wa, 10, setSize);
    f.blkacc = host::XSTNEW(wa, 10, setSize);
    f.stepacc = host::XSTNEW(wa, 10, setSize);
    return f;
  }

  // Fits the model of the listed terms (1-based) with ENTER, starting from the empty model.
  double fitTerms(const cox::FitArrays& f, const std::vector<int32_t>& terms, double& score0) {
    // Clears the terms of an earlier call, so the same arrays can serve several fits in a row.
    host::XSTCLR(f.modterms, cox::CXBLK.ntrm);
    for (int32_t t : terms) host::XSTSET(f.modterms, t, true);
    double ll = 0.0;
    cox::CxFitModel(f.trm, f.stats, f.modterms, f.accset, f.beta, f.score, f.infotri, ll,
                    f.momdiag, score0, f.collist, f.step, f.history, f.tmpvec, f.tmptri,
                    f.scrset, wa);
    return ll;
  }

  std::vector<std::string> listingLines() const { return host::listing().record(); }
  // Looks within single lines; text that runs over a line break is not found.
  bool listingHas(const std::string& text) const {
    for (const auto& l : host::listing().record())
      if (l.find(text) != std::string::npos) return true;
    return false;
  }

  std::ostringstream sink_;
  // Set by makeTerms and handed on by fitArrays, so it is null until the terms are laid out.
  int32_t* trm_ = nullptr;
  // The index in the input table of the case at each stored position.
  std::vector<int32_t> kept_;
  std::vector<double> means_;
  // Filled for the TimeDependent store only: the event times by stratum, then in ascending order.
  std::vector<std::vector<double>> eventTimes_;
  // Set it before loadStore, which writes the values.
  bool tdValue_ = false;  // time-dependent column: x*log(t) (true) or constant x (false)
};

}  // namespace coxfit
