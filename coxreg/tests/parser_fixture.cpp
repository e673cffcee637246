// The COXREG parser test bench.
#include "parser_fixture.h"

#include <ostream>

#include "coxreg/command/cox_block.h"
#include "coxreg/command/model_tables.h"
#include "coxreg/command/parser.h"
#include "host/blocks.h"
#include "host/dict.h"
#include "host/errors.h"
#include "host/listing.h"
#include "host/lists.h"
#include "host/pool.h"
#include "host/session.h"
#include "host/sets.h"

namespace coxtest {

using cox::CXBLK;
namespace tbl = cox::tbl;

std::ostream& operator<<(std::ostream& os, const LoggedMessage& m) {
  return os << "{" << m.number << ", ctx " << m.context << ", sev " << m.severity << ", \""
            << m.token << "\"}";
}



// The order is part of the bench: a TO range such as X1 TO X4 depends on these variables being
// neighbours. The strings cover widths below, at and above eight characters.
std::vector<host::Variable> CoxParserTest::standardVariables() {
  return {numeric("TIME"), numeric("STATUS"), numeric("AGE"),  string8("SEX", 1),
          numeric("GROUP"), numeric("DOSE"),  numeric("X1"),   numeric("X2"),
          numeric("X3"),   numeric("X4"),     string8("LONGSTR", 12), string8("CITY", 8)};
}

// A command left open is ended before anything else is reset. The block is restored to its
// defaults here and not in parse, so a test with several parses starts only the first from a fresh
// block.
void CoxParserTest::SetUp() {
  host::endCommand();
  host::clearMessageLog();
  host::clearInternalNotes();
  host::listing().setTextStream(&listing_);
  CXBLK = cox::CoxBlock{};
  useVariables(standardVariables());
}

void CoxParserTest::TearDown() {
  endParse();
  // The listing outlives the fixture, so it must let go of the stream the fixture owns.
  host::listing().setTextStream(nullptr);
  host::activeFile().reset();
  host::clearMessageLog();
}

void CoxParserTest::useVariables(std::vector<host::Variable> vars) {
  host::activeFile().reset();
  for (auto& v : vars) host::activeFile().dict.add(std::move(v));
  // Set after the loop because it needs the final number of variables.
  host::activeFile().setRowWidth(host::activeFile().dict.size());
}

// Ends the previous parse and clears its messages, so a test may call this repeatedly and see only
// the latest command's messages. The command stays open afterwards, so the tables can be read
// until endParse or the next parse.
void CoxParserTest::parse(const std::string& text, bool norun) {
  endParse();
  host::clearMessageLog();
  const bool saved = host::settings().syntaxCheckOnly;
  // The setting is in force only while beginCommand runs and is restored before the parser starts,
  // so it cannot leak into later commands.
  host::settings().syntaxCheckOnly = norun;
  host::CommandContext ctx;
  ctx.name = "COXREG";
  ctx.file = "test.vk";
  // The command's text reaches a procedure without its terminator.
  std::string body = text;
  // The test for an empty text guards back(), which is undefined on an empty string. One period at
  // most is removed.
  if (!body.empty() && body.back() == '.') body.pop_back();
  ctx.lines.push_back({"COXREG " + body, 1});
  host::beginCommand(std::move(ctx));
  host::settings().syntaxCheckOnly = saved;
  // Set before the parser runs, so TearDown still closes the command if the parser does not
  // finish.
  open_ = true;
  host::SPLINI(wa());
  cox::CxParseCoxreg(wa());
}

// Undoes parse in reverse order. The flag makes a second call do nothing, which matters because
// parse, TearDown and some tests all call it.
void CoxParserTest::endParse() {
  if (!open_) return;
  host::SPLFRA(wa());
  host::endCommand();
  open_ = false;
}

int32_t CoxParserTest::var(const std::string& name) const { return host::DICSCH(name); }

namespace {

// The cast is needed because the accessor is not const; the cell is only read. k counts from 1.
int32_t cell(const host::WorkArea& wa, int32_t block, int32_t k) {
  return const_cast<host::WorkArea&>(wa).i32(host::Idx4{block + k - 1});
}

// An index outside the dictionary gives "?", so a wrong table entry shows up as a failed
// comparison instead of a bad access.
std::string nameOf(int32_t v) {
  return v >= 1 && v <= host::activeFile().dict.size() ? host::activeFile().dict.at(v).name : "?";
}

}  // namespace

// Each table entry points to a run of variable numbers elsewhere in the work area, and the run is
// translated into names. A term of several variables gives several names; without a table the
// result is empty.
std::vector<std::vector<std::string>> CoxParserTest::terms() const {
  std::vector<std::vector<std::string>> out;
  if (CXBLK.trmtab == 0) return out;
  for (int32_t t = 1; t <= CXBLK.ntrm; ++t) {
    const int32_t entry = CXBLK.trmtab + tbl::kTermCells * (t - 1);
    const int32_t run = cell(wa(), entry, tbl::kTermRun), n = cell(wa(), entry, tbl::kTermNvar);
    std::vector<std::string> names;
    for (int32_t k = 1; k <= n; ++k) names.push_back(nameOf(cell(wa(), run, k)));
    out.push_back(names);
  }
  return out;
}

// Unlike terms, this does not test for a missing table, so a nonzero NTRM requires one.
std::vector<int32_t> CoxParserTest::hiddenFlags() const {
  std::vector<int32_t> out;
  for (int32_t t = 1; t <= CXBLK.ntrm; ++t)
    out.push_back(cell(wa(), CXBLK.trmtab + tbl::kTermCells * (t - 1), tbl::kTermHidden));
  return out;
}

// Each block's terms are held as a set, so the members come out in ascending term number, whatever
// order the command used.
std::vector<std::pair<int32_t, std::vector<int32_t>>> CoxParserTest::methods() const {
  std::vector<std::pair<int32_t, std::vector<int32_t>>> out;
  for (int32_t k = 1; k <= CXBLK.nblock; ++k) {
    const int32_t entry = CXBLK.methtab + tbl::kMethodCells * (k - 1);
    const int32_t set = cell(wa(), entry, tbl::kMethodTerms);
    std::vector<int32_t> members;
    for (int32_t t = 1; t <= CXBLK.ntrm; ++t)
      if (host::XSTHAS(set, t)) members.push_back(t);
    out.emplace_back(cell(wa(), entry, tbl::kMethodCode), members);
  }
  return out;
}

std::vector<CoxParserTest::Categorical> CoxParserTest::categorical() const {
  std::vector<Categorical> out;
  for (int32_t k = 1; k <= CXBLK.ncatv; ++k) {
    const int32_t e = CXBLK.cattab + tbl::kCatCells * (k - 1);
    out.push_back({nameOf(cell(wa(), e, tbl::kCatVar)), cell(wa(), e, tbl::kCatContrast),
                   cell(wa(), e, tbl::kCatParam), cell(wa(), e, tbl::kCatNvalues)});
  }
  return out;
}

// Uses the first entry for the named variable and reads its values from consecutive eight-byte
// cells. An empty result means either that the variable is not categorical or that it has no
// stored values.
std::vector<double> CoxParserTest::contrastValues(const std::string& name) const {
  for (int32_t k = 1; k <= CXBLK.ncatv; ++k) {
    const int32_t e = CXBLK.cattab + tbl::kCatCells * (k - 1);
    if (nameOf(cell(wa(), e, tbl::kCatVar)) != name) continue;
    std::vector<double> v;
    const int32_t index = cell(wa(), e, tbl::kCatParam), n = cell(wa(), e, tbl::kCatNvalues);
    for (int32_t j = 0; j < n; ++j)
      v.push_back(const_cast<host::WorkArea&>(wa()).f64(host::Idx8{index + j}));
    return v;
  }
  return {};
}

// Order and duplicates are kept, since tests compare the exact sequence.
std::vector<std::string> CoxParserTest::missingList() const {
  std::vector<std::string> out;
  for (int32_t k = 1; k <= CXBLK.nmiss; ++k) out.push_back(nameOf(cell(wa(), CXBLK.misslist, k)));
  return out;
}

// Range r takes two cells from offset 2(r - 1), so range 2 is in cells 2 and 3. The cells are read
// as numbers, so string status values have to be read another way.
std::vector<std::pair<double, double>> CoxParserTest::statusRanges() const {
  std::vector<std::pair<double, double>> out;
  auto& w = const_cast<host::WorkArea&>(wa());
  for (int32_t r = 1; r <= CXBLK.stnrange; ++r)
    out.emplace_back(w.f64(host::Idx8{CXBLK.strange + 2 * (r - 1)}),
                     w.f64(host::Idx8{CXBLK.strange + 2 * (r - 1) + 1}));
  return out;
}

std::vector<LoggedMessage> CoxParserTest::messages() const {
  std::vector<LoggedMessage> out;
  // Log entries with number zero are left out, so they do not disturb the exact comparisons.
  for (const auto& m : host::messageLog())
    if (m.number != 0) out.push_back({m.number, m.context, m.severity, m.token});
  return out;
}

std::vector<int32_t> CoxParserTest::messageNumbers() const {
  std::vector<int32_t> out;
  for (const auto& m : messages()) out.push_back(m.number);
  return out;
}

// Reads the host's flag and does not infer it from the messages, so a test can check that a
// message left it unset.
bool CoxParserTest::errorFlag() const { return host::CMNGLB.errflag; }

}  // namespace coxtest
