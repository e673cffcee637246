// The coefficient table " Variables in the Equation ", the correlations of the estimates and
// the lines that name the terms a step entered or removed.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "host/blocks.h"
#include "host/dict.h"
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
using est::Ints;

namespace {

// Prints what is known of the terms in the model: their coefficients, the correlations of the
// estimates, and the names of those a step moved in or out. The two model tables work alike: they
// take a label block from the work area, have it filled, look the model record up again, print,
// and give the block back. A model not in use yields no output and status kLrOk. The step lines
// need no model, just term numbers and the dictionary.
constexpr std::array<int32_t, 7> kColumnWidths = {9, 10, 9, 6, 9, 8, 9};
// Each field is one narrower than its column above, which leaves a blank between neighbouring
// numbers: 8 in 9 for B, 9 in 10 for S.E.
constexpr std::array<int32_t, 7> kWidths = {8, 9, 8, 5, 8, 7, 8};
constexpr std::array<int32_t, 7> kDecimals = {4, 4, 4, 0, 4, 4, 4};

// Exp(B) without overflow. exp(709) is about 8.2E307, near the largest double, so anything above
// is shown as missing; below -708 the result is taken as 0. A missing coefficient stays missing.
double expB(double b) {
  if (b == host::CMNGLB.sysmis || b > 709) return host::CMNGLB.sysmis;
  if (b < -708) return 0.0;
  return std::exp(b);
}

using Line = std::array<char, 256>;

void put(std::span<char> line, int32_t column, std::string_view text) {
  host::CHMVCC(text, 1, line, column, static_cast<int32_t>(text.size()));
}

}  // namespace

