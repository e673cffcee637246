// Saved case statistics against R: survival, its SE, cumulative hazard, residual, LML, x'b,
// partial (Schoenfeld) residuals and the one-step DFBETA, in all three case stores; and the
// guards of the saved values.
#include <cmath>
#include <map>

#include "baseline_fixture.h"
#include "coxreg/baseline/saved_statistics.h"
#include "host/files.h"

namespace coxbase {
namespace {

using coxfit::Store;

struct SavedCase {
  const char* set;
  Store store;
};

std::string savedCaseName(const ::testing::TestParamInfo<SavedCase>& info) {
  static const char* const names[] = {"Memory", "Scratch", "TimeDependent"};
  return std::string(info.param.set) + names[static_cast<int>(info.param.store)];
}

class SavedFixture : public BaselineFixture {
 protected:
  void request(std::initializer_list<int32_t> types) {
    cox::CoxBlock& b = cox::CXBLK;
    b.nsave = 0;
    for (int32_t t : types) b.savetype[b.nsave++] = t;
  }
  // Saves the group's statistics and reads the records back.
  std::vector<std::vector<double>> save() {
    const int32_t unit = host::CMNGLB.seqfcb;
    host::WOPEN2(unit);
    cox::CxSaveValues(wa, beta_, cov_, accset_);
    std::vector<std::vector<double>> records;
    host::FRWIND(unit);
    for (;;) {
      std::vector<double> r(static_cast<size_t>(cox::CXBLK.svnvar) + 1);
      bool end = false;
      host::FBREAD(unit, r.data(), static_cast<int32_t>(r.size()), 8, true, end);
      if (end) break;
      records.push_back(std::move(r));
    }
    host::WCLOS2(unit);
    return records;
  }
  void TearDown() override {
    host::WCLOS2(host::CMNGLB.seqfcb);
    BaselineFixture::TearDown();
  }
};

class SavedVsR : public SavedFixture, public ::testing::WithParamInterface<SavedCase> {};

TEST_P(SavedVsR, EveryStatisticMatchesR) {
  const Store store = GetParam().store;
  load(GetParam().set, store);
  const bool td = store == Store::TimeDependent;
  if (td)
    request({cox::kSaveDfbeta});
  else
    request({cox::kSaveSurvival, cox::kSaveSe, cox::kSaveHazard, cox::kSaveResidual,
             cox::kSaveLml, cox::kSavePresid, cox::kSaveXbeta, cox::kSaveDfbeta});
  baselineFunctions();
  const auto records = save();
  ASSERT_FALSE(host::CMNGLB.errflag);
  const cox::CoxBlock& b = cox::CXBLK;
  const int32_t p = b.ncovar;
  ASSERT_EQ(b.svnvar, td ? p : 6 + 2 * p);
  ASSERT_EQ(static_cast<int32_t>(records.size()), b.ncases);
  const Csv ref = readCsv(set_, "saved");
  const Csv base = readCsv(set_, "baseline");
  std::map<int32_t, size_t> rowOfSeq;
  for (size_t i = 0; i < ref.rows.size(); ++i) rowOfSeq[static_cast<int32_t>(ref.rows[i][0])] = i;
  const double sysmis = host::CMNGLB.sysmis;
  int32_t zeroSurvival = 0;
  for (const auto& rec : records) {
    const int32_t caseNumber = static_cast<int32_t>(rec[0]);
    const int32_t seq = rSeq_[static_cast<size_t>(caseNumber - 1)];
    const size_t row = rowOfSeq.at(seq);
    const std::string who = set_ + " case " + std::to_string(seq);
    const double H = ref.at(row, "H");
    const bool event = cases_.rows[static_cast<size_t>(caseNumber - 1)][2] != 0;
    const double* dfbeta = &rec[td ? 1 : 7 + p];
    for (int32_t j = 1; j <= p; ++j)
      expectClose(dfbeta[j - 1], ref.at(row, "dfbeta." + std::to_string(j)), 1e-6, who + " dfbeta");
    if (td) continue;
    const double xb = ref.at(row, "xbeta");
    expectClose(rec[static_cast<size_t>(6 + p)], xb, 1e-6, who + " xbeta");
    if (std::isinf(H)) {
      // Survival has reached 0: its SE is 0 too; hazard, residual and LML do not exist.
      ++zeroSurvival;
      EXPECT_EQ(rec[1], 0.0) << who;
      EXPECT_EQ(rec[2], 0.0) << who;
      EXPECT_EQ(rec[3], sysmis) << who;
      EXPECT_EQ(rec[4], sysmis) << who;
      EXPECT_EQ(rec[5], sysmis) << who;
    } else {
      expectClose(rec[1], ref.at(row, "survival"), 1e-6, who + " survival");
      // The SE is the survival times e sqrt(Var(H)) at the case's time (R's variance).
      double variance = 0.0;
      for (size_t k = 0; k < base.rows.size(); ++k)
        if (base.at(k, "stratum") == cases_.rows[static_cast<size_t>(caseNumber - 1)][3] &&
            base.at(k, "time") <= table_.time[static_cast<size_t>(caseNumber - 1)])
          variance = base.at(k, "variance");
      const double e = std::exp(xb);
      expectClose(rec[2], ref.at(row, "survival") * e * std::sqrt(variance), 1e-6, who + " se");
      expectClose(rec[3], ref.at(row, "hazard"), 1e-6, who + " hazard");
      expectClose(rec[4], ref.at(row, "hazard"), 1e-6, who + " residual");
      expectClose(rec[5], ref.at(row, "lml"), 1e-6, who + " lml");
    }
    for (int32_t j = 1; j <= p; ++j) {
      const double got = rec[static_cast<size_t>(6 + j - 1)];
      if (event) {
        expectClose(got, ref.at(row, "presid." + std::to_string(j)), 1e-6, who + " presid");
      } else {
        EXPECT_EQ(got, sysmis) << who << " presid of a censored case";
      }
    }
  }
  if (set_ == "veteran" && !td) {
    EXPECT_GT(zeroSurvival, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    SavedStores, SavedVsR,
    ::testing::Values(SavedCase{"lung", Store::Memory}, SavedCase{"lung", Store::Scratch},
                      SavedCase{"lung", Store::TimeDependent}, SavedCase{"veteran", Store::Memory},
                      SavedCase{"veteran", Store::Scratch},
                      SavedCase{"veteran", Store::TimeDependent}),
    savedCaseName);

TEST(StepValue, LastTimePointNotAfterT) {
  const double times[] = {2.0, 5.0, 5.0, 9.0}, values[] = {0.1, 0.2, 0.3, 0.4};
  struct Row {
    double t, want;
  };
  for (const Row& r : {Row{1.0, 0.0}, Row{2.0, 0.1}, Row{4.9, 0.1}, Row{5.0, 0.3},
                       Row{8.0, 0.3}, Row{9.0, 0.4}, Row{100.0, 0.4}})
    EXPECT_EQ(cox::CxStepValue(r.t, 4, times, values), r.want) << r.t;
  EXPECT_EQ(cox::CxStepValue(3.0, 0, times, values), 0.0);
}

// Events at times 3, 2, 1 with x = 1, 0, -1, a censored case at time 4 with x = 0, and
// B = 709.5: exp(x'b) of the case with x = 1 is past the limit of 709 and so missing, yet the
// partial residuals are defined. The risk-weighted mean of x at times 3, 2 and 1 is within
// 1e-300 of 1 (the case with x = 1 dominates every risk set it is in), so the residuals are
// 0, -1 and -2.
class SavedOverflow : public SavedFixture {};

TEST_F(SavedOverflow, PartialResidualsStayFiniteForHugeLinearPredictors) {
  coxfit::CaseTable t;
  t.names = {"x"};
  for (double time : {4.0, 3.0, 2.0, 1.0}) {
    t.time.push_back(time);
    t.event.push_back(time == 4.0 ? 0.0 : 1.0);
    t.stratum.push_back(1.0);
    t.weight.push_back(1.0);
    t.x.push_back({time == 4.0 ? 0.0 : time - 2.0});
  }
  loadStore(t, Store::Memory);
  cox::CoxBlock& b = cox::CXBLK;
  int32_t* cseq = take<int32_t>(8, 4, b.cseq);
  for (int32_t k = 0; k < 4; ++k) cseq[k] = kept_[k] + 1;
  b.ntime = 3;
  b.ntime2 = 1;
  beta_ = take<double>(7, 1, betaIndex_);
  beta_[0] = 709.5;
  cov_ = take<double>(7, 1, covIndex_);
  cov_[0] = 1.0;
  accset_ = host::XSTNEW(wa, 7, 1);
  host::XSTSET(accset_, 1, true);
  collist_ = take<int32_t>(7, 1, collistIndex_);
  tri_ = take<double>(7, 1, triIndex_);
  v1_ = take<double>(7, 1, v1Index_);
  v2_ = take<double>(7, 1, v2Index_);
  request({cox::kSavePresid, cox::kSaveXbeta, cox::kSaveDfbeta});
  baselineFunctions();
  const auto records = save();
  ASSERT_EQ(records.size(), 4u);
  std::map<double, std::vector<double>> byTime;
  for (const auto& r : records) byTime[t.time[static_cast<size_t>(r[0]) - 1]] = r;
  EXPECT_NEAR(byTime[3.0][1], 0.0, 1e-12);
  EXPECT_NEAR(byTime[2.0][1], -1.0, 1e-12);
  EXPECT_NEAR(byTime[1.0][1], -2.0, 1e-12);
  EXPECT_EQ(byTime[4.0][1], host::CMNGLB.sysmis);  // censored: no partial residual
  EXPECT_EQ(byTime[3.0][2], 709.5);
  for (const auto& r : records)
    for (double v : r) EXPECT_TRUE(std::isfinite(v));
}

// A variance that is negative (possible only through rounding) gives NaN under the square
// root; the range check turns it into the missing value instead of writing NaN.
TEST_F(SavedOverflow, NaNNeverReachesTheSaveFile) {
  load("lung", Store::Memory);
  request({cox::kSaveSe, cox::kSaveLml});
  baselineFunctions();
  const cox::CoxBlock& b = cox::CXBLK;
  double* basse = &wa.f64(host::Idx8{b.basse});
  for (int32_t k = 0; k < b.ntime; ++k) basse[k] = -1.0;
  const auto records = save();
  ASSERT_FALSE(records.empty());
  for (const auto& r : records) EXPECT_EQ(r[1], host::CMNGLB.sysmis);
}

}  // namespace
}  // namespace coxbase
