// The estimation test bench: a split group built by hand from a reference design file.
#include "estimation_fixture.h"

#include <fstream>

#include "host/blocks.h"
#include "host/errors.h"
#include "host/kernels.h"
#include "host/listing.h"
#include "host/pool.h"
#include "host/session.h"
#include "logistic/command/lr_blocks.h"
#include "logistic/estimation/lr_models.h"

namespace lrtest {

namespace {
// Builds by hand the state that model estimation expects, from CSV reference files, and replays
// the cases to it as rows. SetUp resets the global blocks and installs rows_ as the row source;
// loadGroup then fills the option, split and model blocks and the case list, and only after that
// can modelWith create models. During a pass, rewind fetches a model's column layout and next maps
// each case's full design onto it. TearDown releases the models and detaches the fixture's own
// objects.
std::vector<std::string> splitCsv(const std::string& line) {
  std::vector<std::string> out;
  std::stringstream ss(line);
  std::string f;
  while (std::getline(ss, f, ',')) out.push_back(f);
  return out;
}
std::string path(const std::string& name) {
  return std::string(VELK_TEST_DATA) + "/logistic/" + name;
}
// A zeroed level 2 block of n 32-bit cells.
int32_t cells(int32_t n) {
  int32_t index = 0;
  host::SPLGTB(host::theWorkArea(), lgr::kLevelCommand, index, 4, std::max(n, 1), 4);
  return index;
}
int32_t doubles(int32_t n) {
  // The result counts 8-byte units and is read through Idx8, unlike the Idx4 handles of cells.
  int32_t index = 0;
  host::SPLGTB(host::theWorkArea(), lgr::kLevelCommand, index, 8, std::max(n, 1), 8);
  return index;
}
int32_t labelBlock(const std::string& text) {
  // Two leading cells hold the block's size in cells and the text length; the text follows,
  // rounded up to whole cells and padded with blanks. SMOKE has 5 characters, so it takes 2 text
  // cells and n is 4.
  const int32_t n = 2 + (static_cast<int32_t>(text.size()) + 3) / 4;
  const int32_t b = cells(n);
  host::WorkArea& wa = host::theWorkArea();
  wa.i32(host::Idx4{b}) = n;
  wa.i32(host::Idx4{b + 1}) = static_cast<int32_t>(text.size());
  char* t = wa.bytes(host::Idx4{b + 2});
  std::fill(t, t + 4 * (n - 2), ' ');
  std::copy(text.begin(), text.end(), t);
  return b;
}
}  // namespace

std::map<std::string, double> readKeys(const std::string& name) {
  std::ifstream in(path(name));
  std::map<std::string, double> keys;
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line)) {
    const auto f = splitCsv(line);
    // Lines without exactly two fields are skipped, and a repeated key keeps its last value.
    if (f.size() == 2) keys[f[0]] = std::stod(f[1]);
  }
  return keys;
}

// Caches the model's terms, their first columns in the model row and their column counts, so next
// can fill rows without asking again. The model must be in use, as its record is read here.
void RowsFromTable::rewind(host::WorkArea& wa, int32_t mode, int32_t model, int32_t which) {
  pos_ = 0;
  which_ = which;
  int32_t count = 0, list = 0, first = 0;
  lgr::LrModelTermList(model, mode, count, list, first, wa);
  const lgr::LrModelRecord* rec = lgr::LrModelInUse(wa, model);
  terms_.assign(count, 0);
  first_.assign(count, 0);
  dfs_.assign(count, 0);
  for (int32_t i = 0; i < count; ++i) {
    terms_[i] = wa.i32(host::Idx4{list + i});
    first_[i] = wa.i32(host::Idx4{first + i});
    dfs_[i] = wa.i32(host::Idx4{rec->dfs + i});
  }
}

bool RowsFromTable::next(host::WorkArea&, double* row, int32_t ncol, lgr::LrRowCase& c,
                         int32_t&) {
  while (pos_ < cases.size()) {
    const DesignCase& d = cases[pos_++];
    // Selector 1 takes every case, 2 only those with code 1, and another value none.
    const bool take = which_ == 1 || (which_ == 2 && d.code == 1);
    if (!take) continue;
    std::fill(row, row + ncol, host::CMNGLB.sysmis);
    if (constant && ncol > 0) row[0] = 1.0;
    // Column numbers count from 1 on both sides. A term that starts at full column 4 but at model
    // column 3 is copied from x[3] to row[2]; columns that no term fills keep the system-missing
    // value.
    for (size_t i = 0; i < terms_.size(); ++i)
      for (int32_t j = 0; j < dfs_[i]; ++j)
        row[first_[i] - 1 + j] = d.x[fullFirst[terms_[i] - 1] - 1 + j];
    c.y = d.y;
    c.weight = d.w;
    c.selected = d.code == 1;
    c.sign = d.code > 0 ? 1 : -1;
    // The size of the code tells what is missing and its sign is passed on separately: -4 gives
    // sign -1, not selected, and both missing flags.
    const int32_t mag = std::abs(d.code);
    c.depmissing = mag == 2 || mag == 4;
    c.valuemissing = mag == 3 || mag == 4;
    return true;
  }
  return false;
}

