// The report of one fitted step: how the fit ended, the iteration history, the fit statistics,
// the classification tables, the coefficient table, the correlations and the classification
// plot, in that order. Unsuccessful endings become the statuses the driver acts on.
#include <algorithm>
#include <array>
#include <vector>

#include "host/blocks.h"
#include "host/editing.h"
#include "host/listing.h"
#include "host/rowprint.h"
#include "logistic/command/lr_blocks.h"
#include "logistic/command/lr_listing.h"
#include "logistic/estimation/estimation_support.h"
#include "logistic/estimation/lr_models.h"
#include "logistic/estimation/lr_reports.h"

namespace lgr {

using est::Doubles;

// Only the singular and the iteration-limit endings set kLrNotConverged. The two convergence
// endings, a model without terms and a perfect fit leave kLrOk, so LrStepReport has to test for
// the perfect fit itself, after the statistics.
void LrPrintTermination(int32_t reason, int32_t iterations, int32_t& status) {
  status = kLrOk;
  host::PUTCSK(1, 3);
  // With no iterations the lead-in is left out and the reason stands alone.
  if (iterations > 0)
    host::PUT2SI("Estimation terminated at iteration number ", 42, true, iterations, " because",
                 8, false, 0);
  switch (reason) {
    case kReasonSingular:
      host::PUTSTR("design matrix was singular.", 27);
      status = kLrNotConverged;
      break;
    case kReasonIterations:
      host::PUT2SI("maximum iterations were exceeded.", 33, false, 0,
                   "  Final solution not found.", 27, false, 0);
      status = kLrNotConverged;
      break;
    case kReasonBcon:
      host::PUT2SR("parameter estimates changed by less than ", 41, true, LROPT.bcon, "", 0,
                   false, 0.0);
      break;
    case kReasonLcon:
      // lcon is held as a fraction and shown as a percentage: 0.0001 prints as 0.01 percent.
      host::PUT2SR("Log Likelihood decreased by less than ", 38, true, 100.0 * LROPT.lcon,
                   " percent.", 9, false, 0.0);
      break;
    case kReasonNoParameters:
      host::PUTSTR("No terms in the model.", 22);
      break;
    case kReasonPerfectFit:
      host::PUTSTR("a perfect fit is detected.  This solution is not unique.", 56);
      break;
    default:
      break;
  }
}

// Prints the stored iterations as a matrix held by columns, with histrows cells to a column: the
// iteration number, the log likelihood, then one column per parameter. A model without parameters
// or history prints nothing and returns kLrOk.
void LrPrintIterationHistory(host::WorkArea& wa, int32_t model, int32_t& status) {
  status = kLrOk;
  const LrModelRecord* rec = LrModelInUse(wa, model);
  if (!rec || rec->nparms <= 0 || rec->history <= 0) return;
  const int32_t p = rec->nparms, rows = rec->histrows;
  const double* h = Doubles(wa, rec->history);
  int32_t m = 0;
  // Unused rows hold 0 as their iteration number, so m counts the rows in use. They must come
  // first, since the first m rows are the ones formatted and printed.
  for (int32_t i = 0; i < rows; ++i) m += h[i] != 0;
  if (m == 0 || (m == 1 && LROPT.iter > 1)) return;
  const int32_t c = p + 2;
  int32_t labels = 0, labelSize = 0, widths = 0, widthSize = 0, decimals = 0, decimalSize = 0;
  // Also runs when only some of the blocks were obtained; a block not yet asked for still has
  // handle 0 and size 0.
  auto giveBack = [&] {
    est::GiveInts(wa, labels, labelSize);
    est::GiveInts(wa, widths, widthSize);
    est::GiveInts(wa, decimals, decimalSize);
  };
  // Four integers make one 16-character label: with 3 parameters c is 5, so 20 integers hold 80
  // characters.
  if (!est::TakeInts(wa, 4 * c, labels, labelSize) || !est::TakeInts(wa, c, widths, widthSize) ||
      !est::TakeInts(wa, c, decimals, decimalSize)) {
    giveBack();
    status = kLrExhausted;
    return;
  }
  std::span<char> text(wa.bytes(host::Idx4{labels}), static_cast<size_t>(16 * c));
  std::fill(text.begin(), text.end(), ' ');
  host::CHMVCC("Iteration", 1, text, 1, 9);
  host::CHMVCC("Log Likelihood", 1, text, 17, 14);
  int32_t widest = 0;
  // Parameter labels start at offset 32, behind the two fixed 16-character ones.
  LrMatrixLabels(wa, model, 1, p, text.subspan(32), 16, 4, widest);
  // Re-read the blocks: the label routines may take work-area memory.
  text = std::span<char>(wa.bytes(host::Idx4{labels}), static_cast<size_t>(16 * c));
  h = Doubles(wa, rec->history);
  int32_t* w = est::Ints(wa, widths);
  int32_t* d = est::Ints(wa, decimals);
  w[0] = 9;
  d[0] = 0;
  for (int32_t j = 2; j <= c; ++j) {
    // The step from column to column is rows, not m, because unused rows still take up space in
    // each column.
    host::PUTFMT(h + static_cast<int64_t>(j - 1) * rows, m, w[j - 1], d[j - 1]);
    const int32_t used =
        host::ICHWDN(std::string_view(text.data() + 16 * (j - 1), 16), 16, ' ');
    // Three more than the wider of number and label keeps neighbouring columns apart.
    w[j - 1] = std::max(w[j - 1] + 3, used + 3);
  }
  host::PUTCSK(2, m + 3);
  LrPrintMatrix(true, "              Iteration History:", 32, 1, true, false, " ", 0, 0, false,
                false, nullptr, 4, 0, false, nullptr, 0, false, true, text.data(), 4, 4, 1, true,
                false, w, d, false, h, rows, m, c);
  giveBack();
}

namespace {
// The entries stand for chi-square, degrees of freedom and significance. A row with a single value
// uses just the first.
constexpr std::array<int32_t, 3> kFitWidths = {10, 5, 5};
constexpr std::array<int32_t, 3> kFitDecimals = {3, 0, 4};
constexpr std::array<int32_t, 3> kFitStops = {32, 38, 51};

void fitRow(std::string_view label, std::initializer_list<double> values) {
  std::array<char, 256> line{};
  const std::vector<double> v(values);
  host::PUTQRW(line, 51, label, static_cast<int32_t>(label.size()), 2,
               static_cast<int32_t>(v.size()), v.data(), kFitWidths.data(), kFitDecimals.data(),
               kFitStops.data(), false);
}
}  // namespace

// Each statistic counts as present only if its degrees of freedom are above 0; when none is, not
// even the blank line is printed.
void LrPrintFitStatistics(const double* st) {
  // The kSt constants count from 1, the array from 0.
  auto S = [&](int32_t k) { return st[k - 1]; };
  if (!(S(kStLLDf) > 0 || S(kStModelDf) > 0 || S(kStImprovDf) > 0 || S(kStGoodnessDf) > 0))
    return;
  host::PUTSKP(1);
  host::PUTCPG(5);
  if (S(kStLLDf) > 0) fitRow("-2 Log Likelihood", {-2.0 * S(kStLL)});
  if (S(kStGoodnessDf) > 0) fitRow("Goodness of Fit", {S(kStGoodness)});
  const bool model = S(kStModelDf) > 0, improvement = S(kStImprovDf) > 0;
  if (model || improvement) {
    host::PUTSKP(1);
    host::PUTCPG(4);
    std::array<char, 51> line{};
    line.fill(' ');
    // Start plus length of each heading gives the stop of its column in kFitStops: 22 + 10 = 32,
    // 36 + 2 = 38, 39 + 12 = 51.
    host::CHMVCC("Chi-Square", 1, line, 22, 10);
    host::CHMVCC("df", 1, line, 36, 2);
    host::CHMVCC("Significance", 1, line, 39, 12);
    host::PUTSTR(std::string_view(line.data(), line.size()), 51);
    host::PUTSKP(1);
  }
  if (model) fitRow("Model Chi-Square", {S(kStModelChi), S(kStModelDf), S(kStModelSig)});
  if (improvement) fitRow("Improvement", {S(kStImprovChi), S(kStImprovDf), S(kStImprovSig)});
  // Only a chi-square that was printed above can bring up the note.
  if ((model && S(kStModelChi) < 0) || (improvement && S(kStImprovChi) < 0)) {
    host::PUTCSK(1, 3);
    host::PUTSTR("Note:  A negative Chi-Square value indicates that the Chi-Square", 64);
    host::PUTSTR("       value has decreased from the previous step.", 50);
  }
}

// Work is done only while reportdue is 1; otherwise the call returns kLrOk without printing. The
// record is looked up again after calls that may take work-area memory, because a pointer from
// before could be stale.
void LrStepReport(host::WorkArea& wa, int32_t model, bool full, int32_t& status) {
  status = kLrModelNotInUse;
  LrModelRecord* rec = LrModelInUse(wa, model);
  if (!rec) return;
  status = kLrOk;
  if (rec->reportdue != 1) return;
  LrPrintTermination(rec->reason, rec->iterations, status);
  const bool history = LROPT.iter > 0 && rec->iterations > 0;
  if (status > 0) {
    // The history gets a status of its own, so running out of memory there cannot replace
    // kLrNotConverged.
    int32_t s = 0;
    if (history) LrPrintIterationHistory(wa, model, s);
    status = kLrNotConverged;
    if ((rec = LrModelInUse(wa, model))) rec->state = kStateFitFailed;
    return;
  }
  if (rec->state != kStateFitted) return;
  if (history) {
    LrPrintIterationHistory(wa, model, status);
    if (status > 0) return;
  }
  rec = LrModelInUse(wa, model);
  if (full) LrPrintFitStatistics(Doubles(wa, rec->stats));
  // A perfect fit ends here: its statistics are out, but the classification, coefficients,
  // correlations and plot are skipped.
  if (rec->reason == kReasonPerfectFit) {
    status = kLrPerfectFit;
    return;
  }
  LrClassificationTable(wa, Doubles(wa, rec->classsel), 1);
  if (LROPT.select) LrClassificationTable(wa, Doubles(wa, LrModelInUse(wa, model)->classunsel), 2);
  rec = LrModelInUse(wa, model);
  const int32_t p = rec->nparms;
  if (p > 0) {
    LrVariablesInEquation(wa, model, status);
    if (status != 0) return;
  }
  // Correlations need at least two parameters.
  if (LROPT.corr && p > 1) {
    LrPrintCorrelations(wa, model, status);
    if (status != 0) return;
    host::PUTSKP(2);
  }
  if (!full || !LROPT.classplot) return;
  // The plot takes 8 to 16 lines: page length 59 gives 16, 20 gives 12, and 10 gives 8.
  const int32_t height = std::max(8, std::min(16, host::CMNGLB.pagelength - 8));
  LrClassificationPlot(wa, model, height, status);
  if (status != 0) return;
  LrModelInUse(wa, model)->reportdue = 2;
}

}  // namespace lgr
