// Term lists of the VARIABLES and method subcommands: a state machine over names, BY (or
// "*") and TO ranges that stores each distinct term once on its block record.
#include <algorithm>
#include <array>

#include "coxreg/command/block_records.h"
#include "coxreg/command/cox_block.h"
#include "coxreg/command/model_tables.h"
#include "coxreg/command/parse_support.h"
#include "coxreg/command/parser.h"
#include "coxreg/shared/term_blocks.h"
#include "host/activefile.h"
#include "host/blocks.h"
#include "host/errors.h"
#include "host/tokens.h"

namespace cox {

namespace {

constexpr int32_t kMaxInteraction = 100;

enum TokenKind { kName = 1, kBy = 2, kTo = 3, kEnd = 4, kOther = 5 };

TokenKind classify() {
  if (atSlashOrEnd()) return kEnd;
  if (atPlainName()) return kName;
  if (atCode(host::kCodeBY) || atCode(host::kCodeStar)) return kBy;
  if (atCode(host::kCodeTO)) return kTo;
  return kOther;
}

// The message for a token that does not fit, by state (1..5).
constexpr std::array<int32_t, 6> kStateMessage = {0, 18542, 18543, 18542, 18544, 18542};

class TermListReader {
 public:
  TermListReader(host::WorkArea& wa, int32_t record) : wa_(wa), record_(record) {
    list_ = blockCell(wa, record, tbl::kRecList);
  }

  // Runs the machine to the end of the subcommand; false when memory ran out.
  bool run() {
    int32_t state = 1;
    while (true) {
      const TokenKind kind = classify();
      state = step(state, kind);
      if (failed_) break;
      if (kind == kEnd || state == 0) break;
      nextToken(wa_);
    }
    blockCell(wa_, record_, tbl::kRecList) = list_;
    return !failed_;
  }

 private:
  // One action of the machine; returns the next state (0 when the list has ended).
  int32_t step(int32_t state, TokenKind kind) {
    switch (state) {
      case 1:
        if (kind == kName) return readPending();
        if (kind == kEnd) return 0;
        return mismatch(state);
      case 2:
        if (kind == kName) return addSingle(pending_) ? readPending() : 0;
        if (kind == kBy) {
          buffer_[0] = pending_;
          nextPos_ = 2;
          return 3;
        }
        if (kind == kTo) return 5;
        if (kind == kEnd) {
          addSingle(pending_);
          return 0;
        }
        return mismatch(state);
      case 3:
        if (kind == kName) return readInteractionMember();
        return mismatch(state);
      case 4:
        if (kind == kName) return addInteraction() ? readPending() : 0;
        if (kind == kBy) {
          ++nextPos_;
          return 3;
        }
        if (kind == kEnd) {
          addInteraction();
          return 0;
        }
        return mismatch(state);
      case 5:
        if (kind == kName) return readRangeEnd();
        return mismatch(state);
      default:
        return 0;
    }
  }

  int32_t mismatch(int32_t state) {
    reportAtToken(kStateMessage[static_cast<size_t>(state)]);
    return 1;
  }

  // A: the current name becomes the pending variable.
  int32_t readPending() {
    int32_t message = 0;
    CxReadVariable(wa_, pending_, message);
    if (message != 0) reportAtToken(message);
    return 2;
  }

  // D: a further member of an interaction.
  int32_t readInteractionMember() {
    int32_t v = 0, message = 0;
    CxReadVariable(wa_, v, message);
    const int32_t used = std::min(nextPos_ - 1, kMaxInteraction);
    if (nextPos_ == kMaxInteraction + 1) {
      message = 18507;
    } else if (message == 0 &&
               std::find(buffer_.begin(), buffer_.begin() + used, v) != buffer_.begin() + used) {
      message = 18509;
    }
    if (message != 0) reportAtToken(message);
    if (nextPos_ <= kMaxInteraction) buffer_[static_cast<size_t>(nextPos_ - 1)] = v;
    return 4;
  }

  // L: the last variable of a range; every variable of the range becomes a term.
  int32_t readRangeEnd() {
    const int32_t first = pending_;
    int32_t last = 0, message = 0;
    CxReadVariable(wa_, last, message);
    if (message == 0 && first != 0 && last < first) message = 18540;
    if (message == 0 && CXBLK.tvar != 0 && CXBLK.tvar > first && CXBLK.tvar < last)
      message = 18916;
    if (message != 0) {
      reportAtToken(message);
      return 1;
    }
    if (first == 0) return 1;
    const host::Dictionary& dict = host::activeFile().dict;
    for (int32_t v = first; v <= last; ++v) {
      if (dict.at(v).isContinuation()) continue;
      if (v > first && v < last && variableWidth(v) > 8) {
        showNameAsToken(v);
        reportAtToken(18541);
      }
      if (!addSingle(v)) return 0;
    }
    return 1;
  }

  bool addSingle(int32_t v) { return offer(1, &v); }

  bool addInteraction() {
    return offer(std::min(nextPos_, kMaxInteraction), buffer_.data());
  }

  // Offers a term to the record; a term naming no variable (after a message) is not stored.
  bool offer(int32_t n, const int32_t* values) {
    if (std::find(values, values + n, 0) != values + n) return true;
    int32_t error = 0, found = 0;
    velkreg::AddTermBlockIfNew(wa_, n, values, list_, error, found);
    if (error != 0) {
      failed_ = true;
      return false;
    }
    if (found == 0) blockCell(wa_, record_, tbl::kRecCount) += 1;
    return true;
  }

  host::WorkArea& wa_;
  int32_t record_;
  int32_t list_ = 0;
  int32_t pending_ = 0;
  int32_t nextPos_ = 0;
  std::array<int32_t, kMaxInteraction> buffer_{};
  bool failed_ = false;
};

}  // namespace

void CxReadVariable(host::WorkArea& wa, int32_t& variable, int32_t& message) {
  (void)wa;
  message = 0;
  variable = lookupVariable(host::tokenText());
  if (variable == 0) {
    message = 18514;
    return;
  }
  if (variableWidth(variable) > 8) message = 18541;
  if (CXBLK.tvar != 0 && variable == CXBLK.tvar) message = 18915;
}

void CxReadTermList(host::WorkArea& wa, int32_t record, int32_t& error) {
  error = 0;
  if (atCode(host::kCodeALL)) {
    nextToken(wa);  // ALL: the record takes every model term later
    return;
  }
  TermListReader reader(wa, record);
  if (!reader.run()) error = 1;
}

void CxReadCovariates(int32_t& error, int32_t blklist, int32_t& stream, host::WorkArea& wa) {
  error = 0;
  if (!atCode(host::kCodeWITH)) return;
  host::SSNXT1(wa, stream);
  const std::vector<int32_t> records = listValues(blklist);
  if (records.empty()) return;
  CxReadTermList(wa, records.front(), error);
}

}  // namespace cox
