// Case passes: the case buffer, the delivery of cases by split group with weights applied,
// and the writing pass that stores a command's new variables back into the active file.
#include "host/cases.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "host/activefile.h"
#include "host/blocks.h"
#include "host/dict.h"
#include "host/errors.h"
#include "host/expr.h"
#include "host/parallel.h"
#include "host/session.h"

namespace host {

namespace {

struct PassState {
  // The case buffer, taken by OBINIT; it never moves while the command runs.
  Idx8 buffer{0};
  int32_t bufferSlots = 0;
  Cell8* slots = nullptr;

  // The open pass.
  bool open = false;
  int64_t next = 0;    // first row not yet delivered or skipped
  bool inGroup = false;  // a case of the current group has been delivered
  bool anyGroup = false;
  bool atEnd = false;  // eofflag given
  int32_t copyWidth = 0;
  int32_t nsplit = 0;
  int32_t splitSlot[kMaxSplitVars] = {};
  Cell8 groupValues[kMaxSplitVars] = {};
  int64_t skippedWeights = 0;
  PassWeights weights = PassWeights::Positive;

  // The writing pass: slots newFrom..newTo-1 are the command's new variables.
  bool writing = false;
  int32_t newFrom = 0, newTo = 0;
  std::vector<Cell8> newFill;  // sysmis or blanks, one per new slot
  int64_t storeRow = -1;       // the delivered row whose new values are still to be stored

  std::vector<int32_t> timeSlots;  // T_ and its program's variables, delivered as sysmis

