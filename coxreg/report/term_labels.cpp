// Term and design-column labels, and the abbreviation key.
#include "coxreg/report/term_labels.h"

#include <array>
#include <string_view>

#include "coxreg/command/cox_block.h"
#include "coxreg/fit/term_table.h"
#include "host/blocks.h"
#include "host/dict.h"
#include "host/editing.h"
#include "host/errors.h"
#include "host/listing.h"
#include "host/lists.h"
#include "host/workarea.h"
#include "coxreg/shared/output_line.h"

namespace cox {
namespace {

using velkreg::LineAppendFill;
using velkreg::LineAppendInteger;
using velkreg::LineAppendLine;
using velkreg::LineAppendText;
using velkreg::LineCount;
using velkreg::LineEmit;
using velkreg::LineStart;

// The current dictionary entry's name without trailing blanks.
std::string_view currentName(int32_t variable) {
  // DICGET loads the entry into the shared CMADIC block and the returned view points into that
  // block. Use the name before the next DICGET; buildLabel appends it within the same pass of its
  // loop.
  host::DICGET(variable);
  const std::string_view name(host::CMADIC.varname, 8);
  return name.substr(0, static_cast<size_t>(host::ICHWDC(name, 1, 8, 32)));
}

// Builds a label; position < 0 names the term as a whole (no category suffixes).
void buildLabel(host::WorkArea& wa, int32_t term, const int32_t* trm, int32_t maxWidth,
                int32_t position, std::span<char> line, bool abbreviate) {
  // Adds the term's variables one at a time and measures each piece before appending it, so a name
  // or a category number is never cut in the middle. The first piece that does not fit ends the
  // loop, and the label is then closed with dots or replaced by the short form.
  LineStart(line);
  const int32_t run = termVariableIndex(trm, term);
  const int32_t n = termVariableCount(trm, term);
  int32_t r = position < 0 ? 0 : position;
  bool overflow = false;
  for (int32_t i = 0; i < n && !overflow; ++i) {
    const std::string_view name = currentName(wa.i32(host::Idx4{run + i}));
    const int32_t w = static_cast<int32_t>(name.size());
    // Every variable after the first also costs one character for the "*" that joins it.
    int32_t projected = i == 0 ? w : LineCount(line) + 1 + w;
    std::array<char, 12> suffix{};
    int32_t suffixLength = 0;
    // The term's run holds n variable numbers followed by n counts, one for each variable in the
    // same order. A count of 1 gets no number in parentheses.
    const int32_t m = wa.i32(host::Idx4{run + n + i});
    if (position >= 0 && m > 1) {
      int32_t q = 0, c = 0;
      // The position is taken apart as a mixed-radix number with the first variable running
      // fastest. With counts 2 and 3, position 4 gives 4 = 2*2 + 0, so the first variable shows
      // (1), and the remaining 2 = 0*3 + 2 shows (3) for the second.
      host::DIVIDE(r, m, q, c);
      r = q;
      std::array<char, 10> digits{};
      int32_t d = 0;
      host::ENCDLC(c + 1, digits, d);
      suffix[0] = '(';
      for (int32_t k = 0; k < d; ++k) suffix[static_cast<size_t>(k + 1)] = digits[static_cast<size_t>(k)];
      suffix[static_cast<size_t>(d + 1)] = ')';
      suffixLength = d + 2;
      projected += suffixLength;
    }
    if (projected > maxWidth) {
      overflow = true;
      break;
    }
    if (i > 0) LineAppendText(line, "*");
    LineAppendText(line, name);
    LineAppendText(line, std::string_view(suffix.data(), static_cast<size_t>(suffixLength)));
  }
  if (!overflow) return;
  if (!abbreviate) {
    // The dots are added after the width test, so the label can be up to three characters longer
    // than maxWidth.
    LineAppendText(line, "...");
    return;
  }
  // The short form replaces the pieces already collected, so the line is started again. For term
  // 12, digits becomes 2 and the first five characters, "Trm12", are taken.
  LineStart(line);
  std::array<char, 8> shortForm{};
  int32_t digits = 0;
  host::JOIN(shortForm, "Trm     ", term, 4, digits);
  LineAppendText(line, std::string_view(shortForm.data(), static_cast<size_t>(3 + digits)));
  if (position >= 0) {
    LineAppendText(line, "(");
    LineAppendInteger(line, position + 1, 0);
    LineAppendText(line, ")");
  }
}

// One row of the key: the short form, blanks to column 10 and the full label.
void keyRow(std::span<char> row, std::span<const char> shortForm, std::span<const char> full,
            int32_t& spacing) {
  // The spacing belongs to the caller: it is 2 for the first row of the key and is set to 1 here,
  // so the following rows are printed single-spaced whichever term they come from.
  LineStart(row);
  LineAppendLine(row, shortForm);
  LineAppendFill(row, 10 - LineCount(row), " ");
  LineAppendLine(row, full);
  host::DSPLCK(1, spacing);
  LineEmit(1, spacing, row);
  spacing = 1;
}

}  // namespace

void CxCategoryTermLabel(host::WorkArea& wa, int32_t term, const int32_t* trm, int32_t maxWidth,
                         int32_t position, std::span<char> line, bool abbreviate) {
  // A negative position would select the whole-term form in buildLabel, so it is raised to 0 and
  // this entry point always labels a column.
  buildLabel(wa, term, trm, maxWidth, position < 0 ? 0 : position, line, abbreviate);
}

void CxTermLabel(host::WorkArea& wa, int32_t term, const int32_t* trm, int32_t maxWidth,
                 std::span<char> line, bool abbreviate) {
  buildLabel(wa, term, trm, maxWidth, -1, line, abbreviate);
}

void CxAbbreviationTable(host::WorkArea& wa, const int32_t* trm) {
  const CoxBlock& b = CXBLK;
  const int32_t fullWidth = host::CMNGLB.pagewidth - 10;
  // One row for each term and one for each column is the most the key can need, plus 5 for its
  // headings; the cap of 30 limits the room asked for a long key.
  if (host::DSPLRM(1) < std::min(30, b.ntrm + b.ncovar + 5)) host::DSPLCK(1, -1);
  host::DSPLCK(1, 4);
  std::array<char, 256> line{}, full{}, shortForm{};
  LineStart(line);
  LineAppendText(line, "Abbreviations for Terms in the Regression Model");
  LineEmit(1, 2, line);
  LineStart(line);
  LineAppendText(line, "Abbrev.   Full Name");
  LineEmit(1, 2, line);
  int32_t spacing = 2;
  for (int32_t t = 1; t <= b.ntrm; ++t) {
    const int32_t first = termFirstColumn(trm, t);
    const int32_t last = termLastColumn(trm, t);
    if (termHidden(trm, t)) continue;
    CxTermLabel(wa, t, trm, fullWidth, full, false);
    // The full label is built first, without abbreviation, to measure it. The short form is then
    // requested at width 8, which the same label cannot fit, so buildLabel is bound to return the
    // "Trm" form.
    if (LineCount(full) > 8) {
      CxTermLabel(wa, t, trm, 8, shortForm, true);
      keyRow(line, shortForm, full, spacing);
    }
    // A term with one column is covered by its own row, and one with no columns has nothing more
    // to list.
    if (first == last || last < first) continue;
    for (int32_t col = first; col <= last; ++col) {
      host::ATNJMP(wa);
      CxCategoryTermLabel(wa, t, trm, fullWidth, col - first, full, false);
      // A column can need a row when its term does not: a 7-character name fits in 8, but with
      // "(2)" added it is 10 long.
      if (LineCount(full) <= 8) continue;
      CxCategoryTermLabel(wa, t, trm, 8, col - first, shortForm, true);
      keyRow(line, shortForm, full, spacing);
    }
  }
}

}  // namespace cox
