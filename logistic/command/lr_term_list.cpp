// The term-list reader: names, TO ranges and BY interactions into a parsed block's TermBlocks.
#include <array>
#include <vector>

#include "coxreg/shared/term_blocks.h"
#include "host/activefile.h"
#include "host/blocks.h"
#include "host/dict.h"
#include "host/errors.h"
#include "logistic/command/lr_blocks.h"
#include "logistic/command/lr_parse_support.h"
#include "logistic/command/lr_parser.h"

namespace lgr {

namespace {

// The count includes the first factor, which factors_.assign puts in without going through
// addFactor. Further names after the hundredth are reported with 18507 and left out, while reading
// goes on.
constexpr int32_t kMaxFactors = 100;

enum class Tok { Name, By, To, End, Other };
// A name can't be stored when it is read, because the next token decides whether it is a term, the
// first factor of an interaction or the start of a range. Pending holds it until then. AfterBy and
// AfterTo require a name next; Interaction holds at least two names and may still grow.
enum class State { Idle, Pending, AfterBy, Interaction, AfterTo };

Tok classify() {
  if (LrAtSlashOrEnd()) return Tok::End;
  if (LrAtPlainName()) return Tok::Name;
  if (LrAtCode(host::kCodeBY) || LrAtCode(host::kCodeStar)) return Tok::By;
  if (LrAtCode(host::kCodeTO)) return Tok::To;
  return Tok::Other;
}

// The reader's state over one list: the block it fills and what is pending.
class TermListReader {
 public:
  TermListReader(host::WorkArea& wa, int32_t block) : wa_(wa), block_(block) {}

  // ALL stores nothing and leaves the block's term count as it was; a block whose count is 0 later
  // takes the covariates of the first block in LrBuildModelTerms. Syntax messages don't set
  // status. It becomes 1 when a term block can't be added.
  void run(int32_t& status) {
    status = 0;
    if (LrAtCode(host::kCodeALL)) {
      LrNextToken(wa_);
      return;
    }
    State state = State::Idle;
    while (status_ == 0) {
      const Tok t = classify();
      if (t == Tok::End) {
        // No token follows to push out the held term, so the end of the list stores it. A list
        // that stops right after BY or TO is reported instead, and what was held is dropped.
        if (state == State::Pending) addTerm({pending_});
        if (state == State::Interaction) addTerm(factors_);
        if (state == State::AfterBy || state == State::AfterTo) LrReportAtToken(18542);
        break;
      }
      // The step runs before the token advances, since the name lookup and the messages work on
      // the current token.
      state = step(state, t);
      LrNextToken(wa_);
    }
    status = status_;
  }

 private:
  State step(State state, Tok t) {
    switch (state) {
      case State::Idle:
        if (t != Tok::Name) return dropWith(18542);
        pending_ = lookUp();
        return State::Pending;
      case State::Pending:
        // In "a b BY c", reading b stores a as a term and holds b; BY then moves b into factors_,
        // and c completes the pair.
        if (t == Tok::Name) {
          addTerm({pending_});
          pending_ = lookUp();
          return State::Pending;
        }
        if (t == Tok::By) {
          factors_.assign(1, pending_);
          return State::AfterBy;
        }
        if (t == Tok::To) return State::AfterTo;
        return dropWith(18543);
      case State::AfterBy:
        if (t != Tok::Name) return dropWith(18542);
        addFactor(lookUp());
        return State::Interaction;
      case State::Interaction:
        if (t == Tok::Name) {
          addTerm(factors_);
          pending_ = lookUp();
          return State::Pending;
        }
        if (t == Tok::By) return State::AfterBy;
        return dropWith(18544);
      case State::AfterTo:
        if (t != Tok::Name) return dropWith(18542);
        // The range leaves nothing pending, so a BY straight after "a TO c" is reported with 18542
        // and can't make c a factor.
        addRange(pending_, lookUp());
        return State::Idle;
    }
    return State::Idle;
  }

  // Going back to Idle lets the rest of the list be checked in the same pass; run() then steps
  // over the offending token.
  State dropWith(int32_t message) {
    LrReportAtToken(message);
    factors_.clear();
    pending_ = 0;
    return State::Idle;
  }

  int32_t lookUp() {
    int32_t index = 0, message = 0;
    LrLookupListVariable(index, message);
    // An unknown name still counts as a name for the state machine, so a BY or TO after it causes
    // no second message. Its index 0 keeps addTerm and addRange from storing anything.
    if (message != 0) LrReportAtToken(message);
    return index;
  }

  void addFactor(int32_t var) {
    if (static_cast<int32_t>(factors_.size()) >= kMaxFactors) {
      LrReportAtToken(18507);
      return;
    }
    for (int32_t f : factors_) {
      // Two unknown names both have index 0 and must not be reported as a repeated factor.
      if (f == var && var != 0) {
        LrReportAtToken(18509);
        break;
      }
    }
    factors_.push_back(var);
  }

  void addRange(int32_t first, int32_t last) {
    if (first == 0 || last == 0) return;  // an unknown name was reported already
    if (last < first) {
      LrReportAtToken(18540);
      return;
    }
    const host::Dictionary& dict = host::activeFile().dict;
    for (int32_t v = first; v <= last && status_ == 0; ++v) {
      if (dict.at(v).isContinuation()) continue;
      // The end names went through lookUp, so the width check covers the variables strictly
      // between them. The current token is then the range's last name, which is why v's name is
      // shown as the token before the message.
      if (v != first && v != last && LrVariableWidth(v) > 8) {
        LrShowNameAsToken(v);
        LrReportAtToken(18541);
      }
      addTerm({v});
    }
  }

  // A term naming an unknown variable is not stored: the run stops after the parse anyway.
  void addTerm(const std::vector<int32_t>& vars) {
    for (int32_t v : vars)
      if (v == 0) return;
    int32_t& list = wa_.i32(host::Idx4{block_ + tbl::kBlkList - 1});
    int32_t error = 0, found = 0;
    velkreg::AddTermBlockIfNew(wa_, static_cast<int32_t>(vars.size()), vars.data(), list, error,
                               found);
    if (error != 0) {
      status_ = 1;
      return;
    }
    // A repeated term leaves the count alone, keeping it in step with the list.
    if (found == 0) ++wa_.i32(host::Idx4{block_ + tbl::kBlkCount - 1});
  }

  host::WorkArea& wa_;
  int32_t block_;
  int32_t pending_ = 0;
  std::vector<int32_t> factors_;
  int32_t status_ = 0;
};

}  // namespace

void LrReadTermList(host::WorkArea& wa, int32_t block, int32_t& status) {
  TermListReader(wa, block).run(status);
}

}  // namespace lgr
