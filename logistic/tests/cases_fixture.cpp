// The logistic case-side test bench.
#include "cases_fixture.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>

#include "csv/csv_reader.h"
#include "reference_csv.h"
#include "test_active_file.h"
#include "host/blocks.h"
#include "host/cases.h"
#include "host/dict.h"
#include "host/errors.h"
#include "host/files.h"
#include "host/listing.h"
#include "host/lists.h"
#include "host/pool.h"
#include "host/session.h"
#include "host/memsort.h"
#include "logistic/command/lr_blocks.h"

namespace lrtest {

using host::Idx4;
using host::Idx8;
using lgr::LROPT;
using lgr::LRMOD;
using lgr::LRSPL;
namespace tbl = lgr::tbl;

// Builds by hand the option, variable and value tables that the case-side routines read, so tests
// can run those routines without parsing a command. A test fills the active file, sets options
// such as selection, and calls define, which lays out the tables and reads the data once to
// collect group sizes and distinct values. openSplitPass then starts a second pass, and nextGroup
// moves to a group before its cases are loaded. Tables live in the shared work area and refer to
// each other by index; entries, groups and variables count from 1.
std::string dataPath(const std::string& name) { return std::string(VELK_TEST_DATA) + "/" + name; }

std::vector<std::vector<std::string>> readReference(const std::string& name) {
  return velktest::readCsvRows(dataPath(name));
}

// Both an empty field and NA become the system-missing value; other text that does not start with
// a number makes stod throw.
double field(const std::string& text) {
  if (text.empty() || text == "NA") return host::kSysmis;
  return std::stod(text);
}

namespace {

// Takes command-level space and returns its index in units of size, so a size of 4 goes with Idx4
// and 8 with Idx8. A count of zero still takes one element, which lets empty lists have a valid
// index.
int32_t take(int32_t count, int32_t size) {
  int32_t index = 0;
  host::SPLGTB(host::theWorkArea(), lgr::kLevelCommand, index, size, std::max(count, 1), size);
  return index;
}

// A label block: size, length, blank-padded text.
int32_t labelBlock(std::string text) {
  // The cast matters because toupper is undefined for a negative char.
  for (char& ch : text) ch = char(std::toupper(static_cast<unsigned char>(ch)));
  // Text is rounded up to whole 4-byte cells after two header cells: 11 characters need 3 + 2 = 5
  // cells. Short labels still get 4.
  const int32_t cells = int32_t(text.size() + 3) / 4 + 2;
  const int32_t block = take(std::max(cells, 4), 4);
  host::WorkArea& wa = host::theWorkArea();
  wa.i32(Idx4{block}) = std::max(cells, 4);
  wa.i32(Idx4{block + 1}) = int32_t(text.size());
  char* chars = wa.bytes(Idx4{block + 2});
  // Blanks go in first so that the bytes after the text are padding; the first two cells are left
  // out because they hold size and length.
  std::memset(chars, ' ', size_t(std::max(cells, 4) - 2) * 4);
  std::memcpy(chars, text.data(), text.size());
  return block;
}

}  // namespace

// Clears global state as well as the listing, so a test may call it again in mid-run to start over
// with another setup.
void LrCasesTest::SetUp() {
  host::endCommand();
  host::activeFile().reset();
  host::clearMessageLog();
  listing_.str("");
  host::listing().setTextStream(&listing_);
  host::listing().clearRecord();
  lgr::LrSetDefaultOptions();
  lgr::LrClearModelState();
  lgr::LrClearSplitState();
}

// Any test on this fixture fails if message 951 or an internal note was logged. Notes are cleared
// after being reported so that they do not fail the next test too.
void LrCasesTest::TearDown() {
  EXPECT_FALSE(messageLogged(951));
  for (const std::string& note : host::internalNotes()) ADD_FAILURE() << "internal note: " << note;
  host::clearInternalNotes();
  host::SPLFRA(wa());
  host::endCommand();
  host::listing().setTextStream(nullptr);
  host::activeFile().reset();
}

void LrCasesTest::makeFile(std::vector<host::Variable> vars,
                           const std::vector<std::vector<host::Cell8>>& rows) {
  for (auto& v : vars)
    for (char& ch : v.name) ch = char(std::toupper(static_cast<unsigned char>(ch)));
  velktest::fillActiveFile(std::move(vars), rows);
}

void LrCasesTest::loadCsv(const std::string& path, const std::vector<std::string>& strings) {
  const velk::CsvResult r = velktest::loadCsvIntoActiveFile(path, strings);
  ASSERT_TRUE(r.ok) << r.error;
}

int32_t LrCasesTest::var(const std::string& name) const {
  // Zero means not found; the expectation records a failure but does not stop the test, so the
  // caller goes on with 0.
  const int32_t v = host::activeFile().dict.find(name);
  EXPECT_NE(v, 0) << "no variable " << name;
  return v;
}

void LrCasesTest::splitBy(const std::string& name) { host::activeFile().splitVars = {var(name)}; }
void LrCasesTest::weightBy(const std::string& name) { host::activeFile().weightVar = var(name); }

// Depends on the current group, so nextGroup must have run: at split 0 the index would fall before
// the array.
int32_t LrCasesTest::valueTables() { return wa().i32(Idx4{LRSPL.valuetables + LRSPL.split - 1}); }

// Returns a reference so that tests can also write a word, as when they install a coding matrix.
int32_t& LrCasesTest::valueWord(int32_t entry, int32_t f) {
  return wa().i32(Idx4{lgr::RecordCell(valueTables(), entry, tbl::kVtCells, f)});
}

int32_t LrCasesTest::entryWord(int32_t entry, int32_t f) {
  return wa().i32(Idx4{lgr::RecordCell(LROPT.vartable, entry, tbl::kVeCells, f)});
}

// The active file must be loaded and LROPT.include set beforehand, since the data are read here.
// Interactions name their factors by 1-based position in entries.
void LrCasesTest::define(const std::string& dependent, const std::vector<Entry>& entries) {
  host::CommandContext ctx;
  ctx.name = "LOGISTIC REGRESSION";
  host::beginCommand(ctx);
  host::SPLINI(wa());
  LROPT.depvar = var(dependent);
  LROPT.dictvars = host::activeFile().dict.size();
  const int32_t nvars = int32_t(entries.size());
  LROPT.nvars = nvars;
  LROPT.vartable = take(nvars * tbl::kVeCells, 4);
  LROPT.catlist = take(LROPT.dictvars, 4);
  LROPT.termlist = take(nvars, 4);
  int32_t numericCount = 0, categoricalCount = 0;
  for (int32_t e = 1; e <= nvars; ++e) {
    const Entry& spec = entries[e - 1];
    auto cell = [&](int32_t f) -> int32_t& {
      return wa().i32(Idx4{lgr::RecordCell(LROPT.vartable, e, tbl::kVeCells, f)});
    };
    cell(tbl::kVeType) = spec.type;
    if (spec.type == lgr::kEntryInteraction) {
      const int32_t list = take(int32_t(spec.factors.size()) + 1, 4);
      wa().i32(Idx4{list}) = int32_t(spec.factors.size());
      std::string label;
      for (size_t k = 0; k < spec.factors.size(); ++k) {
        wa().i32(Idx4{list + 1 + int32_t(k)}) = spec.factors[k];
        // Factors 2 and 4 of lwt, age, race, smoke give "age * smoke", which labelBlock puts in
        // upper case.
        label += (k ? " * " : "") + entries[spec.factors[k] - 1].name;
      }
      cell(tbl::kVeFactorList) = list;
      cell(tbl::kVeFactorSize) = int32_t(spec.factors.size()) + 1;
      cell(tbl::kVeLabel) = labelBlock(label);
    } else {
      cell(tbl::kVeDictvar) = var(spec.name);
      cell(tbl::kVeLabel) = labelBlock(spec.name);
      if (spec.type == lgr::kEntryNumeric) {
        // Numeric and categorical entries are numbered separately, so a categorical entry's
        // ordinal is also its place in catlist.
        cell(tbl::kVeOrdinal) = ++numericCount;
      } else {
        cell(tbl::kVeOrdinal) = ++categoricalCount;
        wa().i32(Idx4{LROPT.catlist + categoricalCount - 1}) = var(spec.name);
        cell(tbl::kVeContrast) = spec.contrast;
        // For polynomial and special contrasts this word is overwritten below with the index of a
        // descriptor.
        cell(tbl::kVeContrastArg) = spec.reference;
        if (spec.contrast == lgr::kCtrPolynomial && !spec.values.empty()) {
          const int32_t n = int32_t(spec.values.size());
          const int32_t d = take(tbl::kPdCells, 4);
          const int32_t v = take(n, 8);
          std::copy(spec.values.begin(), spec.values.end(), &wa().f64(Idx8{v}));
          wa().i32(Idx4{d}) = n;
          wa().i32(Idx4{d + 1}) = v;
          wa().i32(Idx4{d + 2}) = n;
          cell(tbl::kVeContrastArg) = d;
          cell(tbl::kVeContrastArgSize) = tbl::kPdCells;
        } else if (spec.contrast == lgr::kCtrPolynomial) {
          // Without given values the descriptor is still attached, but no values are stored in it.
          const int32_t d = take(tbl::kPdCells, 4);
          cell(tbl::kVeContrastArg) = d;
          cell(tbl::kVeContrastArgSize) = tbl::kPdCells;
        } else if (spec.contrast == lgr::kCtrSpecial) {
          // (k-1) x k rows given by rows; the descriptor holds them by columns.
          const int32_t n = int32_t(spec.values.size());
          // Finds the m with m(m + 1) = n. Six values give m = 2, since 2 * 3 fits and 3 * 4 does
          // not: a 2 x 3 matrix, whose second value moves from offset 1 to offset 2 when stored by
          // columns.
          int32_t m = 1;
          while ((m + 1) * (m + 2) <= n) ++m;
          const int32_t d = take(tbl::kSdCells, 4);
          const int32_t v = take(n, 8);
          for (int32_t i = 0; i < m; ++i)
            for (int32_t j = 0; j <= m; ++j)
              wa().f64(Idx8{v + j * m + i}) = spec.values[size_t(i * (m + 1) + j)];
          wa().i32(Idx4{d}) = m;
          wa().i32(Idx4{d + 1}) = m + 1;
          wa().i32(Idx4{d + 2}) = v;
          wa().i32(Idx4{d + 3}) = n;
          cell(tbl::kVeContrastArg) = d;
          cell(tbl::kVeContrastArgSize) = tbl::kSdCells;
        }
      }
    }
    wa().i32(Idx4{LROPT.termlist + e - 1}) = e;
  }
  LROPT.nterms = nvars;
  LROPT.nnumeric = numericCount;
  LROPT.ncateg = categoricalCount;

  // The first pass.
  host::CMNGLB.newvarmax = 200;
  host::OBINIT(wa());
  host::OBPINI(wa());
  std::vector<int32_t> tables, terms, counts;
  std::vector<std::vector<host::Cell8>> depValues;
  std::vector<std::vector<std::vector<host::Cell8>>> catValues;
  bool newGroup = true;
  auto value = [&](int32_t v) { return wa().cell(Idx8{host::CMNGLB.casepos + v - 1}); };
  // Keeps distinct non-missing values in order of first appearance. Comparing bytes serves strings
  // and numbers alike.
  auto note = [&](std::vector<host::Cell8>& list, int32_t v) {
    const host::Cell8 c = value(v);
    if (host::QAMISS(c, v, LROPT.include, wa())) return;
    for (const auto& x : list)
      if (std::memcmp(&x, &c, 8) == 0) return;
    list.push_back(c);
  };
  for (;;) {
    host::OBSERV(wa());
    if (host::CMNGLB.eofflag) break;
    // A break carries no case to count. The new group is opened only when a case follows, so a
    // break at the end of the data leaves no empty group.
    if (host::CMNGLB.grpbreak) {
      newGroup = true;
      continue;
    }
    if (newGroup) {
      newGroup = false;
      counts.push_back(0);
      depValues.emplace_back();
      catValues.emplace_back(size_t(nvars));
    }
    // Cases are counted and their values noted without regard to selection or to missing values
    // elsewhere, so a value met only in an unselected case is listed too.
    ++counts.back();
    note(depValues.back(), LROPT.depvar);
    for (int32_t e = 1; e <= nvars; ++e)
      if (entries[e - 1].type == lgr::kEntryCategorical)
        note(catValues.back()[size_t(e - 1)], var(entries[e - 1].name));
  }
  // This pass must end before openSplitPass begins the next one.
  host::OBPEND(wa());
  const int32_t ngroups = int32_t(counts.size());
  LRSPL.nsplits = ngroups;
  LRSPL.valuetables = take(ngroups, 4);
  LRSPL.splitterms = take(ngroups, 4);
  LRSPL.splitcounts = take(ngroups, 4);
  // Three words per group: the number of dependent values, the index of the values, and the number
  // again.
  LRSPL.deprecords = take(3 * ngroups, 4);
  LRSPL.depcap = LRSPL.depcount = ngroups;
  LRSPL.depcodes = take(2 * ngroups, 4);
  for (int32_t g = 1; g <= ngroups; ++g) {
    wa().i32(Idx4{LRSPL.splitcounts + g - 1}) = counts[size_t(g - 1)];
    // The list starts with its own length, followed by the entry numbers.
    const int32_t t = take(nvars + 1, 4);
    wa().i32(Idx4{t}) = nvars;
    for (int32_t e = 1; e <= nvars; ++e) wa().i32(Idx4{t + e}) = e;
    wa().i32(Idx4{LRSPL.splitterms + g - 1}) = t;
    const auto& deps = depValues[size_t(g - 1)];
    const int32_t d = take(int32_t(deps.size()), 8);
    std::copy(deps.begin(), deps.end(), &wa().cell(Idx8{d}));
    wa().i32(Idx4{LRSPL.deprecords + 3 * (g - 1)}) = int32_t(deps.size());
    wa().i32(Idx4{LRSPL.deprecords + 3 * (g - 1) + 1}) = d;
    wa().i32(Idx4{LRSPL.deprecords + 3 * (g - 1) + 2}) = int32_t(deps.size());
    const int32_t vt = take(nvars * tbl::kVtCells, 4);
    wa().i32(Idx4{LRSPL.valuetables + g - 1}) = vt;
    for (int32_t e = 1; e <= nvars; ++e) {
      auto cell = [&](int32_t f) -> int32_t& {
        return wa().i32(Idx4{lgr::RecordCell(vt, e, tbl::kVtCells, f)});
      };
      const Entry& spec = entries[e - 1];
      if (spec.type == lgr::kEntryNumeric) {
        cell(tbl::kVtValues) = take(2, 8);
        cell(tbl::kVtNvalues) = cell(tbl::kVtValueCap) = 2;
      } else if (spec.type == lgr::kEntryCategorical) {
        auto values = catValues[size_t(g - 1)][size_t(e - 1)];
        const int32_t n = int32_t(values.size());
        const int32_t list = take(n, 8);
        std::copy(values.begin(), values.end(), &wa().cell(Idx8{list}));
        // Only numbers can be sorted as doubles; string categories stay in order of first
        // appearance.
        if (host::activeFile().dict.at(var(spec.name)).width == 0 && n > 1)
          host::SRTL(&wa().f64(Idx8{list}), n);
        cell(tbl::kVtValues) = list;
        cell(tbl::kVtNvalues) = cell(tbl::kVtValueCap) = n;
        if (n > 0) {
          const int32_t map = take(n, 4);
          // The map starts as the identity, each value being its own category.
          for (int32_t k = 1; k <= n; ++k) wa().i32(Idx4{map + k - 1}) = k;
          cell(tbl::kVtCatMap) = map;
          cell(tbl::kVtCatMapSize) = n;
        }
      } else {
        // Label and factor list are copied for each group, so changing a group's copy leaves the
        // command's entry table alone. The label's first cell holds its size, which tells how much
        // to copy.
        const int32_t label = entryWord(e, tbl::kVeLabel);
        const int32_t size = wa().i32(Idx4{label});
        const int32_t copy = take(size, 4);
        std::copy_n(&wa().i32(Idx4{label}), size, &wa().i32(Idx4{copy}));
        cell(tbl::kVtTermName) = copy;
        const int32_t factors = entryWord(e, tbl::kVeFactorList);
        const int32_t fsize = entryWord(e, tbl::kVeFactorSize);
        const int32_t fcopy = take(fsize, 4);
        std::copy_n(&wa().i32(Idx4{factors}), fsize, &wa().i32(Idx4{fcopy}));
        cell(tbl::kVtFactors) = fcopy;
      }
    }
  }
  LRMOD.finals = take(ngroups, 4);
  LRMOD.finalpos = 1;
}

// Call after define. The scratch file is opened only for external storage, and split starts at 0
// so that the first nextGroup selects group 1.
void LrCasesTest::openSplitPass() {
  LRSPL.onscratch = LROPT.external;
  host::OBPINI(wa());
  if (LRSPL.onscratch) host::WOPEN2(host::CMNGLB.seqfcb);
  LRSPL.split = 0;
}

// May be called at most once per group found by define, because the case count is read from an
// array of that length.
void LrCasesTest::nextGroup() {
  ++LRSPL.split;
  LRSPL.splitcases = wa().i32(Idx4{LRSPL.splitcounts + LRSPL.split - 1});
}

// Tests onscratch rather than the option, so it closes the file only if openSplitPass opened it.
void LrCasesTest::closeSplitPass() {
  host::OBPEND(wa());
  if (LRSPL.onscratch) host::WCLOS2(host::CMNGLB.seqfcb);
}

std::vector<std::string> LrCasesTest::listingLines() const {
  std::vector<std::string> lines;
  std::istringstream in(listing_.str());
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

// The log is emptied in SetUp, so messages of earlier tests do not count.
bool LrCasesTest::messageLogged(int32_t number) const {
  for (const auto& m : host::messageLog())
    if (m.number == number) return true;
  return false;
}

}  // namespace lrtest