host::WorkArea& LrEstimationTest::wa() { return host::theWorkArea(); }

void LrEstimationTest::SetUp() {
  host::endCommand();
  host::clearMessageLog();
  host::listing().setTextStream(&listing_);
  host::listing().clearRecord();
  lgr::LrSetDefaultOptions();
  lgr::LrClearModelState();
  lgr::LrClearSplitState();
  lgr::LrInstallRowSource(&rows_);
}

void LrEstimationTest::TearDown() {
  lgr::LrFreeAllModels(wa());
  lgr::LrClearModelHistory(wa());
  lgr::LrInstallRowSource(nullptr);
  // Notes are read after the models are freed, so one raised while freeing also fails the test.
  for (const std::string& note : host::internalNotes()) ADD_FAILURE() << "internal note: " << note;
  host::clearInternalNotes();
  host::SPLFRA(wa());
  host::endCommand();
  host::listing().setTextStream(nullptr);
}

void LrEstimationTest::loadGroup(const std::string& name, const std::vector<TermSpec>& terms,
                                 bool constant, double startLL) {
  host::WorkArea& w = wa();
  lgr::LROPT.constant = constant;
  rows_.constant = constant;
  const int32_t nt = static_cast<int32_t>(terms.size());
  // Variable table, value tables and the full design's layout.
  lgr::LROPT.nvars = nt;
  lgr::LROPT.vartable = cells(nt * lgr::tbl::kVeCells);
  const int32_t vt = cells(nt * lgr::tbl::kVtCells);
  // Terms take consecutive columns after the constant, if there is one. Without it, terms of 1 and
  // 5 columns start at 1 and 2, col ends at 7 and ncol is 6.
  int32_t col = constant ? 2 : 1;
  rows_.fullFirst.clear();
  for (int32_t t = 1; t <= nt; ++t) {
    const TermSpec& s = terms[t - 1];
    auto ve = [&](int32_t f) -> int32_t& {
      return w.i32(host::Idx4{lgr::RecordCell(lgr::LROPT.vartable, t, lgr::tbl::kVeCells, f)});
    };
    auto vv = [&](int32_t f) -> int32_t& {
      return w.i32(host::Idx4{lgr::RecordCell(vt, t, lgr::tbl::kVtCells, f)});
    };
    ve(lgr::tbl::kVeType) = s.type;
    ve(lgr::tbl::kVeLabel) = labelBlock(s.name);
    vv(lgr::tbl::kVtNcols) = s.ncols;
    vv(lgr::tbl::kVtFirstCol) = col;
    const int32_t list = cells(s.ncols);
    for (int32_t j = 0; j < s.ncols; ++j) w.i32(host::Idx4{list + j}) = j + 1;
    vv(lgr::tbl::kVtColList) = list;
    // A categorical variable has one category more than it has columns, so RACE with 2 columns has
    // 3.
    if (s.type == lgr::kEntryCategorical) vv(lgr::tbl::kVtNcats) = s.ncols + 1;
    if (s.type == lgr::kEntryInteraction) {
      vv(lgr::tbl::kVtTermName) = labelBlock(s.name);
      // The factor list starts with its count: factors 1 and 2 are stored as 2, 1, 2.
      const int32_t factors = cells(static_cast<int32_t>(s.factors.size()) + 1);
      w.i32(host::Idx4{factors}) = static_cast<int32_t>(s.factors.size());
      for (size_t f = 0; f < s.factors.size(); ++f)
        w.i32(host::Idx4{factors + 1 + static_cast<int32_t>(f)}) = s.factors[f];
      vv(lgr::tbl::kVtFactors) = factors;
    }
    rows_.fullFirst.push_back(col);
    col += s.ncols;
  }
  const int32_t ncol = col - 1;
  lgr::LRSPL.split = 1;
  lgr::LRSPL.nsplits = 1;
  lgr::LRSPL.valuetables = cells(1);
  w.i32(host::Idx4{lgr::LRSPL.valuetables}) = vt;
  const int32_t tl = cells(nt + 1);
  w.i32(host::Idx4{tl}) = nt;
  for (int32_t t = 1; t <= nt; ++t) w.i32(host::Idx4{tl + t}) = t;
  lgr::LRSPL.splitterms = cells(1);
  w.i32(host::Idx4{lgr::LRSPL.splitterms}) = tl;
  lgr::LRMOD.finals = cells(1);
  // The dependent's two values 0 and 1, coded 0 and 1, with their group labels.
  lgr::LRSPL.deprecords = cells(lgr::tbl::kDrCells);
  const int32_t values = doubles(2);
  w.f64(host::Idx8{values + 1}) = 1.0;
  w.i32(host::Idx4{lgr::LRSPL.deprecords + lgr::tbl::kDrCount - 1}) = 2;
  w.i32(host::Idx4{lgr::LRSPL.deprecords + lgr::tbl::kDrValues - 1}) = values;
  w.i32(host::Idx4{lgr::LRSPL.deprecords + lgr::tbl::kDrCap - 1}) = 2;
  lgr::LRSPL.depcodes = cells(lgr::tbl::kDcCells);
  w.i32(host::Idx4{lgr::LRSPL.depcodes}) = 1;
  w.i32(host::Idx4{lgr::LRSPL.depcodes + 1}) = 2;
  for (int32_t g = 0; g < 2; ++g) {
    // The label handle points past the size and length cells, straight at the text.
    lgr::LRSPL.grouplabels[g] = labelBlock(g == 0 ? "0" : "1") + 2;
    lgr::LRSPL.grouplabellen[g] = 1;
  }
  // The cases.
  std::ifstream in(path("fit_" + name + "_data.csv"));
  std::string line;
  std::getline(in, line);
  rows_.cases.clear();
  while (std::getline(in, line)) {
    const auto f = splitCsv(line);
    DesignCase d{std::stod(f[0]), std::stod(f[1]), std::stoi(f[2]), {}};
    // The constant goes first so that x lines up with the full design's column numbers in
    // fullFirst.
    if (constant) d.x.push_back(1.0);
    for (size_t k = 3; k < f.size(); ++k) d.x.push_back(std::stod(f[k]));
    rows_.cases.push_back(d);
  }
  // What the preparation leaves: counts, weights, cross products, the start model.
  for (int32_t k = 0; k < 4; ++k) {
    // The first area is a packed triangle, the second a full square and the others vectors: 10
    // columns need 55, 100, 10 and 10 doubles.
    const int32_t n = k == 0 ? ncol * (ncol + 1) / 2 : k == 1 ? ncol * ncol : ncol;
    lgr::LRSPL.xwork[k].handle = doubles(n);
    lgr::LRSPL.xwork[k].size = n;
  }
  double total = 0;
  int32_t usable = 0;
  auto D = [&](int32_t k) { return &w.f64(host::Idx8{lgr::LRSPL.xwork[k].handle}); };
  for (const DesignCase& d : rows_.cases) {
    if (d.code != 1) continue;
    host::YNRACC(D(2), D(3), D(0), total, D(1), d.x.data(), ncol, d.w);
    // Added after the call, so that YNRACC is given the weight of the earlier cases, 0 for the
    // first.
    total += d.w;
    ++usable;
  }
  lgr::LRSPL.estcases = usable;
  lgr::LRSPL.estvars = nt;
  // This is the sum of weights, whereas estcases above counts cases regardless of weight.
  lgr::LRMOD.startstat = total;
  lgr::LRMOD.refloglik = startLL;
  lgr::LRMOD.refnparm = constant ? 1 : 0;
}

