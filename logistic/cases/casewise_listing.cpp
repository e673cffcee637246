// The casewise listing's columns, headings, rows, legend and DfBeta table.
#include "logistic/cases/casewise_listing.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "host/blocks.h"
#include "host/dict.h"
#include "host/editing.h"
#include "host/listing.h"
#include "host/lists.h"
#include "host/rowprint.h"
#include "logistic/cases/saved_variables.h"
#include "logistic/command/lr_blocks.h"
#include "logistic/command/lr_support.h"
#include "logistic/estimation/lr_models.h"

namespace lgr {
namespace {

using host::Idx4;

// At 9 characters a column after the first 20, this holds 26 columns (20 + 9 * 26 = 254). putRight
// does not check the line's end, so kMaxListedColumns must not grow past what fits here.
constexpr int32_t kLine = 255;

// Reads field f of entry e's record in the block at LRSPL.cwvars. It does not test that the block
// exists; LrListCase checks cwvars for 0 before it comes here.
int32_t dfbetaWord(host::WorkArea& wa, int32_t e, int32_t f) {
  return wa.i32(Idx4{RecordCell(LRSPL.cwvars, e, tbl::kDbCells, f)});
}
// Two steps: the entry's kDbMarks word is itself the index of a list of flags, one per position
// counted from 1. A marked position owns one DfBeta column.
bool marked(host::WorkArea& wa, int32_t e, int32_t position) {
  return wa.i32(Idx4{dfbetaWord(wa, e, tbl::kDbMarks) + position - 1}) != 0;
}
// Whether value is among the count integers at list; an empty list may have no block (index 0).
bool inList(int32_t value, int32_t list, int32_t count, host::WorkArea& wa) {
  return count > 0 && host::QSTIIN(value, &wa.i32(Idx4{list}), count) != 0;
}
// The code of the i-th requested statistic, i from 1. Codes count from 1 too, hence the code - 1
// in the lookups of headings and statistics.
int32_t caseCode(host::WorkArea& wa, int32_t i) { return wa.i32(Idx4{LROPT.caselist + i - 1}); }

// Writes text right-justified in the field of `width` characters that begins at `position`;
// a text longer than the field keeps its first characters.
void putRight(char* line, int32_t position, int32_t width, std::string_view text) {
  // "Dev" at position 21 with width 8 gives n = 3 and lands on characters 26 to 28.
  const int32_t n = std::min<int32_t>(int32_t(text.size()), width);
  std::memcpy(line + position - 1 + width - n, text.data(), size_t(n));
}

// The name of listing column DFBn.
std::string dfbetaColumnName(int32_t n) {
  char name[8];
  std::memset(name, ' ', 8);
  bool error = false;
  host::NVNAME("DFB", 3, n, -1, name, error);
  return std::string(name, size_t(host::ICHWDN(std::string_view(name, 8), 8, ' ')));
}

}  // namespace

// Statistics get the room first and DfBetas what is left. With a page width of 80, fit is (80 -
// 20) / 9 = 6; 4 statistics and 5 requested DfBetas then give nstat 4, ndfbeta 2, total 6, while
// ndfbreq stays 5 for the warning.
void LrCasewiseColumns(int32_t& nstat, int32_t& ndfbeta, int32_t& total, int32_t& ndfbreq,
                       host::WorkArea& wa) {
  nstat = ndfbeta = total = ndfbreq = 0;
  const int32_t fit = std::min((host::CMNGLB.pagewidth - 20) / 9, kMaxListedColumns);
  if (fit <= 0) return;
  nstat = std::min(LROPT.ncase, fit);
  if (LROPT.casedfbeta) ndfbreq = LrDfbetaCount(wa) + (LROPT.constant ? 1 : 0);
  ndfbeta = std::min(ndfbreq, fit - nstat);
  total = nstat + ndfbeta;
}

void LrWarnNarrowPage(int32_t total, int32_t ndfbreq) {
  const int32_t requested = LROPT.ncase + (LROPT.casedfbeta ? ndfbreq : 0);
  if (total > 0) host::LINECT(0);
  if (total >= requested) return;
  if (total == 0) host::PUTSKP(1);
  host::PUTSTR("***WARNING: Page too narrow to print all requested variables.", 61);
  host::PUT2SI("Requested number: ", 18, true, requested, ";  Number reported: ", 20, true, total);
}

void LrPrintCasewiseHeader(bool withId, int32_t nstat, int32_t ndfbeta) {
  static constexpr std::string_view kHeadings[] = {"Pred", "PGroup", "Resid", "SResid", "Lever",
                                                   "Cook", "ZResid", "Dev",   "LResid"};
  host::WorkArea& wa = host::theWorkArea();
  // The same grid as in LrListCase: 20 characters for the case's identity and observed group, then
  // 9 per column. Change both together, or the headings no longer stand over their values.
  const int32_t width = 20 + 9 * (nstat + ndfbeta);
  char line[kLine];
  std::memset(line, ' ', sizeof line);
  if (withId)
    std::memcpy(line + 6, "ID", 2);
  else
    std::memcpy(line + 4, "CASE", 4);
  std::memcpy(line + 10, "Observed", 8);
  if (ndfbeta > 0) {
    const int32_t at = 21 + 9 * nstat;
    std::memcpy(line + at - 1, "DFBetas", 7);
    // Draws dashes (character 45) from the title to the end of the last DfBeta column. With nstat
    // 4 and ndfbeta 2 the title takes 57 to 63 and the 11 dashes 64 to 74, which is also width.
    host::CHNFLC(line, at + 7, 9 * ndfbeta - 7, 45);
  }
  host::PUTSTR(std::string_view(line, kLine), std::min(width, kLine));
  std::memset(line, ' ', sizeof line);
  // Must precede the copy below, which takes the dependent's name from CMADIC.
  host::DICGET(LROPT.depvar);
  std::memcpy(line + 10, host::CMADIC.varname, 8);
  for (int32_t i = 1; i <= nstat; ++i) {
    const int32_t code = caseCode(wa, i);
    if (code >= 1 && code <= 9) putRight(line, 21 + 9 * (i - 1), 8, kHeadings[code - 1]);
  }
  int32_t n = 0;
  for (int32_t i = 1; i <= ndfbeta; ++i) {
    // The constant is DFB0 and does not advance n, so the other columns start at DFB1 with or
    // without it. LrPrintDfbetaTable numbers its rows the same way.
    const std::string name = LROPT.constant && i == 1 ? "DFB0" : dfbetaColumnName(++n);
    putRight(line, 21 + 9 * (nstat + i - 1), 8, name);
  }
  host::PUTSTR(std::string_view(line, kLine), std::min(width, kLine));
}

void LrListCase(const LrListedCase& c, int32_t model, int32_t nstat, int32_t total,
                host::WorkArea& wa) {
  const double sysmis = host::CMNGLB.sysmis;
  char prefix[18];
  std::memset(prefix, ' ', sizeof prefix);
  std::memcpy(prefix, c.id, 8);
  prefix[9] = c.code > 0 ? 'S' : 'U';
  prefix[11] = c.y == sysmis ? '.' : (c.y == 0.0 ? c.symbols[0] : c.symbols[1]);
  const double pgroup = c.statistics[kStatPgroup - 1];
  // Stars an observed value that differs from the predicted group; a case with a missing observed
  // value gets none.
  if (c.y != sysmis && c.y != pgroup) prefix[13] = prefix[14] = '*';
  // Starting from system-missing leaves a column missing when this group's model has no parameter
  // for it. At least one element is kept so that the array is not empty when total is 0.
  std::vector<double> values(size_t(std::max(total, 1)), sysmis);
  std::vector<int32_t> widths(kMaxListedColumns, 8), decimals(kMaxListedColumns, 4);
  char symbol[8];
  std::memset(symbol, ' ', sizeof symbol);
  int32_t symbolColumn = 0;
  for (int32_t i = 1; i <= nstat; ++i) {
    const int32_t code = caseCode(wa, i);
    values[size_t(i - 1)] = c.statistics[code - 1];
    // The predicted group is shown as the category's symbol, so its column is remembered for
    // PUTQRQ. symbolColumn stays 0 when this statistic was not requested.
    if (code == kStatPgroup) {
      symbol[5] = pgroup == sysmis ? '.' : (pgroup == 0.0 ? c.symbols[0] : c.symbols[1]);
      symbolColumn = 21 + 9 * (i - 1);
    }
  }
  // c.dfbeta follows the model's order (constant, then its terms), while the columns follow the
  // variable table and its marked positions. m walks the first order; put places each value in the
  // second.
  if (c.dfbeta != nullptr && total > nstat && LRSPL.cwvars != 0) {
    auto put = [&](int32_t column, double value) {
      // Drops values whose column was cut off by the page width. The callers' m++ still happens,
      // so later values stay in step.
      if (column >= 1 && column <= total) values[size_t(column - 1)] = value;
    };
    int32_t m = 0;
    if (LROPT.constant) put(nstat + 1, c.dfbeta[m++]);
    int32_t count = 0, list = 0, firstcols = 0;
    LrModelTermList(model, 2, count, list, firstcols, wa);
    const int32_t vt = wa.i32(Idx4{LRSPL.valuetables + LRSPL.split - 1});
    for (int32_t t = 0; t < count; ++t) {
      const int32_t e = wa.i32(Idx4{list + t});
      int32_t first = nstat + 1 + (LROPT.constant ? 1 : 0);
      // Skips the columns of the entries before e, whether or not they are in this model. With
      // nstat 2, a constant, and 1 and 3 marked positions in entries 1 and 2, entry 3 starts at
      // column 4 + 1 + 3 = 8.
      for (int32_t u = 1; u < e; ++u) first += dfbetaWord(wa, u, tbl::kDbMarked);
      if (LrEntryCell(wa, e, tbl::kVeType) == kEntryNumeric) {
        put(first, c.dfbeta[m++]);
        continue;
      }
      const int32_t ncols = LrValueCell(wa, vt, e, tbl::kVtNcols);
      const int32_t collist = LrValueCell(wa, vt, e, tbl::kVtColList);
      for (int32_t j = 0; j < ncols; ++j) {
        const int32_t position = wa.i32(Idx4{collist + j});
        int32_t before = 0;
        // The offset counts marked positions, not positions: with marks 1, 0, 1, position 3 goes
        // to first + 1.
        for (int32_t p = 1; p < position; ++p) before += marked(wa, e, p);
        put(first + before, c.dfbeta[m++]);
      }
    }
  }
  host::PUTQRQ(std::string_view(prefix, 18), 18, total, values.data(), widths.data(),
               decimals.data(), std::string_view(symbol, 8), symbolColumn > 0 ? 8 : 0,
               symbolColumn > 0 ? symbolColumn : 20);  // 20: the blank before the values
}

void LrPrintCasewiseLegend(double outlier) {
  host::PUTSKP(1);
  host::PUTSTR("         S=Selected U=Unselected cases", 38);
  host::PUTSTR("         ** = Misclassified cases", 33);
  // An outlier limit of 0 means that no limit is in force, so the note about it is left out.
  if (outlier == 0.0) return;
  host::PUTSKP(1);
  host::PUT2SR("    * Cases with studentized residuals greater than ", 52, true, outlier,
               " are listed.", 12, false, 0.0);
}

// Returns true when the parameter is absent from the current group's final model, the reverse of
// what the name suggests; LrPrintDfbetaTable prints "(Missing)" on true. Entry 0 stands for the
// constant. The group is taken from LRSPL.split, which the caller must set first.
bool LrParameterInGroup(int32_t entry, int32_t position, host::WorkArea& wa) {
  const int32_t model = wa.i32(Idx4{LRMOD.finals + LRSPL.split - 1});
  if (!LrModelFitted(model, wa)) return true;
  if (entry == 0) return !LROPT.constant;
  int32_t count = 0, list = 0, firstcols = 0;
  // A group whose final model holds the constant alone (a stepwise run that entered nothing,
  // or one stopped early) has no term list at all.
  LrModelTermList(model, 2, count, list, firstcols, wa);
  if (!inList(entry, list, count, wa)) return true;
  if (LrEntryCell(wa, entry, tbl::kVeType) == kEntryNumeric) return false;
  const int32_t vt = wa.i32(Idx4{LRSPL.valuetables + LRSPL.split - 1});
  const int32_t ncols = LrValueCell(wa, vt, entry, tbl::kVtNcols);
  // A categorical entry may be in the model while this position has no coding column in the group,
  // which also counts as absent.
  return !inList(position, LrValueCell(wa, vt, entry, tbl::kVtColList), ncols, wa);
}

void LrPrintDfbetaTable(int32_t ndfbeta, host::WorkArea& wa) {
  if (ndfbeta <= 0) return;
  const int32_t groups = LRSPL.nsplits > 1 ? LRSPL.nsplits : 1;
  // The second argument counts the lines to come: title, heading, blank line and ndfbeta rows,
  // plus the split number line when there are several groups.
  host::PUTCSK(1, groups == 1 ? ndfbeta + 3 : ndfbeta + 4);
  host::PUTSTR("DFBETAS in casewise listing:", 28);
  char text[120];
  int32_t length = 0;
  for (int32_t g = 1; g <= groups; ++g) {
    // LrParameterInGroup reads this, so it must be set before the rows are printed. It is not
    // restored: afterwards LRSPL.split is the last group.
    LRSPL.split = g;
    const int32_t vt = wa.i32(Idx4{LRSPL.valuetables + g - 1});
    if (groups > 1) {
      if (g > 1) host::PUTCSK(1, ndfbeta + 3);
      host::PUT2SI("Split Number: ", 14, true, g, "", 0, false, 0);
    }
    host::PUT3SA("Name", 4, 3, 0, "Contents", 8, 16, 0, "", 0, 1, 0);
    host::PUTSKP(1);
    int32_t lines = 0;
    if (LROPT.constant) {
      LrDfbetaLabel(0, 0, text, length, vt, wa);
      host::PUT3SA("DFB0", 4, 3, 0, std::string_view(text, 120), length, 16, 0, "", 0, 1, 0);
      ++lines;
    }
    // Restarts for each group, so a DFBn name means the same entry and position in all of them.
    int32_t n = 0;
    // Stops at ndfbeta rows, the constant's included, so parameters whose columns did not fit the
    // page are not described.
    for (int32_t e = 1; e <= LROPT.nvars && lines < ndfbeta; ++e) {
      for (int32_t p = 1; p <= dfbetaWord(wa, e, tbl::kDbPositions) && lines < ndfbeta; ++p) {
        // An unmarked position has no column and must not use up a number, or the names would
        // drift from the headings.
        if (!marked(wa, e, p)) continue;
        const std::string name = dfbetaColumnName(++n);
        if (LrParameterInGroup(e, p, wa)) {
          host::PUT3SA(name, int32_t(name.size()), 3, 0, "(Missing)", 9, 16, 0, "", 0, 1, 0);
        } else {
          LrDfbetaLabel(e, p, text, length, vt, wa);
          host::PUT3SA(name, int32_t(name.size()), 3, 0, std::string_view(text, 120), length, 16,
                       0, "", 0, 1, 0);
        }
        ++lines;
      }
    }
  }
}

}  // namespace lgr
