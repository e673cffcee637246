// SAVE (requests for new case variables) and PATTERN (covariate patterns): two small state
// machines over the subcommand's tokens.
#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "coxreg/command/block_records.h"
#include "coxreg/command/cox_block.h"
#include "coxreg/command/handlers.h"
#include "coxreg/command/model_tables.h"
#include "coxreg/command/parse_support.h"
#include "coxreg/shared/term_blocks.h"
#include "host/activefile.h"
#include "host/blocks.h"
#include "host/dict.h"
#include "host/errors.h"
#include "host/pool.h"
#include "host/tokens.h"

namespace cox {

namespace {

// ---- SAVE ----

enum SaveKind { kSaveName = 1, kSaveOpen = 2, kSaveClose = 3, kSaveEnd = 4, kSaveOther = 5 };

// The order matters only for the last two tests: parentheses are symbols, which atWord rejects, so
// a reserved word counts as a name here and is refused later by the keyword match or the root
// check.
SaveKind classifySave() {
  if (atSlashOrEnd()) return kSaveEnd;
  if (atCode(host::kCodeLParen)) return kSaveOpen;
  if (atCode(host::kCodeRParen)) return kSaveClose;
  if (atWord()) return kSaveName;
  return kSaveOther;
}

std::string_view rootOf(int32_t k) {
  return std::string_view(CXBLK.saveroot[k - 1], kSaveRootLength);
}

// Roots are fixed-length, blank-padded fields without a terminator. Filling with blanks first lets
// rootOf return the full field and compare equal to a name padded the same way.
void setRoot(int32_t k, std::string_view text) {
  std::memset(CXBLK.saveroot[k - 1], ' ', kSaveRootLength);
  std::memcpy(CXBLK.saveroot[k - 1], text.data(),
              std::min(text.size(), static_cast<size_t>(kSaveRootLength)));
}

// Reads SAVE as a state machine: 1 expects a keyword, 2 follows a keyword and also accepts "(", 3
// expects the root name, 4 expects ")", and 5 means a fault was reported. "SURVIVAL (S1) SE" goes
// 1, 2, 3, 4, 1, 2. Requests are entered in CXBLK as they are read, so those before a fault stay
// there.
class SaveReader {
 public:
  void run(host::WorkArea& wa, int32_t& stream) {
    int32_t state = 1;
    while (true) {
      const SaveKind kind = classifySave();
      // The end token is also passed through step before the loop stops, so an unclosed "(" is
      // reported. Once in state 5 the remaining tokens are only passed over, which limits a faulty
      // subcommand to one message from the state machine.
      if (state != 5) state = step(state, kind);
      if (kind == kSaveEnd) break;
      host::SSNXT1(wa, stream);
    }
  }

 private:
  int32_t step(int32_t state, SaveKind kind) {
    switch (state) {
      case 1:
        if (kind == kSaveName) return keyword();
        if (kind == kSaveEnd) return state;
        // The syntax messages follow the state: 18896 to 18899 for states 1 to 4. Renumbering the
        // states would change which message appears.
        return fail(18895 + state);
      case 2:
        if (kind == kSaveName) return keyword();
        if (kind == kSaveOpen) return 3;
        if (kind == kSaveEnd) return state;
        return fail(18895 + state);
      case 3:
        if (kind == kSaveName) return root();
        return fail(18895 + state);
      case 4:
        if (kind == kSaveClose) return 1;
        return fail(18895 + state);
      default:
        return state;
    }
  }

  int32_t fail(int32_t message) {
    reportAtToken(message);
    return 5;
  }