// Returns one model that holds terms, with cands as candidates if given; it is not fitted here.
// Each model is freed only once its successor has been built from it, and start goes last. The
// caller's lists are copied because the routines take a non-const pointer. EXPECT is used since
// ASSERT cannot return from a function with a result.
int32_t LrEstimationTest::modelWith(const std::vector<int32_t>& terms,
                                    const std::vector<int32_t>& cands) {
  int32_t status = 0;
  const int32_t start = lgr::LrInitialModel(wa(), status);
  EXPECT_EQ(status, 0);
  std::vector<int32_t> set(terms);
  int32_t n = static_cast<int32_t>(set.size());
  const int32_t block = lgr::LrBlockStartModel(wa(), start, set.data(), n, status);
  EXPECT_EQ(status, 0);
  int32_t m = lgr::LrEnterCandidates(wa(), block, set.data(), n, status);
  EXPECT_EQ(status, 0);
  lgr::LrFreeModel(block, wa());
  if (!cands.empty()) {
    std::vector<int32_t> cset(cands);
    const int32_t next = lgr::LrBlockStartModel(wa(), m, cset.data(),
                                                static_cast<int32_t>(cset.size()), status);
    EXPECT_EQ(status, 0);
    lgr::LrCheckCandidateRedundancy(wa(), next, false, status);
    EXPECT_EQ(status, 0);
    lgr::LrFreeModel(m, wa());
    m = next;
  }
  lgr::LrFreeModel(start, wa());
  return m;
}

}  // namespace lrtest
