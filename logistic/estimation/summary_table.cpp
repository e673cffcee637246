// The PRINT SUMMARY table of a stepwise block (one row per step), and the two tests of the
// estimation driver: whether a split group can be estimated, and whether a model is empty.
#include <algorithm>
#include <array>
#include <string>

#include "host/blocks.h"
#include "host/editing.h"
#include "host/listing.h"
#include "host/rowprint.h"
#include "logistic/command/lr_blocks.h"
#include "logistic/estimation/estimation_support.h"
#include "logistic/estimation/lr_models.h"
#include "logistic/estimation/lr_reports.h"

namespace lgr {

namespace {
// At this width LrSummaryRow has 62 - 59 = 3 characters left for the term name; on a narrower page
// it prints nothing.
constexpr int32_t kNarrowest = 62;
// The three arrays run parallel to the values array in LrSummaryRow, so a change of column order
// must be made in all four.
constexpr std::array<int32_t, 8> kStops = {5, 15, 19, 25, 35, 39, 45, 53};
constexpr std::array<int32_t, 8> kWidths = {4, 9, 3, 5, 9, 3, 5, 6};
constexpr std::array<int32_t, 8> kDecimals = {0, 3, 0, 3, 3, 0, 3, 2};

void putText(std::span<char> line, int32_t column, std::string_view text) {
  host::CHMVCC(text, 1, line, column, static_cast<int32_t>(text.size()));
}

void summaryHeading() {
  host::PUTSKP(2);
  host::PUTCPG(10);
  std::array<char, 80> line{};
  line.fill(' ');
  putText(line, 8, "Improv.");
  putText(line, 28, "Model");
  putText(line, 46, "Correct");
  host::PUTSTR(std::string_view(line.data(), line.size()), 53);
  line.fill(' ');
  putText(line, 1, "Step");
  putText(line, 8, "Chi-Sq.");
  putText(line, 17, "df");
  putText(line, 22, "sig");
  putText(line, 28, "Chi-Sq.");
  putText(line, 37, "df");
  putText(line, 42, "sig");
  putText(line, 46, "Class %");
  putText(line, 58, "Variable");
  host::PUTSTR(std::string_view(line.data(), line.size()), 66);
}
}  // namespace

// The caller keeps heading for the whole block, so the heading is printed once, before the first
// row.
void LrSummaryRow(host::WorkArea& wa, int32_t model, int32_t step, bool& heading) {
  const LrModelRecord* rec = LrModelInUse(wa, model);
  if (!rec || host::CMNGLB.pagewidth < kNarrowest) return;
  if (!heading) {
    summaryHeading();
    heading = true;
  }
  std::array<char, 80> label{};
  label.fill(' ');
  // Redundant parameters do not count: 5 with 1 redundant against a parent's 3 gives 4 > 3, a term
  // that entered. An equal count reads as removed.
  putText(label, 1, rec->nparms - rec->nredund > rec->parentparms ? "  IN:" : " OUT:");
  // The name is cut to what the page and the 80-character label leave.
  std::string name = rec->stepterm > 0 ? est::TermName(wa, rec->stepterm) : std::string();
  // Page width 80 leaves 21 characters, 132 leaves 73. The cap of 74 is the label's 80 less the 6
  // before the name.
  const int32_t room = std::min(74, host::CMNGLB.pagewidth - 59);
  if (static_cast<int32_t>(name.size()) > room) name.resize(static_cast<size_t>(room));
  putText(label, 7, name);
  const int32_t namelen = static_cast<int32_t>(name.size());
  const double* st = est::Doubles(wa, rec->stats);
  const double* cl = est::Doubles(wa, rec->classsel);
  // Stays system-missing when there is no classification table or its cells add up to 0.
  double correct = host::CMNGLB.sysmis;
  if (cl) {
    // Cells 0 and 3 are the correct ones: 40, 10, 20, 30 gives 70 percent.
    const double total = cl[0] + cl[1] + cl[2] + cl[3];
    if (total != 0) correct = 100.0 * (cl[0] + cl[3]) / total;
  }
  const std::array<double, 8> values = {
      static_cast<double>(step), st[kStImprovChi - 1], st[kStImprovDf - 1],
      st[kStImprovSig - 1],      st[kStModelChi - 1],  st[kStModelDf - 1],
      st[kStModelSig - 1],       correct};
  std::array<char, 256> line{};
  host::PUTIRW(line, 53 + namelen + 6, std::string_view(label.data(), label.size()), 6 + namelen,
               54, 8, values.data(), kWidths.data(), kDecimals.data(), kStops.data(), false);
}

// A constant alone is enough to estimate, but cases are needed either way.
bool LrEstimationPossible() {
  return LRSPL.estcases > 0 && (LRSPL.estvars > 0 || LROPT.constant);
}

// A model not in use counts as empty; one with a constant does not, whatever its parameter count.
bool LrModelHasNoVariables(host::WorkArea& wa, int32_t model) {
  const LrModelRecord* rec = LrModelInUse(wa, model);
  if (!rec) return true;
  if (LROPT.constant) return false;
  return rec->nparms <= 0;
}

}  // namespace lgr
