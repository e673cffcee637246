// STATUS: the status variable and its event and lost value ranges, read by a state machine
// over names, values and the end of the subcommand.
#include <algorithm>
#include <cstring>

#include "coxreg/command/cox_block.h"
#include "coxreg/command/handlers.h"
#include "coxreg/command/parse_support.h"
#include "host/activefile.h"
#include "host/blocks.h"
#include "host/errors.h"
#include "host/memutil.h"
#include "host/pool.h"
#include "host/tokens.h"

namespace cox {

namespace {

constexpr int32_t kRangeLevel = 2;
constexpr int32_t kFirstCapacity = 16;

// Unset lasts until the status variable is found or, failing that, until the first value decides
// the type.
enum class ValueType { Unset, Number, String };
enum TokenKind { kName = 1, kValue = 2, kEnd = 3, kParen = 4, kOther = 5 };

// The slash and the end are tested first because they must stop the reader. Parentheses have a
// kind of their own that run() passes over without a state change, so values read the same with or
// without them.
TokenKind classify() {
  if (atSlashOrEnd()) return kEnd;
  if (atCode(host::kCodeLParen) || atCode(host::kCodeRParen)) return kParen;
  if (atWord()) return kName;
  if (atNumber() || atString()) return kValue;
  return kOther;
}

// States: 1 expects the variable, 2 and 3 the first event value, 4 is inside the event ranges, 5
// awaits an event upper bound, 6 follows LOST, 7 is inside the lost ranges and 8 awaits a lost
// upper bound. "s EVENT (1 THRU 3) LOST (9)" goes through 1, 2, 3, 4, 5, 4, 6, 7 and stores the
// ranges 1-3 and 9-9 with stnevent 1 and stnrange 2.
class StatusReader {
 public:
  explicit StatusReader(host::WorkArea& wa) : wa_(wa) {}

  void run(int32_t& stream) {
    int32_t state = 1;
    while (true) {
      const TokenKind kind = classify();
      if (kind == kEnd) {
        // The ending token is not passed over, so the parser still finds the slash.
        finish(state);
        break;
      }
      if (kind == kOther) {
        reportAtToken(18819);
      } else if (kind == kName) {
        state = onName(state);
      } else if (kind == kValue) {
        state = onValue(state);
      }
      host::SSNXT1(wa_, stream);
    }
    // Without LOST nothing has set stnevent, and all the ranges are event ranges.
    if (CXBLK.stnevent == 0) CXBLK.stnevent = CXBLK.stnrange;
  }

 private:
  int32_t onName(int32_t state) {
    switch (state) {
      case 1: {  // a: the status variable
        const int32_t v = lookupVariable(host::tokenText());
        CXBLK.statvar = v;
        if (v == 0) {
          reportAtToken(18808);
        } else if (CXBLK.tvar != 0 && v == CXBLK.tvar) {
          reportAtToken(kMsgTimeProgramRole);
        } else {
          // Fixing the type here lets currentValue refuse values of the other type. After an
          // unknown name or T_ it stays Unset.
          type_ = variableWidth(v) != 0 ? ValueType::String : ValueType::Number;
          if (variableWidth(v) > 8) reportAtToken(18816);
        }
        // Moves on even after an error, so that the rest of the subcommand is still checked.
        return 2;
      }
      case 2:
      case 3:  // d: only EVENT may stand before the values
        // LOST before any event value would make the lost values count as events.
        if (atKeyword("LOST")) reportAtToken(18812);
        else if (!atKeyword("EVENT")) reportAtToken(18811, 2);
        return 3;
      case 4:  // f
        if (atCode(host::kCodeTO) || atKeyword("THRU")) return 5;
        if (atKeyword("LOST")) {
          // Marks the border in the one range array: ranges 1 to stnevent are events, and those
          // added later are lost values.
          CXBLK.stnevent = CXBLK.stnrange;
          return 6;
        }
        reportAtToken(18812);
        return 4;
      case 7:  // l: after LOST only THRU makes a range
        if (atKeyword("THRU")) return 8;
        reportAtToken(18812);
        return 7;
      default:  // g
        reportAtToken(18812);
        return state;
    }
  }