// Lays out the columns from the label width, then walks the parameters in model order, putting a
// term row above the columns of a term that has more than one. The constant is held back and
// printed last.
void LrVariablesInEquation(host::WorkArea& wa, int32_t model, int32_t& status) {
  status = kLrOk;
  const LrModelRecord* rec = LrModelInUse(wa, model);
  if (!rec) return;
  const int32_t p = rec->nparms;
  // Nothing is left to print when every parameter is redundant.
  if (p - rec->nredund <= 0) return;
  std::array<int32_t, 7> stops{};
  int32_t at = 4;
  // Running sums from 4 give stops 13, 23, 32, 38, 47, 55 and 64. They are relative to the label
  // width, which is added once it is known.
  for (size_t i = 0; i < stops.size(); ++i) stops[i] = at += kColumnWidths[i];
  const int32_t page = host::CMNGLB.pagewidth;
  // With the last stop at 64, at least 8 label columns require a page of 72 or more.
  if (stops[6] + 8 > page) return;
  const int32_t avail = page - stops[6];
  const int32_t cells = (avail + 3) / 4;
  int32_t labels = 0, labelSize = 0;
  if (!est::TakeInts(wa, p * cells, labels, labelSize)) {
    status = kLrExhausted;
    return;
  }
  std::span<char> text(wa.bytes(host::Idx4{labels}), static_cast<size_t>(4 * p * cells));
  int32_t widest = 0;
  LrTableLabels(wa, model, 1, p, text, avail, cells, widest);
  text = std::span<char>(wa.bytes(host::Idx4{labels}), static_cast<size_t>(4 * p * cells));
  rec = LrModelInUse(wa, model);
  const int32_t maxw = std::min(std::max(widest, 8), avail);
  // With the minimum label width of 8 the stops become 21 to 72, and the last one is also the line
  // length.
  for (int32_t& s : stops) s += maxw;
  const int32_t L = stops[6];
  // nt is the run length inside termwald, which holds Wald, significance and R one after another.
  const int32_t nt = std::max(1, rec->nmodelterms);

  Line title{};
  title.fill(' ');
  host::CHNFLC(title, 1, L, '-');
  put(title, L / 2 - 13, " Variables in the Equation ");
  host::PUTSKP(1);
  host::PUTCPG(nt + p + 4);
  host::PUTSTR(std::string_view(title.data(), title.size()), L);
  host::PUTSKP(1);
  Line heading{};
  heading.fill(' ');
  put(heading, 1, "Variable");
  put(heading, stops[0] - 1, "B");
  put(heading, stops[1] - 4, "S.E.");
  put(heading, stops[2] - 4, "Wald");
  put(heading, stops[3] - 2, "df");
  put(heading, stops[4] - 3, "Sig");
  put(heading, stops[5] - 1, "R");
  put(heading, stops[6] - 6, "Exp(B)");
  host::PUTSTR(std::string_view(heading.data(), heading.size()), L);
  host::PUTSKP(1);

  const double* ps = Doubles(wa, rec->parmstats);
  const double* tw = Doubles(wa, rec->termwald);
  const int32_t* redund = Ints(wa, rec->redund);
  auto flagged = [&](int32_t k) { return redund && redund[k - 1] != 0; };
  // parmstats is stored column by column with p values in each: B, S.E., Wald, significance, R.
  // Both k and col count from 1.
  auto parm = [&](int32_t k, int32_t col) { return ps[static_cast<int64_t>(col - 1) * p + k - 1]; };
  static constexpr std::array<bool, 7> kParmFlags = {true, true, false, false, false, false, false};
  Line line{};
  auto parameterRow = [&](int32_t k, std::string_view label, int32_t column) {
    const double b = parm(k, 1);
    // The degrees of freedom of a single parameter are 1 and Exp(B) is computed here; neither is
    // stored in parmstats.
    const std::array<double, 7> v = {b, parm(k, 2), parm(k, 3), 1.0, parm(k, 4), parm(k, 5), expB(b)};
    host::PUTIRS(line, L, label, static_cast<int32_t>(label.size()), column, 7, v.data(),
                 kWidths.data(), kDecimals.data(), stops.data(), kParmFlags.data());
  };
  int32_t term = 0, last = -1, indent = 1, slot = 0;
  for (int32_t k = 1; k <= p; ++k) {
    int32_t v = 0, n = 0, t = 0;
    LrParameterTerm(wa, model, k, v, n, t);
    // The constant has no term. It is skipped without using a label slot or raising the term
    // count.
    if (v == 0) continue;
    if (n == 0) {
      ++term;
      if (!flagged(k)) parameterRow(k, est::TermName(wa, v), 1);
      continue;
    }
    if (v != last) {
      // The term is counted at its first column even if that one is redundant; otherwise the later
      // terms would read the wrong entries of termwald.
      if (n == 1) ++term;
      if (!flagged(k)) {
        if (t > 1) {
          const int32_t dft = t - est::FlagsSet(redund, k - n + 1, t);
          const std::string name = est::TermName(wa, v);
          const std::array<double, 4> values = {tw[term - 1], static_cast<double>(dft),
                                                tw[nt + term - 1], tw[2 * nt + term - 1]};
          static constexpr std::array<bool, 4> kNoFlags = {false, false, false, false};
          // Offset 2 starts the four values in the Wald column, so B, S.E. and Exp(B) stay blank
          // on a term row.
          host::PUTIRS(line, L, name, static_cast<int32_t>(name.size()), 1, 4, values.data(),
                       kWidths.data() + 2, kDecimals.data() + 2, stops.data() + 2,
                       kNoFlags.data());
          // Set when the term row has been printed, so a term whose first column is redundant
          // still gets its row at the next usable column.
          last = v;
          indent = 2;
        } else {
          indent = 1;
        }
      }
    }
    if (!flagged(k)) {
      const char* s = text.data() + static_cast<int64_t>(slot) * 4 * cells;
      const int32_t used = host::ICHWDN(std::string_view(s, static_cast<size_t>(4 * cells)),
                                        std::min(avail, 4 * cells), ' ');
      parameterRow(k, std::string_view(s, static_cast<size_t>(used)), indent);
    }
    // Redundant columns have a label slot too, so the slot advances whether or not a row was
    // printed.
    ++slot;
  }
  int32_t v = 0, n = 0, t = 0;
  LrParameterTerm(wa, model, 1, v, n, t);
  // A constant is parameter 1. It gets five values, leaving R and Exp(B) empty.
  if (v == 0 && LROPT.constant) {
    const std::array<double, 5> values = {parm(1, 1), parm(1, 2), parm(1, 3), 1.0, parm(1, 4)};
    host::PUTIRS(line, L, "Constant", 8, 1, 5, values.data(), kWidths.data(), kDecimals.data(),
                 stops.data(), kParmFlags.data());
  }
  est::GiveInts(wa, labels, labelSize);
}