  bool reported711 = false;  // once per command
  bool reportedSelection = false;
};

PassState& pass() {
  static PassState p;
  return p;
}

Cell8 emptyValue(const Variable& var) {
  Cell8 c{};
  if (var.width != 0)
    std::memset(c.c, ' ', 8);
  else
    c.d = kSysmis;
  return c;
}

bool bufferLive(const PassState& p) {
  if (p.buffer.v == 0) return false;
  const BlockInfo* b = theWorkArea().blockAt(p.buffer);
  return b != nullptr && b->level == kLevelCase;
}

void storeBack(PassState& p) {
  if (p.storeRow < 0) return;
  ActiveFile& file = activeFile();
  if (p.storeRow < file.caseCount() && file.rowWidth() >= p.newTo && bufferLive(p))
    std::memcpy(file.row(p.storeRow) + p.newFrom, p.slots + p.newFrom,
                sizeof(Cell8) * static_cast<size_t>(p.newTo - p.newFrom));
  p.storeRow = -1;
}

void endPass(PassState& p) {
  storeBack(p);
  p.open = false;
  if (p.skippedWeights > 0 && !p.reported711) {
    p.reported711 = true;
    bool one = p.skippedWeights == 1;
    reportHostMessage(711, 2,
                      std::to_string(p.skippedWeights) + (one ? " case" : " cases") +
                          " with a missing, zero or negative weight " +
                          (one ? "was" : "were") + " not used.");
  }
}

// Said once per command, at its first pass, so that every procedure's output names the subset
// its figures are of.
void noteSelection(PassState& p) {
  const CaseSelection& s = activeFile().selection;
  if (!s.active() || p.reportedSelection) return;
  p.reportedSelection = true;
  reportHostMessage(712, 1,
                    "Only the cases where " + s.condition + " are used: " + std::to_string(s.count) +
                        " of " + std::to_string(activeFile().caseCount()) + ".");
}

// Whether a row is delivered under the pass's weight rule; its weight into weight.
bool deliverable(const PassState& p, const Cell8* row, double& weight) {
  weight = 1.0;
  const int32_t w = CMNGLB.wgtvar;
  if (w <= 0 || w > p.copyWidth) return true;
  const Variable& var = activeFile().dict.at(w);
  if (var.width != 0) return true;
  weight = row[w - 1].d;
  if (p.weights == PassWeights::All) return true;
  if (!(weight > 0.0)) return false;  // sysmis is negative, so it fails this test too
  return var.missing.kind == 0 || !isMissingValue(var, row[w - 1], CMNGLB.usermis);
}

bool sameGroup(const PassState& p, const Cell8* row) {
  for (int32_t i = 0; i < p.nsplit; ++i)
    if (row[p.splitSlot[i]].u != p.groupValues[i].u) return false;
  return true;
}

void deliver(PassState& p, int64_t r, double weight) {
  const Cell8* row = activeFile().row(r);
  std::memcpy(p.slots, row, sizeof(Cell8) * static_cast<size_t>(p.copyWidth));
  if (p.writing) {
    std::memcpy(p.slots + p.newFrom, p.newFill.data(),
                sizeof(Cell8) * static_cast<size_t>(p.newTo - p.newFrom));
    p.storeRow = r;
  }
  for (int32_t s : p.timeSlots) p.slots[s].d = kSysmis;
  if (!p.inGroup) {
    p.inGroup = true;
    p.anyGroup = true;
    ++CMNGLB.grpno;
    for (int32_t i = 0; i < p.nsplit; ++i) {
      p.groupValues[i] = row[p.splitSlot[i]];
      CMNGLB.splitval[i] = p.groupValues[i];
    }
  }
  CMNGLB.casewt = weight;
  CMNGLB.caseseq = static_cast<int32_t>(r + 1);
  p.next = r + 1;
}

void setupTimeSlots(PassState& p) {
  p.timeSlots.clear();
  const TimeProgram& tp = timeProgram();
  auto add = [&](int32_t v) {
    if (v >= 1 && v <= p.copyWidth) p.timeSlots.push_back(v - 1);
  };
  if (tp.tIndex > 0) {
    add(tp.tIndex);
    for (const TimeProgramStep& step : tp.steps) add(step.target);
  }
}

void setupWriting(PassState& p) {
  const Dictionary& d = activeFile().dict;
  p.newFrom = std::min(commandStartEntries(), p.copyWidth);
  p.newTo = p.copyWidth;
  p.writing = p.newTo > p.newFrom;
  p.newFill.clear();
  for (int32_t v = p.newFrom + 1; v <= p.newTo; ++v) p.newFill.push_back(emptyValue(d.at(v)));
  p.storeRow = -1;
}

void setupSplits(PassState& p) {
  p.nsplit = 0;
  for (int32_t i = 0; i < std::clamp(CMNGLB.nsplit, 0, kMaxSplitVars); ++i) {
    int32_t v = CMNGLB.splitvar[i];
    if (v >= 1 && v <= p.copyWidth) p.splitSlot[p.nsplit++] = v - 1;
  }
}

// The end of a command: an open pass is ended as OBPEND ends it, and the rows are made as
// wide as the dictionary so that every later reader sees the new variables.
int64_t endOfCommand() {
  PassState& p = pass();
  int64_t leaked = 0;
  if (p.open) {
    endPass(p);
    leaked = 1;
  }
  if (bufferLive(p)) theWorkArea().release(p.buffer, kLevelCase, "OBINIT");
  p.buffer = Idx8{0};
  p.slots = nullptr;
  p.bufferSlots = 0;
  CMNGLB.casepos = 0;
  activeFile().widenRows();
  return leaked;
}

// Split and weight settings live with the active file; each command starts from them.
void startOfCommand() {
  static const bool endHookRegistered = [] {
    // Registered after the other families' hooks, so it runs before them: the open pass is
    // ended while its buffer is still live.
    registerCommandEndHook("open case passes", endOfCommand);
    return true;
  }();
  (void)endHookRegistered;
  PassState& p = pass();
  p.reported711 = false;
  p.reportedSelection = false;
  const ActiveFile& file = activeFile();
  CMNGLB.nsplit = static_cast<int32_t>(std::min<size_t>(file.splitVars.size(), kMaxSplitVars));
  for (int32_t i = 0; i < kMaxSplitVars; ++i) {
    int32_t v = i < CMNGLB.nsplit ? file.splitVars[static_cast<size_t>(i)] : 0;
    CMNGLB.splitvar[i] = v;
    CMNGLB.splitval[i] = v >= 1 && v <= file.dict.size() ? emptyValue(file.dict.at(v)) : Cell8{};
  }
  CMNGLB.wgtvar = file.weightVar;
}

[[maybe_unused]] const bool registered = [] {
  registerCommandStartHook(startOfCommand);
  return true;
}();

}  // namespace

bool casePassOpen() { return pass().open; }

void OBINIT(WorkArea& wa) {
  PassState& p = pass();
  if (p.open) {
    internalNote(952, "OBINIT while a case pass is open");
    endPass(p);
  }
  int32_t want = activeFile().dict.size() + std::max(CMNGLB.newvarmax, 0);
  if (bufferLive(p) && p.bufferSlots >= want) {
    CMNGLB.casepos = p.buffer.v;
    return;
  }
  if (bufferLive(p)) wa.release(p.buffer, kLevelCase, "OBINIT");
  p.buffer = wa.allocate(want, kLevelCase, "OBINIT");
  p.bufferSlots = p.buffer.v == 0 ? 0 : want;
  p.slots = p.buffer.v == 0 ? nullptr : &wa.cell(p.buffer);
  // Slots no pass fills (variables added while a pass runs) read as missing, not as zero.
  for (int32_t s = 0; s < p.bufferSlots; ++s) p.slots[s].d = kSysmis;
  CMNGLB.casepos = p.buffer.v;
  if (p.buffer.v == 0) internalNote(952, "OBINIT found no room for the case buffer");
}

void OBPINI(WorkArea& wa) {
  PassState& p = pass();
  if (p.open) {
    internalNote(952, "OBPINI while a case pass is open");
    endPass(p);
  }
  if (!bufferLive(p)) OBINIT(wa);
  ActiveFile& file = activeFile();
  file.widenRows();
  p.copyWidth = std::min(file.rowWidth(), p.bufferSlots);
  if (p.copyWidth < file.rowWidth())
    internalNote(952, "the case buffer is narrower than a case; variables added after OBINIT "
                      "exceed the announced number");
  setupSplits(p);
  setupWriting(p);
  setupTimeSlots(p);
  p.open = true;
  p.next = 0;
  p.inGroup = false;
  p.anyGroup = false;
  p.atEnd = p.slots == nullptr;
  p.skippedWeights = 0;
  p.weights = PassWeights::Positive;
  noteSelection(p);
  CMNGLB.grpno = 0;
  CMNGLB.grpbreak = false;
  CMNGLB.eofflag = false;
  CMNGLB.caseseq = 0;
  CMNGLB.casewt = 1.0;
}

void OBSERV(WorkArea&) {
  PassState& p = pass();
  CMNGLB.grpbreak = false;
  CMNGLB.eofflag = false;
  if (!p.open) {
    internalNote(952, "OBSERV without an open case pass");
    CMNGLB.eofflag = true;
    return;
  }
  storeBack(p);
  if (p.atEnd) {
    CMNGLB.eofflag = true;
    return;
  }
  const ActiveFile& file = activeFile();
  int64_t n = file.caseCount();
  int64_t r = p.next;
  double weight = 0.0;
  for (; r < n; ++r) {
    if (!file.isSelected(r)) continue;  // left out by the selection: no weight warning
    if (deliverable(p, file.row(r), weight)) break;
    ++p.skippedWeights;
  }
  p.next = r;
  if (r >= n) {
    if (p.inGroup || (!p.anyGroup && p.nsplit == 0)) {
      // The last group ends; an unsplit file is one group even when nothing is delivered.
      p.inGroup = false;
      p.anyGroup = true;
      CMNGLB.grpbreak = true;
      return;
    }
    p.atEnd = true;
    CMNGLB.eofflag = true;
    return;
  }
  if (p.inGroup && !sameGroup(p, file.row(r))) {
    p.inGroup = false;
    CMNGLB.grpbreak = true;
    return;
  }
  deliver(p, r, weight);
}

void setPassWeights(PassWeights rule) {
  PassState& p = pass();
  if (!p.open) return internalNote(952, "setPassWeights without an open case pass");
  p.weights = rule;
}

double GroupRows::weight(int64_t r) const {
  if (selected_ != nullptr && selected_[r] == 0) return 0.0;
  if (weightSlot_ < 0) return 1.0;
  const Cell8& cell = row(r)[weightSlot_];
  if (!(cell.d > 0.0)) return 0.0;  // sysmis is negative
  if (weightVar_->missing.kind != 0 && isMissingValue(*weightVar_, cell, includeUserMissing_))
    return 0.0;
  return cell.d;
}

bool takeGroupRows(GroupRows& rows) {
  PassState& p = pass();
  if (!p.open || p.atEnd || !p.inGroup || p.writing || !p.timeSlots.empty()) return false;
  const ActiveFile& file = activeFile();
  const int64_t n = file.caseCount();
  rows = GroupRows{};
  rows.base_ = file.row(0);
  rows.width_ = file.rowWidth();
  if (file.selection.active()) {
    if (file.selection.selected.size() < static_cast<size_t>(n)) return false;
    rows.selected_ = file.selection.selected.data();
  }
  const int32_t w = CMNGLB.wgtvar;
  if (w > 0 && w <= p.copyWidth && file.dict.at(w).width == 0) {
    rows.weightSlot_ = w - 1;
    rows.weightVar_ = &file.dict.at(w);
    rows.includeUserMissing_ = CMNGLB.usermis;
  }
  const bool everyWeight = p.weights == PassWeights::All;  // a row is delivered whatever its weight
  rows.first = p.next - 1;  // the row in the buffer
  int64_t end = n;
  if (p.nsplit > 0) {
    for (int64_t r = p.next; r < n; ++r) {
      const bool delivered = everyWeight ? rows.delivered(r) : rows.weight(r) > 0.0;
      if (delivered && !sameGroup(p, file.row(r))) {
        end = r;
        break;
      }
    }
  }
  rows.end = end;
  if (rows.weightSlot_ >= 0 && !everyWeight) {
    constexpr int64_t kPiece = int64_t(1) << 16;
    const int64_t from = p.next;
    std::vector<int64_t> skipped(static_cast<size_t>((end - from + kPiece - 1) / kPiece), 0);
    parallelPieces(end - from, kPiece, [&](int64_t c, int64_t lo, int64_t hi) {
      int64_t count = 0;  // stored once: the pieces' counts side by side share cache lines
      for (int64_t r = from + lo; r < from + hi; ++r)
        if ((rows.selected_ == nullptr || rows.selected_[r] != 0) && rows.weight(r) <= 0.0)
          ++count;
      skipped[static_cast<size_t>(c)] = count;
    });
    for (int64_t s : skipped) p.skippedWeights += s;
  }
  p.next = end;
  return true;
}

void OBPEND(WorkArea&) {
  PassState& p = pass();
  if (p.open) endPass(p);
}

void OBEXEC(WorkArea&, WorkArea&, WorkArea&, int32_t) {
  PassState& p = pass();
  if (p.slots != nullptr && bufferLive(p)) runTimeProgram(p.slots);
}

bool QOBEQL(const Cell8& a, const Cell8& b) { return std::memcmp(a.c, b.c, 8) == 0; }

bool QOBEQL(const double& a, const double& b) { return std::memcmp(&a, &b, 8) == 0; }

int32_t IOBCCP(const Cell8& a, const Cell8& b) {
  int r = std::memcmp(a.c, b.c, 8);  // memcmp compares as unsigned bytes
  return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

int32_t IOBCCP(const double& a, const double& b) {
  return IOBCCP(reinterpret_cast<const Cell8&>(a), reinterpret_cast<const Cell8&>(b));
}

}  // namespace host
