// The variable-list readers: names and TO ranges of the active file, subcommand keywords
// before them, and value ranges in parentheses.
#include <algorithm>
#include <vector>

#include "host/activefile.h"
#include "host/blocks.h"
#include "host/errors.h"
#include "host/nodata.h"
#include "host/tokens.h"

namespace host {
namespace {

// What a list longer than its room does.
enum class RoomRule {
  StopAtRoom,      // stop before the next item, which stays current (the keyword reader)
  ReportOverflow,  // 653, the rest passed over
  CountOverflow,   // read and count the rest, store only the room
  Unlimited,
};

struct ListOutcome {
  std::vector<int32_t> vars;
  bool failure = false;
  bool beyondRoom = false;  // StopAtRoom: the list went on beyond the room
};

bool isWord(int32_t code) { return CMNSYM.tokclass == kTokWord && CMNSYM.tokcode == code; }
bool atEnd() { return CMNSYM.tokclass == kTokEnd; }
bool isPlainName() { return isWord(kCodeName); }

// Reads one list from the current token on one stream.
class ListReader {
 public:
  ListReader(WorkArea& wa, int32_t& stream, const int32_t* delimiters, int32_t ndelimiters,
             bool numericOnly)
      : wa_(wa), stream_(stream), numericOnly_(numericOnly) {
    if (delimiters && ndelimiters > 0) delimiters_.assign(delimiters, delimiters + ndelimiters);
  }

  ListOutcome read(RoomRule rule, int32_t room) {
    ListOutcome out;
    size_t limit = static_cast<size_t>(std::max(room, 0));
    while (!atListEnd()) {
      if (rule == RoomRule::StopAtRoom && out.vars.size() >= limit) {
        out.beyondRoom = true;
        break;
      }
      size_t before = out.vars.size();
      if (!item(out)) break;
      if (numericOnly_ && anyString(out.vars, before)) {
        out.vars.resize(before);  // the refused item is not stored
        faultAtItem(out, 655);
        break;
      }
      if (out.vars.size() > limit && rule == RoomRule::ReportOverflow) {
        faultAtItem(out, 653);
        break;
      }
      if (out.vars.size() > limit && rule == RoomRule::StopAtRoom) {
        // A range straddling the room: keep what fits; the range has been read past.
        out.beyondRoom = true;
        break;
      }
    }
    if (rule != RoomRule::Unlimited && rule != RoomRule::CountOverflow && out.vars.size() > limit)
      out.vars.resize(limit);
    return out;
  }

  void next() { SSNXT1(wa_, stream_); }

  bool atListEnd() const {
    if (atEnd()) return true;
    if (CMNSYM.tokclass != kTokWord) return false;
    return std::find(delimiters_.begin(), delimiters_.end(), CMNSYM.tokcode) != delimiters_.end();
  }

 private:
  // One name or "a TO b" range, appended and read past. False after a fault, which is
  // reported and the rest of the list passed over.
  bool item(ListOutcome& out) {
    int32_t first = name(out);
    if (first == 0) return false;
    itemPos_ = CMNSYM.tokpos;
    next();
    if (!isWord(kCodeTO)) {
      out.vars.push_back(first);
      return true;
    }
    next();
    int32_t last = name(out);
    if (last == 0) return false;
    if (last < first) {
      fault(out, 652);
      return false;
    }
    itemPos_ = CMNSYM.tokpos;
    const Dictionary& dict = activeFile().dict;
    for (int32_t v = first; v <= last; ++v)
      if (!dict.at(v).isContinuation()) out.vars.push_back(v);
    next();
    return true;
  }

  // A fault of the item just read: its last name is made current again for the message.
  void faultAtItem(ListOutcome& out, int32_t number) {
    SSDIRS(wa_, stream_, itemPos_);
    fault(out, number);
  }

  // The dictionary index of the current name, 0 after reporting why there is none. A word
  // longer than 8 characters names no variable; the message says which one its first 8 name.
  int32_t name(ListOutcome& out) {
    if (reportNoData()) {
      passOver(out);
      return 0;
    }
    if (!isPlainName()) {
      fault(out, 654);
      return 0;
    }
    std::string_view text = tokenText();
    if (text.size() > 8) {
      fault(out, 657, longNameDetail(activeFile().dict, text));
      return 0;
    }
    int32_t v = activeFile().dict.find(text);
    if (v == 0) fault(out, 651);
    return v;
  }

  static bool anyString(const std::vector<int32_t>& vars, size_t from) {
    const Dictionary& dict = activeFile().dict;
    return std::any_of(vars.begin() + static_cast<std::ptrdiff_t>(from), vars.end(),
                       [&](int32_t v) { return dict.at(v).isString(); });
  }

  void fault(ListOutcome& out, int32_t number, std::string_view detail = {}) {
    ERROR(number, 3, 3, detail);
    passOver(out);
  }

  // After a fault: the rest of the list is passed over.
  void passOver(ListOutcome& out) {
    out.failure = true;
    while (!atListEnd()) next();
  }

