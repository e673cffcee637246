// The "Parameter Coding" table of a categorical covariate: per category its label, weighted
// frequency and design-column values, in panels of as many columns as the page holds.
#include <algorithm>
#include <array>
#include <cstring>

#include "coxreg/cases/categories.h"
#include "coxreg/command/cox_block.h"
#include "coxreg/command/model_tables.h"
#include "coxreg/shared/output_line.h"
#include "host/blocks.h"
#include "host/cases.h"
#include "host/dict.h"
#include "host/editing.h"
#include "host/errors.h"
#include "host/listing.h"
#include "host/pool.h"
#include "host/tempmat.h"

namespace cox {
namespace {

// Prints a categorical variable's coding from a table with one row per category. CxParameterCoding
// gets row references sorted by value, has CxCategoryLabels fill the label records, puts formatted
// values into the records left empty, and hands all of it to CxPrintParameterCoding before
// releasing the references. A reference is the Idx8 of a row that holds the value at offset 0, the
// k - 1 codes at offsets 1 to k - 1 and the weighted frequency at offset k. Label record i belongs
// to reference i, so the sort must come before the labels.
constexpr int32_t kLabelRecord = 24;
// The first byte of a record is the label's length, which leaves 23 for its characters.
constexpr int32_t kLabelMax = kLabelRecord - 1;
constexpr int32_t kLineWidth = 255;
constexpr const char* kMargin = "          ";  // 10 blanks

using Line = std::array<char, kLineWidth + 1>;

std::span<char> record(std::span<char> labels, int32_t i) {
  return labels.subspan(size_t(kLabelRecord) * (i - 1), kLabelRecord);
}
int32_t labelLength(std::span<const char> labels, int32_t i) {
  return static_cast<unsigned char>(labels[size_t(kLabelRecord) * (i - 1)]);
}

// The contrast's name up to and including its first blank.
std::string_view titleWord(int32_t contrast) { return contrastName(contrast); }

// The frequency column: 6 characters, wider when the largest weighted frequency needs more
// digits than 5, so that a blank always stands before it.
int32_t frequencyWidth(host::WorkArea& wa, int32_t k, const int32_t* refs) {
  constexpr int32_t kNarrow = 6, kWidest = 16;
  double largest = 0.0;
  for (int32_t i = 1; i <= k; ++i) largest = std::max(largest, wa.f64(host::Idx8{refs[i - 1] + k}));
  int32_t width = kNarrow;
  // The half allows for rounding to whole numbers: 99999.4 prints as 99999 and fits width 6, while
  // 99999.5 can print as 100000 and gets width 7. Growth stops at 16.
  for (double bound = 1e5; width < kWidest && largest >= bound - 0.5; bound *= 10.0) ++width;
  return width;
}

}  // namespace

void CxCategoryLabels(host::WorkArea& wa, int32_t k, const int32_t* refs, std::span<char> labels) {
  // A length of 0 marks a category without a label, which CxParameterCoding later fills with the
  // formatted value.
  for (int32_t i = 1; i <= k; ++i) record(labels, i)[0] = 0;
  if (host::CMNDIC.nvlab == 0) return;
  // The walk runs over the value labels of the current dictionary variable, so the caller must
  // have selected it with DICGET.
  host::VLBGDE();
  host::FVPNT();
  host::Cell8 value{};
  std::array<char, 60> text{};
  int32_t length = 0;
  while (host::VLBGNN(value, text, int32_t(text.size()), length)) {
    for (int32_t i = 1; i <= k; ++i) {
      if (!host::QOBEQL(wa.cell(host::Idx8{refs[i - 1]}), value)) continue;
      // A longer label is cut to fit its record: 40 characters become 23.
      const int32_t n = std::clamp(length, 0, kLabelMax);
      std::span<char> r = record(labels, i);
      r[0] = static_cast<char>(n);
      std::memcpy(r.data() + 1, text.data(), size_t(n));
      break;
    }
  }
}

void CxPrintParameterCoding(host::WorkArea& wa, int32_t variable, int32_t k, int32_t contrast,
                            const int32_t* refs, int32_t widest, std::span<const char> labels) {
  const int32_t n = k - 1;
  const int32_t freqWidth = frequencyWidth(wa, k, refs);
  // Ten positions go to the margin and eight to each column. A page of 80 with label and frequency
  // widths of 6 leaves 58, so 7 columns fit, and 9 columns then need two panels.
  const int32_t perPanel = std::max(1, (host::CMNGLB.pagewidth - widest - freqWidth - 10) / 8);
  // A single category has no design columns but still gets one panel, with its label and frequency
  // only.
  const int32_t columns = std::max(1, n);
  const int32_t panels = (columns + perPanel - 1) / perPanel;
  host::DICGET(variable);
  const std::string_view name(host::CMADIC.varname, 8);
  std::array<char, 120> varLabel{};
  int32_t varLabelLength = 0;
  host::VRLABG(int32_t(varLabel.size()), varLabel, varLabelLength);
  Line line{};
  for (int32_t panel = 1, first = 1; panel <= panels; ++panel, first += perPanel) {
    // The room asked for is k + 4 lines, held between 11 and 20: 3 categories ask for 11 and 30
    // ask for 20. A long panel may therefore start without room for all its rows, and each row
    // checks for its own line below.
    if (host::DSPLRM(1) < std::max(11, std::min(20, k + 4))) host::DSPLCK(1, -1);
    const int32_t last = std::min(n, first + perPanel - 1);
    host::DSPLCK(1, 4);
    velkreg::LineStart(line);
    velkreg::LineAppendText(line, kMargin);
    velkreg::LineAppendText(line, titleWord(contrast));
    velkreg::LineAppendText(line, " Parameter Coding");
    velkreg::LineEmit(1, 2, line);
    velkreg::LineStart(line);
    velkreg::LineAppendText(line, kMargin);
    velkreg::LineAppendText(line, "Value");
    // The two words take 9 characters, so this fill ends "Freq" at the right edge of the frequency
    // column.
    velkreg::LineAppendFill(line, widest + freqWidth - 9, " ");
    velkreg::LineAppendText(line, "Freq");
    for (int32_t j = first; j <= last; ++j) {
      std::array<char, 12> number{};
      number[0] = '(';
      int32_t digits = 0;
      host::ENCODL(j, number, 2, digits);
      // The digits start at the second character, behind the opening parenthesis. For column 12
      // the closing one goes to index 3, and the text is 4 characters long.
      number[size_t(digits) + 1] = ')';
      std::array<char, 8> field{};
      host::CHMRCC(std::string_view(number.data(), size_t(digits) + 2), field, 8);
      velkreg::LineAppendText(line, std::string_view(field.data(), field.size()));
    }
    velkreg::LineEmit(1, 1, line);
    velkreg::LineStart(line);
    velkreg::LineAppendText(line, name);
    velkreg::LineAppendText(line, "  ");
    if (varLabelLength > 0)
      velkreg::LineAppendText(line, std::string_view(varLabel.data(), size_t(varLabelLength)));
    if (panel > 1) velkreg::LineAppendText(line, " (continued)");
    velkreg::LineEmit(1, 1, line);
    for (int32_t i = 1; i <= k; ++i) {
      host::ATNJMP(wa);
      const int32_t row = refs[i - 1];  // Idx8 of the category's value; the data follow it
      const int32_t length = labelLength(labels, i);
      velkreg::LineStart(line);
      velkreg::LineAppendText(line, kMargin);
      // The label starts at the record's second character, because the first is the length byte.
      velkreg::LineAppendName(line,
                              std::string_view(labels.data() + size_t(kLabelRecord) * (i - 1),
                                               kLabelRecord),
                              2, length);
      velkreg::LineAppendFill(line, widest - length, " ");
      velkreg::LineAppendReal(line, wa.f64(host::Idx8{row + k}), freqWidth, 0, 0.0);
      for (int32_t j = first; j <= last; ++j) {
        // A blank and a value 7 wide make up the 8 positions counted per column in perPanel and
        // used for the headings.
        velkreg::LineAppendText(line, " ");
        velkreg::LineAppendReal(line, wa.f64(host::Idx8{row + j}), 7, 3, 0.0);
      }
      host::DSPLCK(1, 1);
      velkreg::LineEmit(1, 1, line);
    }
  }
  // A 0/1 variable under the default coding: its codes differ from its values, which a
  // reader of the coefficients should know.
  if (k == 2 && host::CMNDIC.width == 0 && contrast == tbl::kCtrNone) {
    // The references are in ascending order of value, so the first row is the 0 and the second the
    // 1. The message needs both codes to differ from their values: codes 1 and -1 bring it, codes
    // 0 and 1 do not.
    const double v1 = wa.f64(host::Idx8{refs[0]}), v2 = wa.f64(host::Idx8{refs[1]});
    const double c1 = wa.f64(host::Idx8{refs[0] + 1}), c2 = wa.f64(host::Idx8{refs[1] + 1});
    if (v1 == 0.0 && v2 == 1.0 && c1 != 0.0 && c2 != 1.0) host::ERROR(18851, 1, 1);
  }
}

void CxParameterCoding(host::WorkArea& wa, int32_t variable, int32_t contrast, int32_t table,
                       int32_t k, std::span<char> labels) {
  host::DICGET(variable);
  const host::Idx4 refs = host::TMPOIN(wa, table);
  if (refs.v == 0) {
    host::ERROR(18845, 2, 2);
    return;
  }
  const int32_t column = 1;
  // A width of 0 stands for a numeric variable here, and the sort is told which kind of key it
  // compares.
  const int32_t type = host::CMNDIC.width == 0 ? 3 : 1;
  host::TMSORT(wa, wa, table, refs, &column, &type, 1);
  const int32_t* rows = &wa.i32(refs);
  CxCategoryLabels(wa, k, rows, labels);
  int32_t fmtType = 0, fmtWidth = 0, fmtDecimals = 0;
  host::DIFDEC(host::CMNDIC.prtfmt, fmtType, fmtWidth, fmtDecimals);
  // A category of a string variable keeps only its first 8 characters.
  fmtWidth = std::min(fmtWidth, host::CMNDIC.width == 0 ? kLabelMax : 8);
  // Starting at 6 leaves room for the heading "Value" and keeps the fill before "Freq" at 3 blanks
  // or more.
  int32_t widest = 6;
  for (int32_t i = 1; i <= k; ++i) {
    std::span<char> r = record(labels, i);
    if (r[0] == 0) {
      std::array<char, 40> text{};
      // The field is blanked first because a fixed number of characters is copied from it, however
      // short the formatted value is.
      text.fill(' ');
      host::OBOCV(wa.cell(host::Idx8{rows[i - 1]}), fmtType, fmtWidth, fmtDecimals, text);
      std::memcpy(r.data() + 1, text.data(), size_t(std::max(fmtWidth, 0)));
      r[0] = static_cast<char>(std::max(fmtWidth, 0));
    }
    widest = std::max(widest, labelLength(labels, i));
  }
  CxPrintParameterCoding(wa, variable, k, contrast, rows, widest, labels);
  // The references are given up only after printing, since rows points straight into them.
  host::TMDSCP(wa, table, refs);
  host::FREMEM(refs.v, 4, 4, k, wa);
}

}  // namespace cox
