// Test fixture of the baseline and saved-statistics tests: the reference values of
// tests/r/cox_baseline.R (R's survival package, Breslow ties) and a case store loaded from
// the same cases with the fit fixture's loader, with the fitted coefficients and their
// covariance taken from R.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "coxreg/baseline/baseline.h"
#include "coxreg/command/cox_block.h"
#include "coxreg/estimation.h"
#include "fit_fixture.h"
#include "host/blocks.h"
#include "host/kernels.h"
#include "host/sets.h"

namespace coxbase {

// A CSV of the R script as rows of named numbers ("Inf" and "NA" read as such).
struct Csv {
  std::vector<std::string> header;
  std::vector<std::vector<double>> rows;
  int32_t column(const std::string& name) const {
    for (size_t j = 0; j < header.size(); ++j)
      if (header[j] == name) return static_cast<int32_t>(j);
    ADD_FAILURE() << "no column " << name;
    return 0;
  }
  double at(size_t row, const std::string& name) const { return rows[row][column(name)]; }
};

inline double parseNumber(const std::string& cell) {
  if (cell == "Inf") return std::numeric_limits<double>::infinity();
  if (cell == "-Inf") return -std::numeric_limits<double>::infinity();
  if (cell == "NA" || cell.empty()) return std::numeric_limits<double>::quiet_NaN();
  return std::stod(cell);
}

inline Csv readCsv(const std::string& set, const std::string& what) {
  Csv csv;
  std::ifstream in(coxfit::dataPath("baseline_" + set + "_" + what + ".csv"));
  EXPECT_TRUE(in.good()) << set << " " << what;
  std::string line;
  std::getline(in, line);
  csv.header = coxfit::splitCsv(line);
  while (std::getline(in, line)) {
    std::vector<double> row;
    for (const auto& cell : coxfit::splitCsv(line)) row.push_back(parseNumber(cell));
    csv.rows.push_back(std::move(row));
  }
  return csv;
}

// The cases file in the loader's form; `seq` keeps each case's number in R's full data.
inline coxfit::CaseTable caseTable(const Csv& cases, std::vector<int32_t>& seq) {
  coxfit::CaseTable t;
  t.names.assign(cases.header.begin() + 5, cases.header.end());
  for (const auto& row : cases.rows) {
    seq.push_back(static_cast<int32_t>(row[0]));
    t.time.push_back(row[1]);
    t.event.push_back(row[2]);
    t.stratum.push_back(row[3]);
    t.weight.push_back(row[4]);
    t.x.emplace_back(row.begin() + 5, row.end());
  }
  return t;
}

inline void expectClose(double got, double want, double tol, const std::string& what) {
  if (std::isinf(want)) {
    EXPECT_EQ(got, host::CMNMCH.mchbig) << what;
    return;
  }
  EXPECT_NEAR(got, want, tol * std::max(1.0, std::fabs(want))) << what;
}

class BaselineFixture : public coxfit::FitFixture {
 protected:
  // Loads the reference set into the store and takes B, the covariance and the model set.
  void load(const std::string& set, coxfit::Store store) {
    set_ = set;
    cases_ = readCsv(set, "cases");
    const Csv fit = readCsv(set, "fit");
    table_ = caseTable(cases_, rSeq_);
    if (store == coxfit::Store::TimeDependent) tdValue_ = false;
    loadStore(table_, store, store == coxfit::Store::TimeDependent ? 1 : 0);
    cox::CoxBlock& b = cox::CXBLK;
    const int32_t p = b.ncovar;
    // The case numbers the saved records carry: positions in the cases file.
    if (store != coxfit::Store::Scratch) {
      int32_t* cseq = take<int32_t>(8, b.ncases, b.cseq);
      for (int32_t k = 0; k < b.ncases; ++k) cseq[k] = kept_[k] + 1;
    }
    ntime_ = 0;
    ntime2_ = 0;
    countEventTimes();
    b.ntime = ntime_;
    b.ntime2 = ntime2_;
    b.toler = 0.00001;
    beta_ = take<double>(7, p, betaIndex_);
    cov_ = take<double>(7, int64_t(p) * (p + 1) / 2, covIndex_);
    for (int32_t i = 1; i <= p; ++i) {
      beta_[i - 1] = fit.at(i - 1, "b");
      for (int32_t j = 1; j <= i; ++j)
        cov_[host::packedIndex(i, j)] = fit.rows[i - 1][3 + j - 1];
    }
    accset_ = host::XSTNEW(wa, 7, p);
    for (int32_t c = 1; c <= p; ++c) host::XSTSET(accset_, c, true);
    collist_ = take<int32_t>(7, p, collistIndex_);
    tri_ = take<double>(7, int64_t(p) * (p + 1) / 2, triIndex_);
    v1_ = take<double>(7, p, v1Index_);
    v2_ = take<double>(7, p, v2Index_);
  }

  void baselineFunctions() {
    cox::CXBLK.wantsurv = cox::CXBLK.wantse = true;
    cox::CxBaselineFunctions(wa, beta_, cov_, &wa.f64(host::Idx8{cox::CXBLK.xmean}), accset_,
                             collist_, tri_, v1_, v2_);
  }

  // Distinct event times per stratum and the largest tie, as the stores count them.
  void countEventTimes() {
    std::map<std::pair<double, double>, int32_t> ties;
    for (int32_t i : kept_)
      if (table_.event[i] != 0) ++ties[{table_.stratum[i], table_.time[i]}];
    ntime_ = static_cast<int32_t>(ties.size());
    for (const auto& [key, n] : ties) ntime2_ = std::max(ntime2_, n);
  }

  std::string set_;
  Csv cases_;
  coxfit::CaseTable table_;
  std::vector<int32_t> rSeq_;
  int32_t ntime_ = 0, ntime2_ = 0;
  int32_t betaIndex_ = 0, covIndex_ = 0, collistIndex_ = 0, triIndex_ = 0, v1Index_ = 0,
          v2Index_ = 0;
  double *beta_ = nullptr, *cov_ = nullptr, *tri_ = nullptr, *v1_ = nullptr, *v2_ = nullptr;
  int32_t* collist_ = nullptr;
  int32_t accset_ = 0;
};

}  // namespace coxbase