  // Adds a request for the keyword, with a default root that root() may replace if a parenthesized
  // name follows. The type is the keyword's position in the table, so the stems must keep the
  // order of the kSave type constants. A keyword already requested is refused.
  int32_t keyword() {
    static const std::string table = stemTable(
        {"SURVIVAL", "SE", "HAZARD", "RESIDUAL", "LML", "PRESID", "XBETA", "DFBETA"});
    const int32_t type = matchKeyword(table);
    if (type == 0) return fail(18891);
    const auto* types = CXBLK.savetype;
    auto has = [&](int32_t t) { return std::find(types, types + CXBLK.nsave, t) != types + CXBLK.nsave; };
    if (has(type)) return fail(18892);
    dropped_ = (type == kSaveHazard && has(kSaveResidual)) ||
               (type == kSaveResidual && has(kSaveHazard));
    if (dropped_) {
      // HAZARD and RESIDUAL exclude each other: the later one is dropped, and so is a root
      // name that follows it (it must not rename the variables of another request).
      reportAtToken(18931, 1);
      // State 2 is returned even though nothing was added, so that an optional "(name)" is still
      // parsed; dropped_ makes root() ignore the name.
      return 2;
    }
    if (CXBLK.nsave >= kMaxSaveRequests) return fail(18892);  // every type is taken
    const int32_t k = ++CXBLK.nsave;
    CXBLK.savetype[k - 1] = type;
    // The default root is the first three characters of the keyword as written, except that PRE is
    // shortened to PR. The flag set below marks the root as a default rather than one given by the
    // user.
    std::string root(host::tokenText().substr(0, 3));
    if (root == "PRE") root = "PR";
    setRoot(k, root);
    CXBLK.saveflag[k - 1] = true;
    if (type == kSaveSe) CXBLK.wantse = true;
    CXBLK.wantsurv = true;
    // This keeps an upper bound on new variables: PRESID and DFBETA reserve 500 each, the others
    // one. SURVIVAL with DFBETA comes to 501.
    host::CMNGLB.newvarmax += (type == kSavePresid || type == kSaveDfbeta) ? 500 : 1;
    return 2;
  }

  // Applies to the latest request, the one keyword() has just added, which is why nsave serves as
  // its number.
  int32_t root() {
    if (dropped_) return 4;
    const std::string_view name = host::tokenText();
    if (host::DIVART(static_cast<int32_t>(name.size()), name) != 0) return fail(18893);
    const int32_t k = CXBLK.nsave;
    const int32_t type = CXBLK.savetype[k - 1];
    std::string padded(name.substr(0, kSaveRootLength));
    padded.resize(kSaveRootLength, ' ');
    // For single-variable requests the name must differ from the roots the user gave earlier
    // requests and from existing variables. Default roots are left out of the comparison. PRESID
    // and DFBETA skip both tests.
    if (type != kSavePresid && type != kSaveDfbeta) {
      for (int32_t j = 1; j < k; ++j)
        if (!CXBLK.saveflag[j - 1] && rootOf(j) == padded) return fail(18894);
      if (lookupVariable(name) != 0) return fail(18895);
    }
    setRoot(k, padded);
    CXBLK.saveflag[k - 1] = false;
    return 4;
  }

  bool dropped_ = false;
};

// ---- PATTERN ----

enum PatKind { kPatName = 1, kPatValue = 2, kPatBy = 3, kPatEnd = 4, kPatParen = 5, kPatOther = 6 };

// BY has to be tested before atWord, which accepts reserved words too; otherwise BY would be
// looked up as a variable.
PatKind classifyPattern() {
  if (atSlashOrEnd()) return kPatEnd;
  if (atCode(host::kCodeLParen) || atCode(host::kCodeRParen)) return kPatParen;
  if (atCode(host::kCodeBY)) return kPatBy;
  if (atWord()) return kPatName;
  if (atNumber() || atString()) return kPatValue;
  return kPatOther;
}

// Pass 1: checks the syntax and counts the variable and value pairs.
struct PatternCheck {
  int32_t pairs = 0;
  int32_t byVariable = 0;
  bool empty = true;
  bool error = false;

