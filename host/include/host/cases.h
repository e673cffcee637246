// Case passes over the active file: the case buffer, passes that deliver cases split-group by
// split-group with weights applied, writing passes that store new variables, the time
// program, comparisons of 8-byte values and the split-group heading.
#pragma once

#include <cstdint>

#include "host/workarea.h"

namespace host {

struct Variable;

// Takes the case buffer (entries + CMNGLB.newvarmax slots) and sets CMNGLB.casepos.
void OBINIT(WorkArea& wa);
// Starts a pass over the whole active file (a pass still open is ended first).
void OBPINI(WorkArea& wa);
// Delivers the next case, or reports a group break (grpbreak) or the end (eofflag).
void OBSERV(WorkArea& wa);
// Which cases a pass delivers by their case weight. Positive: a case whose weight is missing,
// zero or negative is left out and counted for message 711. All: every case is delivered and
// CMNGLB.casewt holds its weight value as it stands (the system-missing value, a user-missing
// value, zero or a negative number alike), for a procedure that has rules of its own for such
// weights. Unweighted passes deliver every case with weight 1 under either rule.
enum class PassWeights { Positive, All };
// Sets the rule of the open pass; OBPINI starts every pass with PassWeights::Positive.
void setPassWeights(PassWeights rule);
// The rows of the current split group, for a procedure that reads them itself on worker
// threads rather than case by case through the buffer. Rows first..end-1 of the active file
// hold the group; row r is one of its cases when weight(r) > 0, and its weight is then the
// one OBSERV would deliver. The view reads the active file only, so any thread may use it
// while the file is not changed.
class GroupRows {
 public:
  int64_t first = 0, end = 0;
  const Cell8* row(int64_t r) const { return base_ + r * width_; }
  // 0 for a row the pass passes over (left out by the selection; a missing, zero or negative
  // weight).
  double weight(int64_t r) const;
  // Under PassWeights::All: whether the pass delivers the row (it is selected), and its weight
  // value as it stands (1 when the file is unweighted), as OBSERV gives them in CMNGLB.casewt.
  bool delivered(int64_t r) const { return selected_ == nullptr || selected_[r] != 0; }
  double weightValue(int64_t r) const { return weightSlot_ < 0 ? 1.0 : row(r)[weightSlot_].d; }

 private:
  friend bool takeGroupRows(GroupRows& rows);
  const Cell8* base_ = nullptr;
  int64_t width_ = 0;
  const uint8_t* selected_ = nullptr;  // null when every row is selected
  int32_t weightSlot_ = -1;            // -1 unweighted
  const Variable* weightVar_ = nullptr;
  bool includeUserMissing_ = false;
};
// Hands the rest of the current split group, from the case in the buffer on, to the caller
// and moves the pass to the group's break, as though OBSERV had delivered each of its cases
// (cases with an unusable weight are counted for message 711 as it counts them; a pass that
// delivers every weight reads them with delivered and weightValue). False, with the pass
// unchanged, when the buffer holds no case of a group, or the pass is a writing pass or runs
// a time program: their cases must come through the buffer.
bool takeGroupRows(GroupRows& rows);
// Ends the pass; a writing pass stores the last delivered case's new values first.
void OBPEND(WorkArea& wa);
// Runs the time program over the current case (T_ already stored); the constant is not read.
void OBEXEC(WorkArea& wa1, WorkArea& wa2, WorkArea& wa3, int32_t constant);
// Whether two 8-byte cells are equal byte for byte.
bool QOBEQL(const Cell8& a, const Cell8& b);
// QOBEQL of two numbers held as 8-byte cells.
bool QOBEQL(const double& a, const double& b);
// The two cells compared as 8 unsigned bytes: negative, 0 or positive.
int32_t IOBCCP(const Cell8& a, const Cell8& b);
// IOBCCP of two cells held as doubles.
int32_t IOBCCP(const double& a, const double& b);
// Prints the current split group's heading (nothing without split variables).
void DPHEAD(WorkArea& wa);

}  // namespace host
