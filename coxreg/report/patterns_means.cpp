// Covariate patterns (one design vector and x'b per pattern) and the means table.
#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

#include "coxreg/cases/categorical_table.h"
#include "coxreg/cases/design_columns.h"
#include "coxreg/command/cox_block.h"
#include "coxreg/estimation.h"
#include "coxreg/fit/term_table.h"
#include "coxreg/report/pattern_walk.h"
#include "coxreg/report/term_labels.h"
#include "coxreg/shared/output_line.h"
#include "host/blocks.h"
#include "host/dict.h"
#include "host/editing.h"
#include "host/errors.h"
#include "host/kernels.h"
#include "host/listing.h"
#include "host/lists.h"
#include "host/pool.h"
#include "host/sets.h"
#include "host/tempmat.h"

namespace cox {
namespace {

using velkreg::LineAppendFill;
using velkreg::LineAppendInteger;
using velkreg::LineAppendReal;
using velkreg::LineAppendText;
using velkreg::LineCount;
using velkreg::LineEmit;
using velkreg::LineFillToColumn;
using velkreg::LineStart;

// Turns each PATTERN specification into design vectors and their x'b, and prints the means table
// with those vectors beside the means. CXPVAL counts the patterns, allocates for them, then has
// CXGMIP describe each one in a scratch table from which CxInteractionValues forms the vector. A
// specification with a BY term yields one pattern per category, in ascending order, and the plots
// count patterns in that same order. The vectors lie one after another, ncovar values each, and
// CxMeansTable indexes them that way.
constexpr int32_t kMsgPatternNoRoom = 18890;
constexpr int32_t kMsgPatternValueUnknown = 18889;
// These limits keep exp(d) a finite, normal double for the plots, which raise e to the same
// difference: exp(709) is still finite, while exp(710) overflows.
constexpr double kLowestDifference = -708.0;
constexpr double kHighestDifference = 709.0;

// The line that names a pattern value that is not one of its covariate's categories.
void reportUnknownValue(int32_t variable, const host::Cell8& value) {
  host::ERROR(kMsgPatternValueUnknown, 1, 2);
  host::DICGET(variable);
  const std::string_view name8(host::CMADIC.varname, 8);
  const int32_t nameLength = host::ICHWDC(name8, 1, 8, 32);
  int32_t type = 0, width = 0, decimals = 0;
  host::DIFDEC(host::CMNDIC.prtfmt, type, width, decimals);
  std::array<char, 40> text{};
  const int32_t written = host::OBOCV(value, type, std::min(width, 40), decimals, text);
  std::array<char, 256> line{};
  LineStart(line);
  LineAppendText(line, "For the variable ");
  LineAppendText(line, name8.substr(0, static_cast<size_t>(nameLength)));
  LineAppendText(line, " the following value");
  LineAppendText(line, " was not found: ");
  // The fixed wording takes 53 characters, so holding name and value together to 27 keeps the line
  // within 80. A name of 8 characters leaves 19 for the value.
  const int32_t shown = std::max(0, std::min({width, 27 - nameLength, written}));
  LineAppendText(line, std::string_view(text.data(), static_cast<size_t>(shown)));
  host::DSPLCK(1, 1);
  LineEmit(1, 1, line);
}

// The first term 1..t that has just the variable v, 0 when none.
int32_t singleVariableTerm(host::WorkArea& wa, const int32_t* trm, int32_t t, int32_t v) {
  // The search includes term t itself, so a single-variable term finds itself or an earlier
  // duplicate. An interaction finds a variable only if its main effect stands before it.
  for (int32_t j = 1; j <= t; ++j)
    if (termVariableCount(trm, j) == 1 && wa.i32(host::Idx4{termVariableIndex(trm, j)}) == v)
      return j;
  return 0;
}

}  // namespace

// Writes (capacity > 0) or only sizes the table from which CxInteractionValues forms one
// pattern's design values; used := the cells it takes.
void CXGMIP(host::WorkArea& wa, const int32_t* trm, const PatternElement& element,
            int32_t byReference, int32_t tableIndex, int32_t capacity, int32_t& used) {
  const CoxBlock& b = CXBLK;
  double undefined = 0.0;
  host::PCINMS(undefined);
  auto cell = [&](int32_t pos) -> int32_t& { return wa.i32(host::Idx4{tableIndex + pos - 1}); };
  const int32_t byTerm = element.byTerm(wa);
  const int32_t byVariable = byTerm != 0 ? wa.i32(host::Idx4{termVariableIndex(trm, byTerm)}) : 0;
  const int32_t n = element.pairs(wa);
  // Each term takes one cell for its variable count and four per variable: design columns, a zero,
  // the index of the cell that follows, and the index of the values to use. A term of two
  // variables so takes 1 + 2 * 4 = 9 cells. A zero count ends the table.
  int32_t last = 0, pos = 0;
  for (int32_t t = 1; t <= b.ntrm; ++t) {
    pos = last + 1;
    const int32_t nvar = termVariableCount(trm, t);
    if (pos <= capacity) cell(pos) = nvar;
    int32_t product = 1;
    for (int32_t i = 0; i < nvar; ++i) {
      pos += 4;
      // While sizing with capacity 0 nothing is stored, but pos still advances, so the cell count
      // comes from the same walk that later writes.
      if (pos > capacity) continue;
      const int32_t v = wa.i32(host::Idx4{termVariableIndex(trm, t) + i});
      const int32_t j = singleVariableTerm(wa, trm, t, v);
      if (j == 0) host::ASSERT("blk1 .le. blk", "CXGMIP");
      const bool categorical = b.varset != 0 && host::XSTHAS(b.varset, v);
      int32_t columns = 1, entry = 0;
      if (categorical) {
        entry = categoricalEntryOf(wa, v);
        if (entry == 0) host::ASSERT("cv .lt. ncatv", "CXGMIP");
        // A categorical variable has one design column fewer than categories, so 4 categories give
        // 3 columns.
        columns = entry ? CategoricalEntry(wa, b.cattab, entry).categories() - 1 : 0;
      }
      cell(pos - 3) = columns;
      cell(pos - 2) = 0;
      // This is the index of the fourth cell, cell(pos), not of the values themselves.
      cell(pos - 1) = tableIndex + pos - 1;
      bool given = false;
      // The pairs of an element name terms, not variables, so the variable is matched by its
      // single-variable term j. The value stands at the same position in the parallel list of
      // values.
      const int32_t p = j != 0 && n > 0 ? host::QIMTC(j, element.terms(wa), n) : 0;
      if (p > 0) {
        host::Cell8& value = wa.cell(host::Idx8{element.values(wa) + p - 1});
        if (!categorical) {
          cell(pos) = element.values(wa) + p - 1;
          given = true;
        } else if (value.d != undefined && entry != 0) {
          const host::Idx8 row =
              host::TMCGET(wa, wa, CategoricalEntry(wa, b.cattab, entry).table(), value.d);
          if (row.v != 0) {
            cell(pos) = row.v;
            given = true;
          } else {
            // Reported once: the value is replaced for the rest of the command.
            reportUnknownValue(v, value);
            value.d = undefined;
          }
        }
      } else if (v == byVariable && byReference != 0) {
        cell(pos) = byReference;
        given = true;
      }
      // Whatever the pattern leaves open points at the means, starting at the first design column
      // of the variable's own term.
      if (!given) cell(pos) = b.xmean + (j != 0 ? termFirstColumn(trm, j) : 1) - 1;
      product *= cell(pos - 3);
    }
    // A term without design columns does not move last, so the next term overwrites its cells.
    // Sizing leaves product at 1 and counts such terms too, so the size is never too small.
    if (product != 0) last = pos;
  }
  pos += 1;
  if (last + 1 <= capacity) cell(last + 1) = 0;
  used = std::max(pos, last + 1);
}

// Forms pattern k's design values into its slot of the pattern vectors.
void CxPatternVector(host::WorkArea& wa, const int32_t* trm, const PatternElement& element,
                     int32_t byReference, int32_t tableIndex, int32_t tableSize, int32_t k,
                     int32_t ncovar, double* patterns) {
  int32_t used = 0;
  CXGMIP(wa, trm, element, byReference, tableIndex, tableSize, used);
  CxInteractionValues(wa, &wa.i32(host::Idx4{tableIndex}),
                      patterns + static_cast<int64_t>(k - 1) * ncovar);
}

// x'b of pattern k, and whether it stays within -708..709 of x̄'B.
void CxPatternXBeta(int32_t k, int32_t ncovar, const double* patterns, const double* beta,
                    double* xb, double meanXb, bool& inRange) {
  // Without cases there is no estimate to apply: x'b becomes system-missing and inRange is left as
  // it was.
  if (CXBLK.ncases == 0) {
    xb[k - 1] = host::CMNGLB.sysmis;
    return;
  }
  xb[k - 1] = host::DDOT(ncovar, beta, 1, patterns + static_cast<int64_t>(k - 1) * ncovar, 1);
  const double d = xb[k - 1] - meanXb;
  // The flag only ever goes from true to false, so one pattern out of range decides for the whole
  // list. A difference that is not a number also fails both comparisons.
  if (inRange) inRange = d >= kLowestDifference && d <= kHighestDifference;
}

// Runs in two passes that must agree: the first counts patterns to size the vectors, the second
// fills them with k running from 1 to npat. The vectors stay in pool level 8 for the caller, while
// the scratch table in level 9 is freed before returning.
void CXPVAL(host::WorkArea& wa, const int32_t* cattab, const int32_t* trm,
            const int32_t* varsetCells, const double* beta, int32_t& npat, int32_t& xbIndex,
            int32_t& patternIndex, double meanXb, bool& allInRange) {
  (void)cattab;
  (void)varsetCells;
  const CoxBlock& b = CXBLK;
  if (b.ptllst == 0) host::ASSERT("ptllst .ne. 0", "CXPVAL");
  int32_t error = 0;
  allInRange = true;
  npat = 0;
  xbIndex = 1;
  patternIndex = 1;
  if (b.ptllst == 0) return;
  std::vector<PatternElement> elements;
  host::LSTRES(b.ptllst);
  for (int32_t e = host::LSTNXT(b.ptllst); e != 0; e = host::LSTNXT(b.ptllst))
    elements.push_back(PatternElement{e});
  for (const PatternElement& e : elements) {
    if (e.byTerm(wa) == 0) {
      ++npat;
    } else if (const int32_t entry = byCovariateEntry(wa, trm, e.byTerm(wa), "CXPVAL")) {
      npat += CategoricalEntry(wa, b.cattab, entry).categories();
    }
  }
  int32_t tableSize = 0;
  // The table size depends on the terms and their variables alone, so the first element serves to
  // size it for all of them.
  if (!elements.empty()) CXGMIP(wa, trm, elements.front(), 0, 1, 0, tableSize);
  int32_t xbCells = 0, table = 0;
  host::SPLGTB(wa, 8, xbCells, 8, npat, 8);
  host::SPLGTB(wa, 8, patternIndex, 8, npat * b.ncovar, 8);
  host::SPLGTB(wa, 9, table, 4, tableSize, 4);
  // With an error set here the filling loop stops before its first use of the pointers, which may
  // be null.
  if (xbCells == 0 || patternIndex == 0 || table == 0) error = kMsgPatternNoRoom;
  double* xb = xbCells ? &wa.f64(host::Idx8{xbCells}) : nullptr;
  double* patterns = patternIndex ? &wa.f64(host::Idx8{patternIndex}) : nullptr;
  int32_t k = 0;
  for (const PatternElement& e : elements) {
    if (error != 0) break;
    if (e.byTerm(wa) == 0) {
      ++k;
      CxPatternVector(wa, trm, e, 0, table, tableSize, k, b.ncovar, patterns);
      CxPatternXBeta(k, b.ncovar, patterns, beta, xb, meanXb, allInRange);
      continue;
    }
    const int32_t entry = byCovariateEntry(wa, trm, e.byTerm(wa), "CXPVAL");
    if (entry == 0) continue;
    const SortedCategories categories(wa, entry);
    if (!categories.open()) {
      error = kMsgPatternNoRoom;
      break;
    }
    // Each category takes the next pattern number, so a BY term with 3 categories after pattern 2
    // gives patterns 3, 4 and 5.
    for (int32_t c = 1; c <= categories.count(); ++c) {
      ++k;
      CxPatternVector(wa, trm, e, categories.designValues(c), table, tableSize, k, b.ncovar,
                      patterns);
      CxPatternXBeta(k, b.ncovar, patterns, beta, xb, meanXb, allInRange);
    }
  }
  if (error != 0) host::ERROR(error, 1, 3);
  // The caller reads both vectors by their 8-byte index.
  xbIndex = xbCells ? xbCells : 1;
  if (patternIndex == 0) patternIndex = 1;
  host::SPLFRE(wa, 9);
}

// Prints the patterns in panels of four, repeating the label and mean columns in each. With no
// patterns there is still one panel, in which first is 1 and last 0, so the pattern loops do
// nothing.
void CxMeansTable(host::WorkArea& wa, const int32_t* trm, int32_t ncovar, int32_t npat,
                  const double* patterns, const double* xmean) {
  const CoxBlock& b = CXBLK;
  // The label column gives up 12 characters per pattern shown: 65 with none, 41 with two, 17 with
  // four, and never below 8.
  const int32_t W = std::max(8, std::min(b.trmwid, 65 - 12 * std::min(npat, 4)));
  const int32_t panels = std::max(1, (npat + 3) / 4);
  const int32_t left = host::DSPLRM(1);
  if (left < ncovar + 5 && left <= 20) host::DSPLCK(1, -1);
  std::array<char, 256> line{}, label{};
  LineStart(line);
  LineAppendText(line, npat != 0 ? "Covariate Means and Pattern Values" : "Covariate Means");
  host::DSPLCK(1, 2);
  LineEmit(1, 2, line);
  int32_t last = 0;
  for (int32_t panel = 1; panel <= panels; ++panel) {
    const int32_t first = last + 1;
    last = std::min(first + 3, npat);
    LineStart(line);
    LineAppendText(line, "Variable");
    LineAppendFill(line, W + 1, " ");
    LineAppendText(line, "Mean ");
    for (int32_t k = first; k <= last; ++k) {
      LineAppendText(line, "  Pattern ");
      const int32_t before = LineCount(line);
      LineAppendInteger(line, k, 0);
      // A pattern heading takes 12 columns, 10 for the text and 2 for the number, so a one-digit
      // number is followed by one blank.
      LineAppendFill(line, 2 - (LineCount(line) - before), " ");
    }
    host::DSPLCK(1, 2);
    LineEmit(1, 2, line);
    LineStart(line);
    host::DSPLCK(1, 1);
    LineEmit(1, 1, line);
    std::array<char, 10> digits{};
    int32_t d = 0;
    // d is the digit count of the panel's last pattern number. Values are moved right by d and
    // padded by 2 - d, so they end under that number's last digit and still fill 12 columns.
    if (last >= first) host::ENCDLC(last, digits, d);
    for (int32_t t = 1; t <= b.ntrm; ++t) {
      const int32_t firstCol = termFirstColumn(trm, t);
      for (int32_t c = firstCol; c <= termLastColumn(trm, t); ++c) {
        CxCategoryTermLabel(wa, t, trm, W, c - firstCol, label, true);
        LineStart(line);
        velkreg::LineAppendLine(line, label);
        LineFillToColumn(line, W + 1, " ");
        LineAppendReal(line, xmean[c - 1], 12, 4, 0.0001);
        LineAppendText(line, " ");
        for (int32_t k = first; k <= last; ++k) {
          const double value = patterns[static_cast<int64_t>(k - 1) * ncovar + c - 1];
          // Exact comparison works because an open covariate takes its value from the means
          // themselves. A given value that happens to equal the mean is also printed as "mean".
          if (value == xmean[c - 1]) {
            LineAppendFill(line, d + 6, " ");
            LineAppendText(line, "mean");
          } else {
            LineAppendFill(line, d, " ");
            LineAppendReal(line, value, 10, 4, 0.0001);
          }
          LineAppendFill(line, 2 - d, " ");
        }
        host::DSPLCK(1, 1);
        LineEmit(1, 1, line);
      }
    }
  }
}

}  // namespace cox
