// The report of one design redundancy: the dependent parameter as a sum of the earlier
// estimable ones with rational coefficients, then the reduced degrees of freedom of a
// categorical variable or an interaction.
#include <array>
#include <cmath>
#include <string>

#include "host/blocks.h"
#include "host/kernels.h"
#include "host/listing.h"
#include "host/rowprint.h"
#include "logistic/command/lr_blocks.h"
#include "logistic/command/lr_listing.h"
#include "logistic/estimation/estimation_support.h"
#include "logistic/estimation/model_build.h"
#include "coxreg/shared/output_line.h"

namespace lgr {

namespace {

// The number of characters in use of an output line.
int32_t lineLength(std::span<const char> line) { return static_cast<unsigned char>(line[0]); }

void reportReducedDf(host::WorkArea& wa, int32_t model, int32_t r) {
  int32_t v = 0, n = 0, c = 0;
  LrParameterTerm(wa, model, r, v, n, c);
  const int32_t type = v > 0 ? est::VariableWord(wa, v, tbl::kVeType) : kEntryNumeric;
  if (type == kEntryNumeric) return;  // a covariate: nothing to say
  const LrModelRecord* rec = LrModelInUse(wa, model);
  const int32_t newDf = c - est::FlagsSet(est::Ints(wa, rec->redund), r - n + 1, c);
  const std::string name = est::TermName(wa, v);
  if (type == kEntryCategorical) {
    host::PUT3S("The variable ", 13, name, static_cast<int32_t>(name.size()),
                " will have its degrees of freedom", 33);
    host::PUT2SI("reduced from ", 13, true, newDf + 1, " to ", 4, true, newDf);
  } else {
    // A long interaction name wraps as it does in every other term list.
    LrPrintTermList("The interaction ", 16, name, 1, static_cast<int32_t>(name.size()), "", 0);
    host::PUT2SI("will have its degrees of freedom reduced from ", 46, true, newDf + 1, " to ",
                 4, true, newDf);
  }
}

}  // namespace

void LrPrintDependency(host::WorkArea& wa, int32_t model, int32_t r, int32_t q,
                       const std::vector<int32_t>& parms, const double* swept) {
  const int32_t width = host::CMNGLB.pagewidth;
  std::array<char, 256> line{};
  std::array<char, 100> piece{};
  host::PUTSKP(1);
  velkreg::LineStart(line);
  velkreg::LineAppendText(line, est::ParameterLabel(wa, model, r));
  velkreg::LineAppendText(line, " = ");
  const int32_t n = static_cast<int32_t>(parms.size());
  bool first = true;
  for (int32_t k = 1; k < q; ++k) {
    const double c = swept[static_cast<int64_t>(q - 1) * n + k - 1];
    if (std::fabs(c) <= 1E-8) continue;
    const int32_t i = parms[k - 1];
    const bool constant = LROPT.constant && i == 1;
    double a = 0, b = 0;
    host::RATAPP(c, 1E-8, 200, a, b);
    velkreg::LineStart(piece);
    velkreg::LineAppendText(piece, first ? (c < 0 ? "-" : "") : (c < 0 ? " - " : " + "));
    if (std::fabs(a) != 1 || constant) {
      velkreg::LineAppendReal(piece, std::fabs(a), 0, 5, 0.01);
      if (!constant) velkreg::LineAppendText(piece, "*");
    }
    if (!constant) velkreg::LineAppendText(piece, est::ParameterLabel(wa, model, i));
    if (b != 0 && b != 1) {
      velkreg::LineAppendText(piece, "/");
      velkreg::LineAppendInteger(piece, static_cast<int32_t>(b), 0);
    }
    if (lineLength(line) + lineLength(piece) > width) {
      host::DSPLCK(1, 1);
      velkreg::LineEmit(1, 1, line);
      velkreg::LineStart(line);
      velkreg::LineAppendFill(line, 7, " ");
    }
    velkreg::LineAppendLine(line, piece);
    first = false;
  }
  if (first) velkreg::LineAppendText(line, "0");
  host::DSPLCK(1, 1);
  velkreg::LineEmit(1, 1, line);
  reportReducedDf(wa, model, r);
}

}  // namespace lgr