  // States are 1 at the start, 2 after a variable, 3 after a value and 4 after BY. Branches that
  // test state != 2 come first, so the later ones for the same kind of token are reached only
  // after a variable. Parentheses change no state and are skipped. Reading goes on after a fault,
  // so several faults can be reported in one pass.
  void run(host::WorkArea& wa, int32_t& stream) {
    int32_t state = 1;
    bool bySeen = false;
    bool stringExpected = false;
    auto fail = [&](int32_t message) {
      reportAtToken(message);
      error = true;
    };
    while (true) {
      const PatKind kind = classifyPattern();
      if (kind != kPatEnd) empty = false;
      if (kind == kPatOther) {
        fail(18875);
      } else if (kind == kPatName && state != 2) {  // V
        const int32_t v = lookupVariable(host::tokenText());
        if (v == 0) {
          fail(18876);
        } else {
          // Remembered for the value that follows, which must be a string for a string variable
          // and a number for a numeric one.
          stringExpected = variableWidth(v) != 0;
          if (bySeen) byVariable = v;
          if (variableWidth(v) > 8) fail(18877);
        }
        state = 2;
      } else if (kind == kPatValue && state != 2) {  // X
        fail(18878);
        state = 3;
      } else if (kind == kPatBy && state != 2) {  // B
        if (bySeen) fail(18879);
        bySeen = true;
        state = 4;
      } else if (kind == kPatName) {  // N
        fail(bySeen ? 18884 : 18880);
      } else if (kind == kPatValue) {  // W
        if (bySeen) {
          fail(18884);
        } else if (atString() != stringExpected) {
          fail(18881);
        } else {
          pairs += 1;
        }
        state = 3;
      } else if (kind == kPatBy) {  // Y: read on as after BY, so one fault gives one message
        fail(bySeen ? 18879 : 18882);
        bySeen = true;
        state = 4;
      } else if (kind == kPatEnd) {
        // A pattern may not stop on a variable that still lacks its value, but after BY the
        // variable stands alone, so ending there is correct.
        if (state == 2 && !bySeen) fail(18883);
        if (state == 4) fail(18885);
      }
      if (kind == kPatEnd) break;
      host::SSNXT1(wa, stream);
    }
  }
};

}  // namespace

void CxParseSave(host::WorkArea& wa, int32_t& stream) {
  host::CMNGLB.newvarmax = 0;
  if (atSlashOrEnd()) reportAtToken(18900, 2);
  SaveReader().run(wa, stream);
}

// Works in two passes because the block size depends on the number of pairs, which is known only
// after the whole subcommand has been read. Syntax faults are reported but leave error at 0; a
// nonzero error means memory ran out, and the parser then ends the command.
void CxParsePattern(host::WorkArea& wa, int32_t& stream, int32_t& ptllst, int32_t& patx,
                    int32_t& error) {
  constexpr int32_t kLevel = 2;
  error = 0;
  const int32_t first = host::CMNSYM.tokpos;
  PatternCheck check;
  check.run(wa, stream);
  if (check.error || check.empty) return;

  const int32_t n = check.pairs;
  int32_t element = 0;
  // The three fixed cells are followed by one per pair. With numeric AGE and string SEX, AGE 50
  // SEX 'M' BY GRP has two pairs: 5 cells, with AGE and SEX in cells 4 and 5 and GRP in cell 2.
  velkreg::NewListedBlock(wa, kLevel, n + 3, ptllst, element, error);
  if (error != 0) return;
  patx += 1;
  blockCell(wa, element, tbl::kPatCount) = n;
  blockCell(wa, element, tbl::kPatBy) = check.byVariable;
  // A pattern with only a BY variable still counts as an element, but has no values to store and
  // needs no second pass.
  if (n == 0) return;
  int32_t values = 0;
  host::SPLGTB(wa, kLevel, values, 8, n, 8);
  if (values == 0) {
    error = 1;
    return;
  }
  blockCell(wa, element, tbl::kPatValues) = values;

  // Pass 2: the pairs in the order written; pass 1 has checked their form.
  host::SSETPT(wa, stream, first - 1);
  host::SSNXT1(wa, stream);
  int32_t variable = 0, stored = 0;
  // Stopping at BY keeps its variable, already stored from pass 1, out of the pairs. The bound on
  // `stored` keeps writes inside the n value cells and n variable cells.
  while (!atSlashOrEnd() && !atCode(host::kCodeBY) && stored < n) {
    if (atWord()) {
      variable = lookupVariable(host::tokenText());
    } else if (atNumber() || atString()) {
      // Value and variable share the same offset, so the k-th value cell belongs to the k-th
      // variable cell. A string is cut to the 8 characters a cell holds.
      host::Cell8& cell = wa.cell(host::Idx8{values + stored});
      if (atNumber()) cell.d = host::CMNSYM.tokval;
      else host::setStringCell(cell, host::tokenText().substr(0, 8));
      blockCell(wa, element, tbl::kPatFirstVar + stored) = variable;
      stored += 1;
    }
    host::SSNXT1(wa, stream);
  }
  // Pass 2 may have stopped at BY or after the last pair, so the rest is passed over without a
  // message to leave the parser at the slash or end.
  SkipToSubcommandEnd(wa, stream, false);
}

}  // namespace cox