  int32_t onValue(int32_t state) {
    switch (state) {
      case 1:  // b
        // A value where the variable should stand is reported and still starts a range, so reading
        // goes on as if the name had been given.
        reportAtToken(18809);
        startRange();
        return 4;
      case 2:
      case 3:
      case 4:  // e
        startRange();
        return 4;
      case 5:  // h
        setUpper();
        return 4;
      case 6:
      case 7:  // j
        startRange();
        return 7;
      case 8:  // m
        setUpper();
        return 7;
      default:
        return state;
    }
  }

  void finish(int32_t state) {
    // States 4 and 7 are the proper endings. 1 to 3 mean that no value was read, 5 and 8 that a
    // range has no upper bound, and 6 that LOST has no values.
    switch (state) {
      case 1:
      case 2:
      case 3:
        reportAtToken(18810);
        break;
      case 5:
      case 8:
        reportAtToken(18814);
        break;
      case 6:
        reportAtToken(18815);
        break;
      default:
        break;
    }
  }

  // The current value as a cell: a double, or the first 8 characters of a string.
  bool currentValue(host::Cell8& cell) {
    const ValueType got = atNumber() ? ValueType::Number : ValueType::String;
    if (type_ == ValueType::Unset) type_ = got;
    if (got != type_) {
      reportAtToken(18817);
      return false;
    }
    if (got == ValueType::Number) cell.d = host::CMNSYM.tokval;
    else host::setStringCell(cell, host::tokenText().substr(0, 8));
    return true;
  }

  // Each range is a pair of cells, lower (0) then upper (1), and ranges count from 1: the upper
  // bound of range 2 is at strange + 3. A reference from here is stale once grow() has moved the
  // array.
  host::Cell8& bound(int32_t range, int32_t which) {
    return wa_.cell(host::Idx8{CXBLK.strange + 2 * (range - 1) + which});
  }

  void startRange() {
    host::Cell8 value{};
    if (!currentValue(value)) return;
    // Both counts start at 0, so the first range also comes through grow(), which makes the first
    // array.
    if (CXBLK.stnrange == capacity_ && !grow()) {
      reportAtToken(18818);
      return;
    }
    CXBLK.stnrange += 1;
    // A single value is a range with equal bounds; a following THRU replaces only the upper one.
    bound(CXBLK.stnrange, 0) = value;
    bound(CXBLK.stnrange, 1) = value;
  }

  void setUpper() {
    host::Cell8 value{};
    if (!currentValue(value) || CXBLK.stnrange == 0) return;
    const host::Cell8& lower = bound(CXBLK.stnrange, 0);
    const bool below = type_ == ValueType::Number
                           ? value.d < lower.d
                           : host::ICMPCN(std::string_view(value.c, 8),
                                          std::string_view(lower.c, 8)) < 0;
    // The reversed range is reported and stored all the same.
    if (below) reportAtToken(18813);
    bound(CXBLK.stnrange, 1) = value;
  }

  // A larger range array at level 2 with the stored ranges moved to its front.
  bool grow() {
    // The capacity counts ranges and grows by half: 16, 24, 36.
    const int64_t wanted = capacity_ == 0 ? kFirstCapacity : int64_t(capacity_) * 3 / 2;
    // Each range takes two cells, so twice the capacity must fit in 32 bits.
    if (wanted * 2 > INT32_MAX) return false;
    const int32_t capacity = static_cast<int32_t>(wanted);
    int32_t index = 0;
    host::SPLGTB(wa_, kRangeLevel, index, 8, 2 * capacity, 8);
    // strange and capacity_ have not changed yet, so a refused request leaves the stored ranges
    // usable.
    if (index == 0) return false;
    if (CXBLK.strange != 0) {
      host::LRMOVE(&wa_.f64(host::Idx8{CXBLK.strange}), &wa_.f64(host::Idx8{index}),
                   2 * CXBLK.stnrange);
      host::SPLFRB(wa_, kRangeLevel, CXBLK.strange, 8);
    }
    CXBLK.strange = index;
    capacity_ = capacity;
    return true;
  }

  host::WorkArea& wa_;
  ValueType type_ = ValueType::Unset;
  int32_t capacity_ = 0;
};

}  // namespace

void CxParseStatus(host::WorkArea& wa, int32_t& stream) {
  // An index other than 0 shows that an earlier STATUS stored ranges. That draws a warning and the
  // new subcommand starts from nothing.
  if (CXBLK.strange != 0) reportAtToken(18806, 2);
  CXBLK.stnevent = 0;
  CXBLK.stnrange = 0;
  CXBLK.strange = 0;
  StatusReader(wa).run(stream);
}

}  // namespace cox
