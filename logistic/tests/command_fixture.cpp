// The LOGISTIC REGRESSION command-side test bench.
#include "command_fixture.h"

#include <cstring>

#include "host/blocks.h"
#include "host/dict.h"
#include "host/errors.h"
#include "host/listing.h"
#include "host/lists.h"
#include "host/pool.h"
#include "host/session.h"
#include "logistic/command/lr_blocks.h"
#include "logistic/command/lr_checks.h"
#include "logistic/command/lr_command.h"
#include "logistic/command/lr_parser.h"
#include "logistic/command/lr_terms.h"

namespace lrcmd {

using lgr::LROPT;
namespace tbl = lgr::tbl;

// GoogleTest prints a message through this operator when a comparison fails, in the same brace
// order in which the expected values are written.
std::ostream& operator<<(std::ostream& os, const Msg& m) {
  return os << "{" << m.number << ", " << m.context << ", " << m.severity << "}";
}

std::ostream& operator<<(std::ostream& os, const Entry& e) {
  return os << "{" << e.type << ", " << e.label << ", " << e.contrast << ", " << e.contrastarg
            << "}";
}

// The order fixes the dictionary numbers that the views translate back to names: Y is 1, A is 2,
// and GRP is 11.
std::vector<host::Variable> CommandTest::standardVariables() {
  return {numeric("Y"),  numeric("A"),       numeric("B"),          numeric("C"),
          numeric("X1"), numeric("X2"),      numeric("X3"),         string8("SEX", 1),
          string8("CITY", 8), string8("LONGSTR", 12), numeric("GRP")};
}

// The host's command, message log, listing and active file are global and outlast a test, so each
// test begins by clearing what an earlier one may have left.
void CommandTest::SetUp() {
  host::endCommand();
  host::clearMessageLog();
  host::listing().setTextStream(&listing_);
  useVariables(standardVariables());
}

// finish comes first, while the command's work area contents and the active file are still there.
// The stream must be detached because the listing would otherwise keep a pointer to listing_,
// which is destroyed with the fixture.
void CommandTest::TearDown() {
  finish();
  host::listing().setTextStream(nullptr);
  host::activeFile().reset();
  host::clearMessageLog();
}

// Replaces the whole active file, rows included, so cases have to be appended after this call. The
// row width is set last, once the dictionary has its final size.
void CommandTest::useVariables(std::vector<host::Variable> vars) {
  host::activeFile().reset();
  for (auto& v : vars) host::activeFile().dict.add(std::move(v));
  host::activeFile().setRowWidth(host::activeFile().dict.size());
}

// Leaves the command open on return so that the views can read LROPT and the work area; the next
// run or TearDown closes it. A stage that raises the error flag ends the sequence there, whatever
// stage was asked for.
void CommandTest::run(const std::string& text, Stage stage, bool norun) {
  finish();
  host::clearMessageLog();
  const bool saved = host::settings().syntaxCheckOnly;
  // The setting is changed only around beginCommand and then put back, so a norun command does not
  // affect the ones after it.
  host::settings().syntaxCheckOnly = norun;
  host::CommandContext ctx;
  ctx.name = "LOGISTIC REGRESSION";
  ctx.file = "test.vk";
  // A text that names the command itself is taken as it stands.
  const bool whole = text.rfind("LOGISTIC ", 0) == 0;
  ctx.lines.push_back({whole ? text : "LOGISTIC REGRESSION " + text, 1});
  host::beginCommand(std::move(ctx));
  host::settings().syntaxCheckOnly = saved;
  // Set before parsing, so that finish also cleans up after a command that stops early with
  // errors.
  open_ = true;
  host::SPLINI(wa());
  lgr::LrSetDefaultOptions();
  lgr::LrClearSplitState();
  lgr::LrClearModelState();
  lgr::LrParseCommand(wa());
  if (stage == Stage::Parse || host::CMNGLB.errflag) return;
  lgr::LrCheckCommand(wa());
  if (stage == Stage::Check || host::CMNGLB.errflag) return;
  lgr::LrBuildModelTerms(wa());
}

// Unlike run, this closes the command itself and leaves open_ false, so a later finish does
// nothing. Tests look at messages() and listingText() afterwards, not at the views of parsed
// blocks. The command name is put in front of every text.
void CommandTest::runCommand(const std::string& text, bool norun) {
  finish();
  host::clearMessageLog();
  const bool saved = host::settings().syntaxCheckOnly;
  host::settings().syntaxCheckOnly = norun;
  host::CommandContext ctx;
  ctx.name = "LOGISTIC REGRESSION";
  ctx.file = "test.vk";
  ctx.lines.push_back({"LOGISTIC REGRESSION " + text, 1});
  host::beginCommand(std::move(ctx));
  host::settings().syntaxCheckOnly = saved;
  lgr::LrRunCommand(wa());
  host::endCommand();
}

// May be called at any time, since open_ makes a repeated call harmless. The special matrices are
// released before SPLFRA and endCommand take down what the command was using.
void CommandTest::finish() {
  if (!open_) return;
  lgr::LrReleaseSpecialMatrices(wa());
  host::SPLFRA(wa());
  host::endCommand();
  open_ = false;
}

// Log entries with number 0 are left out, so an empty result means no numbered message, not an
// empty log.
std::vector<Msg> CommandTest::messages() const {
  std::vector<Msg> out;
  for (const auto& m : host::messageLog())
    if (m.number != 0) out.push_back({m.number, m.context, m.severity});
  return out;
}

std::vector<int32_t> CommandTest::numbers() const {
  std::vector<int32_t> out;
  for (const auto& m : messages()) out.push_back(m.number);
  return out;
}

bool CommandTest::errorFlag() const { return host::CMNGLB.errflag; }

// A number outside the dictionary, 0 included, gives "?", so a bad cell shows up as a mismatch in
// the test instead of a failed lookup.
std::string CommandTest::nameOf(int32_t v) const {
  return v >= 1 && v <= host::activeFile().dict.size() ? host::activeFile().dict.at(v).name : "?";
}

namespace {

// Both index and field count from 1, hence the - 1: field 3 of a record at cell 100 is cell 102.
int32_t cellOf(int32_t index, int32_t field) {
  return host::theWorkArea().i32(host::Idx4{index + field - 1});
}

// LSTRES puts the list back at its start and LSTNXT is read until it gives 0, so a stored 0 would
// end the walk early. List number 0 stands for no list.
std::vector<int32_t> values(int32_t list) {
  std::vector<int32_t> out;
  if (list == 0) return out;
  host::LSTRES(list);
  while (const int32_t v = host::LSTNXT(list)) out.push_back(v);
  return out;
}

}  // namespace

// A term's record holds its variable count and then the variable numbers: with the standard
// variables, the cells 2, 2, 3 read as "A*B".
std::vector<std::pair<int32_t, std::vector<std::string>>> CommandTest::parsedBlocks() const {
  std::vector<std::pair<int32_t, std::vector<std::string>>> out;
  for (const int32_t block : values(LROPT.blocks)) {
    std::vector<std::string> terms;
    for (const int32_t term : values(cellOf(block, tbl::kBlkList))) {
      std::string t;
      for (int32_t k = 1; k <= cellOf(term, 1); ++k)
        t += (k > 1 ? "*" : "") + nameOf(cellOf(term, k + 1));
      terms.push_back(t);
    }
    // Checks the block's stored count against the list actually walked; a mismatch fails the test,
    // but the blocks are still returned.
    EXPECT_EQ(static_cast<int32_t>(terms.size()), cellOf(block, tbl::kBlkCount));
    out.emplace_back(cellOf(block, tbl::kBlkMethod), terms);
  }
  return out;
}

std::vector<std::string> CommandTest::categorical() const {
  std::vector<std::string> out;
  for (int32_t k = 1; k <= LROPT.ncateg; ++k) out.push_back(nameOf(cellOf(LROPT.catlist, k)));
  return out;
}

std::vector<Entry> CommandTest::entries() const {
  std::vector<Entry> out;
  for (int32_t k = 1; k <= LROPT.nvars; ++k) {
    const int32_t e = lgr::RecordCell(LROPT.vartable, k, tbl::kVeCells, 1);
    const int32_t label = cellOf(e, tbl::kVeLabel);
    // The label text is stored as bytes inside the label record, and its length cell decides how
    // much is taken, so no blanks need trimming.
    const std::string text(wa().bytes(host::Idx4{label + tbl::kLbText - 1}),
                           static_cast<size_t>(cellOf(label, tbl::kLbLength)));
    out.push_back({cellOf(e, tbl::kVeType), text, cellOf(e, tbl::kVeContrast),
                   cellOf(e, tbl::kVeContrastArg)});
  }
  return out;
}

// Here the term numbers sit in consecutive cells of the block record from kMbTerms on, unlike the
// parsed blocks, whose terms hang on a list.
std::vector<std::pair<int32_t, std::vector<int32_t>>> CommandTest::expandedBlocks() const {
  std::vector<std::pair<int32_t, std::vector<int32_t>>> out;
  for (const int32_t xb : values(LROPT.xblocks)) {
    std::vector<int32_t> terms;
    for (int32_t j = 0; j < cellOf(xb, tbl::kMbCount); ++j) terms.push_back(cellOf(xb, tbl::kMbTerms + j));
    out.emplace_back(cellOf(xb, tbl::kMbMethod), terms);
  }
  return out;
}

std::vector<int32_t> CommandTest::termList() const {
  std::vector<int32_t> out;
  for (int32_t k = 1; k <= LROPT.nterms; ++k) out.push_back(cellOf(LROPT.termlist, k));
  return out;
}

// The contrast table has one record per dictionary variable, found by the variable's number. The
// name must exist in the dictionary, as the result of the lookup is used unchecked.
std::vector<int32_t> CommandTest::contrastSpec(const std::string& var) const {
  const int32_t spec = lgr::RecordCell(LROPT.contrasts, host::DICSCH(var), tbl::kCsCells, 1);
  return {cellOf(spec, tbl::kCsCode), cellOf(spec, tbl::kCsArg), cellOf(spec, tbl::kCsCount)};
}

// Treats the spec's argument as the 8-byte index of the first value and its count as how many
// follow; a count of 0 gives an empty result without reading the argument.
std::vector<double> CommandTest::contrastValues(const std::string& var) const {
  const std::vector<int32_t> spec = contrastSpec(var);
  std::vector<double> out;
  for (int32_t j = 0; j < spec[2]; ++j) out.push_back(wa().f64(host::Idx8{spec[1] + j}));
  return out;
}

std::vector<int32_t> CommandTest::caseList() const {
  std::vector<int32_t> out;
  for (int32_t k = 1; k <= LROPT.ncase; ++k) out.push_back(cellOf(LROPT.caselist, k));
  return out;
}

// Items come in savelist order. The name field is eight bytes padded with blanks, which are
// trimmed; an all-blank name becomes "".
std::vector<std::tuple<int32_t, int32_t, std::string>> CommandTest::saveItems() const {
  std::vector<std::tuple<int32_t, int32_t, std::string>> out;
  auto item = [&](int32_t record) {
    std::string name(wa().bytes(host::Idx4{record + tbl::kSiName - 1}), 8);
    name.erase(name.find_last_not_of(' ') + 1);
    out.emplace_back(cellOf(record, tbl::kSiCode), cellOf(record, tbl::kSiNaming), name);
  };
  for (int32_t k = 1; k <= LROPT.nsave; ++k) item(cellOf(LROPT.savelist, k));
  // The savedfbeta record is kept apart from savelist, so it comes last here wherever it stood in
  // the command.
  if (LROPT.savedfbeta != 0) item(LROPT.savedfbeta);
  return out;
}

}  // namespace lrcmd
