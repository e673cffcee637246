// The error after risk-set sums that overflowed, with a line naming what made them too large:
// the values of one covariate, or the case weights that multiply them.
#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <string>

#include "coxreg/baseline/case_access.h"
#include "coxreg/command/cox_block.h"
#include "coxreg/fit/fit.h"
#include "coxreg/report/term_labels.h"
#include "coxreg/shared/output_line.h"
#include "host/blocks.h"
#include "host/errors.h"
#include "host/listing.h"
#include "host/workarea.h"

namespace cox {
namespace {

// A case's term in the sums is its weight times exp of its linear predictor less the largest
// one met so far, which the sums keep below exp(5).
constexpr double kLogRiskBound = 5.0;

double absValue(double v) { return v == host::CMNGLB.sysmis ? 0.0 : std::fabs(v); }

// The largest magnitude of the design column's values in the group's case store.
double largestValue(host::WorkArea& wa, int32_t column) {
  const CoxBlock& b = CXBLK;
  double largest = 0.0;
  if (b.tvar == 0) {
    FixedCaseReader cases(wa, "CxReportOverflow");
    for (int32_t k = 1; k <= b.ncases; ++k)
      largest = std::max(largest, absValue(cases.at(k).x[column - 1]));
    return largest;
  }
  const TimeDependentCases cases(wa);
  for (int32_t k = 1; k <= b.ncases; ++k) largest = std::max(largest, absValue(cases.x(k, column)));
  // A column computed from T_ holds one value per case and event time.
  const int32_t* tdclist = b.tdclist ? &wa.i32(host::Idx4{b.tdclist}) : nullptr;
  const double* tdvals = b.tdvals ? &wa.f64(host::Idx8{b.tdvals}) : nullptr;
  for (int32_t j = 0; tdclist && tdvals && j < b.ntdc; ++j) {
    if (tdclist[j] != column) continue;
    for (int64_t r = 0; r < b.tdrows; ++r)
      largest = std::max(largest, absValue(tdvals[r * b.ntdc + j]));
  }
  return largest;
}

// Whether n terms of this magnitude squared, each up to exp(5), can overflow.
bool squaresOverflow(double n, double largest) {
  if (!(largest > 0.0)) return false;
  return std::log(std::max(n, 1.0)) + kLogRiskBound + 2.0 * std::log(largest) >=
         std::log(DBL_MAX);
}

void emit(std::string_view text) {
  std::array<char, 256> line;
  velkreg::LineStart(line);
  velkreg::LineAppendText(line, text);
  host::DSPLCK(1, 1);
  velkreg::LineEmit(1, 1, line);
}

}  // namespace

void CxReportOverflow(host::WorkArea& wa, const int32_t* trm, int32_t column) {
  host::ERROR(kMsgSumsOverflow, 1, 3);
  if (column <= 0) {
    emit("The log likelihood overflows: the case weights or the covariate values are too large.");
    return;
  }
  int32_t term = 0, offset = 0;
  CxFindColumnTerm(column, trm, term, offset);
  std::array<char, 256> text;
  CxCategoryTermLabel(wa, term, trm, 120, offset, text, false);
  const std::string label(text.data() + 1, static_cast<size_t>(velkreg::LineCount(text)));
  // The covariate is named when its values overflow with a weight of 1 on every case;
  // otherwise it is the weights that carry its sums out of range.
  if (squaresOverflow(CXBLK.ncases, largestValue(wa, column)))
    emit("The sums overflow at the values of " + label + ".");
  else
    emit("The sums overflow at the case weights, with the values of " + label + ".");
}

}  // namespace cox