// Prints the p by p correlation matrix if the model has one; without it the call does nothing and
// reports kLrOk. The same labels are passed for both sides of the matrix.
void LrPrintCorrelations(host::WorkArea& wa, int32_t model, int32_t& status) {
  status = kLrOk;
  const LrModelRecord* rec = LrModelInUse(wa, model);
  if (!rec || rec->correl <= 0) return;
  const int32_t p = rec->nparms;
  int32_t labels = 0, labelSize = 0;
  // Four words per parameter give each label 16 characters.
  if (!est::TakeInts(wa, 4 * p, labels, labelSize)) {
    status = kLrExhausted;
    return;
  }
  std::span<char> text(wa.bytes(host::Idx4{labels}), static_cast<size_t>(16 * p));
  int32_t widest = 0;
  LrMatrixLabels(wa, model, 1, p, text, 16, 4, widest);
  rec = LrModelInUse(wa, model);
  // The minimum of 8 is the length of a value such as -0.12345 with five decimals.
  int32_t g = std::max(widest + 2, 8);
  const int32_t decimals = 5;
  host::PUTCSK(2, p + 3);
  const char* labelText = wa.bytes(host::Idx4{labels});
  LrPrintMatrix(true, "Correlation Matrix:", 19, 1, true, false, " ", 0, 0, false, true,
                labelText, 4, 0, false, nullptr, 0, false, true, labelText, 4, 4, 1, true, true,
                &g, &decimals, false, Doubles(wa, rec->correl), p, p, p);
  est::GiveInts(wa, labels, labelSize);
}

void LrPrintStepTerms(host::WorkArea& wa, int32_t step, const int32_t* list, int32_t count,
                      bool removed) {
  if (count <= 0) return;
  host::PUTSKP(1);
  host::PUTCPG(count + 1);
  // Both wordings are 34 characters long, so one length serves either.
  host::PUTSTR(removed ? "Variable(s) Removed on Step Number" : "Variable(s) Entered on Step Number",
               34);
  std::array<char, 18> prefix{};
  prefix.fill(' ');
  int32_t n = 0;
  host::ENCODL(step, prefix, 1, n);
  put(prefix, n + 1, "..");
  // The step number's digits plus two dots: step 12 gives "12.." and length 4.
  int32_t length = n + 2;
  const std::string_view lead(prefix.data(), prefix.size());
  for (int32_t i = 0; i < count; ++i) {
    const int32_t e = list[i];
    const std::string name = est::TermName(wa, e);
    // An interaction has no dictionary variable of its own, so its name is printed without a
    // variable label.
    if (est::VariableWord(wa, e, tbl::kVeType) == kEntryInteraction) {
      LrPrintTermList(lead, length, name, 11, static_cast<int32_t>(name.size()), "", 0);
    } else {
      // The dictionary entry must be loaded first, since VRLABG is given no variable and works on
      // the current one.
      host::DICGET(wa, est::VariableWord(wa, e, tbl::kVeDictvar));
      std::array<char, 120> label{};
      int32_t labelLength = 0;
      host::VRLABG(120, label, labelLength);
      host::PUT3SA(lead, length, 1, 0, name, static_cast<int32_t>(name.size()), 11, 0,
                   std::string_view(label.data(), label.size()), std::max(0, labelLength), 21, 0);
    }
    // A zero length drops the step number from the second term on, while the names stay at column
    // 11.
    length = 0;
  }
}

}  // namespace lgr