  WorkArea& wa_;
  int32_t& stream_;
  std::vector<int32_t> delimiters_;
  bool numericOnly_;
  int32_t itemPos_ = 0;  // position of the last name of the item just read
};

void copyOut(const std::vector<int32_t>& vars, int32_t* out, int32_t room) {
  if (!out) return;
  size_t n = std::min(vars.size(), static_cast<size_t>(std::max(room, 0)));
  std::copy_n(vars.begin(), n, out);
}

}  // namespace

void PRKYVR(WorkArea& wa, int32_t& stream, bool, int32_t mode, const int32_t* delimiters,
            int32_t ndelimiters, int32_t* vars, int32_t room, int32_t& count, bool& failure,
            std::string_view table, int32_t nkeywords, int32_t variableKeyword,
            int32_t& keyword, int32_t& state, int32_t messageNumber,
            std::span<const KeywordAlias> aliases) {
  count = 0;
  failure = false;
  keyword = 0;
  state = 0;
  while (isWord(kCodeSlash)) SSNXT1(wa, stream);
  if (atEnd()) return;
  state = 1;
  if (CMNSYM.tokclass == kTokWord) {
    QABMCH(tokenText(), table, nkeywords, keyword, aliases);
    if (keyword > 0) {
      SSNXT1(wa, stream);
      if (isWord(kCodeEQ)) SSNXT1(wa, stream);
      return;
    }
  }
  // A word of more than 8 characters whose first 8 name a variable is read as a list, so that
  // the message says which variable the long name stands for.
  std::string_view text = tokenText();
  if (isPlainName() && activeFile().dict.find(text.substr(0, 8)) > 0) {
    ListReader reader(wa, stream, delimiters, ndelimiters, false);
    ListOutcome out = reader.read(RoomRule::StopAtRoom, room);
    copyOut(out.vars, vars, room);
    count = static_cast<int32_t>(out.vars.size());
    failure = out.failure;
    keyword = variableKeyword;
    if (out.beyondRoom) state = 3;
    return;
  }
  if (mode == 3) return;  // the caller reports the word itself
  if (!reportNoData()) ERROR(messageNumber, 3, 3);
  while (!atEnd() && !isWord(kCodeSlash)) SSNXT1(wa, stream);
  if (isWord(kCodeSlash)) SSNXT1(wa, stream);
}

void PRVRLT(WorkArea& wa, int32_t& stream, bool, int32_t mode, const int32_t* delimiters,
            int32_t ndelimiters, int32_t* vars, int32_t room, int32_t& count, bool& failure,
            bool numericOnly) {
  ListReader reader(wa, stream, delimiters, ndelimiters, numericOnly);
  RoomRule rule = mode == 3 ? RoomRule::CountOverflow : RoomRule::ReportOverflow;
  ListOutcome out = reader.read(rule, room);
  copyOut(out.vars, vars, room);
  count = static_cast<int32_t>(out.vars.size());
  if (rule == RoomRule::ReportOverflow) count = std::min(count, std::max(room, 0));
  failure = out.failure;
}

Idx4 PRUVL(WorkArea& wa, int32_t& stream, bool, int32_t, const int32_t* delimiters,
           int32_t ndelimiters, int32_t& list, int32_t& count, bool& failure) {
  list = 0;
  count = 0;
  ListReader reader(wa, stream, delimiters, ndelimiters, false);
  ListOutcome out = reader.read(RoomRule::Unlimited, 0);
  failure = out.failure;
  if (failure) return Idx4{0};
  auto n = static_cast<int32_t>(out.vars.size());
  Idx8 block = wa.allocate((int64_t(n) + 1) / 2, kLevelHostMemory, "PRUVL");
  if (block.v == 0) {
    ERROR(656, 3, 3);
    failure = true;
    return Idx4{0};
  }
  Idx4 start = to4(block);
  std::copy(out.vars.begin(), out.vars.end(), wa.i32s(start, n).begin());
  list = start.v;
  count = n;
  return start;
}

void reportNotAVariable(int32_t number) {
  if (reportNoData()) return;
  std::string_view text = tokenText();
  if (isPlainName() && text.size() > 8)
    ERROR(657, 3, 3, longNameDetail(activeFile().dict, text));
  else
    ERROR(number, 3, 3);
}

void UTRNGE(WorkArea& wa, double& min, double& max, int32_t& status) {
  int32_t stream = currentStream();
  auto next = [&] { SSNXT1(wa, stream); };
  // A bound: a number, or LO/LOWEST and HI/HIGHEST for the extremes.
  auto bound = [&](double& x) {
    if (CMNSYM.tokclass == kTokNumber) x = CMNSYM.tokval;
    else if (QABEQL("LO") || QABEQL("LOWEST")) x = CMNMCH.mchlow;
    else if (QABEQL("HI") || QABEQL("HIGHEST")) x = CMNMCH.mchhigh;
    else return false;
    next();
    return true;
  };
  min = 0.0;
  max = 0.0;
  status = 1;
  if (!isWord(kCodeLParen)) return;
  next();
  if (!bound(min) || !bound(max) || !isWord(kCodeRParen)) return;
  next();
  status = min > max ? 2 : 0;
}

}  // namespace host
