// The categorical coding table of a split group, its notes, and the names of the interaction
// parameters.
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "host/blocks.h"
#include "host/dict.h"
#include "host/editing.h"
#include "host/errors.h"
#include "host/listing.h"
#include "host/lists.h"
#include "host/memsort.h"
#include "host/memutil.h"
#include "host/pool.h"
#include "logistic/cases/case_store.h"
#include "logistic/cases/design_rows.h"
#include "logistic/cases/split_group.h"
#include "logistic/command/lr_blocks.h"
#include "logistic/command/lr_support.h"
#include "logistic/command/lr_listing.h"
#include "logistic/command/lr_terms.h"

namespace lgr {
namespace {

using host::Idx4;
using host::Idx8;

// Buffer size for value labels as well as for edited values, and the cap on a print width taken
// from the dictionary.
constexpr int32_t kLabelWidth = 60;

// The view points straight into the work area and copies nothing, so it must not outlive the
// block. The length comes from the block as well.
std::string_view labelText(host::WorkArea& wa, int32_t block) {
  return {wa.bytes(Idx4{block + tbl::kLbText - 1}),
          size_t(wa.i32(Idx4{block + tbl::kLbLength - 1}))};
}

// The frequency block of entry e (0 when it has none) and its size in counts.
int32_t& frequencyHandle(host::WorkArea& wa, int32_t e) {
  // The coding table holds two cells per entry, the handle and then the size. For entry 3 these
  // are the cells at offsets 4 and 5. The reference lets the caller write the cell.
  return wa.i32(Idx4{LRSPL.codingtable.handle + 2 * (e - 1)});
}
int32_t& frequencySize(host::WorkArea& wa, int32_t e) {
  return wa.i32(Idx4{LRSPL.codingtable.handle + 2 * (e - 1) + 1});
}

// The entry blocks go first, because their handles live in the table block that is released last.
// A table handle of 0 means nothing is held, so repeated calls do no harm.
void freeCodingCounts(host::WorkArea& wa) {
  LrBlockRef& table = LRSPL.codingtable;
  if (table.handle == 0) return;
  for (int32_t e = 1; e <= LROPT.nvars; ++e) {
    int32_t& handle = frequencyHandle(wa, e);
    int32_t& size = frequencySize(wa, e);
    host::FREMEM(handle, 4, 4, size, wa);
    handle = size = 0;
  }
  host::FREMEM(table.handle, 4, 4, table.size, wa);
  table = {};
}

// Reserves one count per distinct value, not per category, for categorical entries with categories
// present. The cells of other entries stay as GETMEM delivered them, and countCategories takes a
// handle of 0 to mean no block.
bool takeCodingCounts(int32_t valueTables, host::WorkArea& wa) {
  freeCodingCounts(wa);
  LrBlockRef& table = LRSPL.codingtable;
  host::GETMEM(table.handle, 4, 2 * LROPT.nvars, 4, table.size, wa);
  if (table.size < 2 * LROPT.nvars) {
    host::FREMEM(table.handle, 4, 4, table.size, wa);
    table = {};
    return false;
  }
  if (LROPT.ncateg == 0) return true;
  for (int32_t e = 1; e <= LROPT.nvars; ++e) {
    if (LrEntryCell(wa, e, tbl::kVeType) != kEntryCategorical ||
        LrValueCell(wa, valueTables, e, tbl::kVtNcats) <= 0)
      continue;
    const int32_t n = LrValueCell(wa, valueTables, e, tbl::kVtNvalues);
    int32_t& handle = frequencyHandle(wa, e);
    int32_t& size = frequencySize(wa, e);
    host::GETMEM(handle, 4, n, 4, size, wa);
    // A block that falls short gives up the whole table, so the caller has nothing to release
    // after a false return.
    if (size < n) {
      freeCodingCounts(wa);
      return false;
    }
  }
  return true;
}

// Each piece counts its own cases into its own arrays; the counts are then added up.
void countCategories(int32_t ncases, host::WorkArea& wa, int32_t& status) {
  status = 0;
  struct Counted {
    int32_t ordinal;
    int32_t* counts;  // the entry's frequency array
    int32_t size;
  };
  // Handles are resolved to pointers once, before the walk, so the per-case work needs no lookup
  // in the work area.
  std::vector<Counted> counted;
  for (int32_t e = 1; e <= LROPT.nvars; ++e) {
    if (LrEntryCell(wa, e, tbl::kVeType) != kEntryCategorical) continue;
    const int32_t handle = frequencyHandle(wa, e);
    if (handle == 0) continue;
    counted.push_back(
        {LrEntryCell(wa, e, tbl::kVeOrdinal), &wa.i32(Idx4{handle}), frequencySize(wa, e)});
  }
  if (counted.empty()) return;
  std::vector<std::vector<std::vector<int32_t>>> pieces(LrStorePieces(ncases));
  LrWalkStorePieces(wa, ncases, true, status, [&](size_t piece, const LrStoredCase& c) {
    std::vector<std::vector<int32_t>>& mine = pieces[piece];
    // A piece sizes its arrays at its first case. One that saw no case stays empty and adds
    // nothing in the summing loop.
    if (mine.empty())
      for (const Counted& v : counted) mine.emplace_back(size_t(v.size), 0);
    for (size_t i = 0; i < counted.size(); ++i) {
      const int32_t code = c.categories[counted[i].ordinal - 1];
      // Codes run from 1 and index the distinct values of the entry. A code of 0 or less, or one
      // past the array, is not counted.
      if (code > 0 && code <= counted[i].size) ++mine[i][size_t(code - 1)];
    }
  });
  for (const auto& mine : pieces)
    for (size_t i = 0; i < mine.size(); ++i)
      for (int32_t k = 0; k < counted[i].size; ++k) counted[i].counts[k] += mine[i][size_t(k)];
}

// The value label of a category value of the current variable, trailing blanks dropped.
std::string valueLabel(const host::Cell8& value) {
  // DICGET must have made the variable current before the call, since only the value is passed. An
  // unlabelled value gives an empty string.
  char label[kLabelWidth];
  host::VLBLST(1, &value, kLabelWidth, label);
  return std::string(label, size_t(host::ICHWDN(std::string_view(label, kLabelWidth),
                                                 kLabelWidth, ' ')));
}

// The category value as the table shows it, in a field of its print width.
std::string editedValue(const host::Cell8& value) {
  int32_t type = 0, width = 0, decimals = 0;
  host::DIFDEC(host::CMNDIC.prtfmt, type, width, decimals);
  // A positive dictionary width marks a string variable: its characters are taken as they are, at
  // most 8 of them, and not edited as a number.
  if (host::CMNDIC.width > 0) return std::string(value.c, size_t(std::min(host::CMNDIC.width, 8)));
  char text[kLabelWidth];
  std::memset(text, ' ', sizeof text);
  width = std::min(width, kLabelWidth);
  // Decimals are held below the width, so width 4 with 6 decimals is edited with 3.
  host::OBOCV(value, type, width, std::min(decimals, std::max(width - 1, 0)), text);
  return std::string(text, size_t(width));
}

// Worked out once in printCodingTable and shared by all blocks, so that tables printed under one
// heading line up.
struct CodingLayout {
  int32_t labelWidth = 0;  // W
  int32_t columns = 0;     // matrix columns that fit beside the labels
};

// One block of the table: entry e's categories with frequency and coding rows.
void printCodingBlock(int32_t e, bool withHeading, const CodingLayout& layout,
                      int32_t valueTables, host::WorkArea& wa) {
  const int32_t k = LrValueCell(wa, valueTables, e, tbl::kVtNcats);
  const int32_t W = layout.labelWidth;
  // Labels are stored in whole 4-byte units, so the width is rounded up: W = 23 gives a stride of
  // 6, or 24 bytes per row.
  const int32_t stride = (W + 3) / 4;
  std::vector<char> labels(size_t(4 * stride * k), ' ');
  std::vector<double> matrix(size_t(k * k), 0.0);
  host::DICGET(LrEntryCell(wa, e, tbl::kVeDictvar));
  const int32_t nvalues = LrValueCell(wa, valueTables, e, tbl::kVtNvalues);
  const int32_t* map = &wa.i32(Idx4{LrValueCell(wa, valueTables, e, tbl::kVtCatMap)});
  const int32_t* freq = &wa.i32(Idx4{frequencyHandle(wa, e)});
  const host::Cell8* values = &wa.cell(Idx8{LrValueCell(wa, valueTables, e, tbl::kVtValues)});
  const double* coding = &wa.f64(Idx8{LrValueCell(wa, valueTables, e, tbl::kVtCodMatrix)});
  int32_t row = 0;
  for (int32_t v = 0; v < nvalues; ++v) {
    // A value mapped to 0 belongs to no category and gets no row. The row number therefore
    // advances separately from v.
    if (map[v] == 0) continue;
    char* label = labels.data() + size_t(4 * stride * row);
    const std::string text = valueLabel(values[v]);
    // The label starts in the second column and is written before the value, so if the two should
    // meet, the value stays whole.
    std::memcpy(label + 1, text.data(), std::min<size_t>(text.size(), size_t(W - 1)));
    const std::string edited = editedValue(values[v]);
    // Right-justifies the value in the label field: with W = 23 and a value five characters wide,
    // it starts at offset 18.
    const size_t at = size_t(std::max<int64_t>(0, int64_t(W) - int64_t(edited.size())));
    std::memcpy(label + at, edited.data(), std::min<size_t>(edited.size(), size_t(W)));
    matrix[size_t(row)] = freq[v];
    // The matrix is k x k by columns, with the frequency in column 0 and the k - 1 coding columns
    // after it. For k = 3, a value in category 2 takes its first coding cell from coding[1] and
    // stores it at matrix[3 + row].
    for (int32_t c = 1; c < k; ++c)
      matrix[size_t(c * k + row)] = coding[size_t((c - 1) * k + map[v] - 1)];
    ++row;
  }
  char line1[98], line2[98];
  std::memset(line1, ' ', sizeof line1);
  std::memset(line2, ' ', sizeof line2);
  auto put = [](char* line, int32_t column, std::string_view text) {
    // Columns count from 1; a text that would run past the 98 characters of the line is dropped
    // whole rather than cut.
    if (column >= 1 && column - 1 + int32_t(text.size()) <= 98)
      std::memcpy(line + column - 1, text.data(), text.size());
  };
  put(line1, W + 10, "Parameter");
  put(line2, W - 4, "Value");
  put(line2, W + 4, "Freq");
  put(line2, W + 10, "Coding");
  std::vector<char> headings(size_t(4 * k), ' ');
  for (int32_t i = 1; i < k; ++i) {
    const std::string h = "(" + std::to_string(i) + ")";
    // A heading cell is four characters wide, enough for "(99)"; longer numbers are cut. The first
    // cell stays blank because the frequency column is named in the second heading line.
    std::memcpy(headings.data() + 4 * i, h.data(), std::min<size_t>(h.size(), 4));
  }
  std::vector<int32_t> widths(size_t(k), 7), decimals(size_t(k), 3);
  // Column 0 holds frequencies, which are whole numbers; the coding columns keep three decimals.
  decimals[0] = 0;
  const std::string_view caption = labelText(wa, LrEntryCell(wa, e, tbl::kVeLabel));
  LrPrintMatrix(withHeading, std::string_view(line1, 98), std::min(W + 18, 98), 0, false,
                withHeading, std::string_view(line2, 98), std::min(W + 15, 98), 0, false, true,
                labels.data(), stride, W, true, caption.data(), int32_t(caption.size()), true,
                withHeading, headings.data(), 1, 1, 1, true, false, widths.data(),
                decimals.data(), true, matrix.data(), k, k, k);
}

// Whether entry e calls for the note on 0/1 variables recoded by deviation.
bool recodedZeroOne(int32_t e, int32_t valueTables, host::WorkArea& wa) {
  // The note concerns deviation contrasts with no argument and exactly two categories, where the
  // coding is a single column.
  if (LrEntryCell(wa, e, tbl::kVeContrast) != kCtrDeviation ||
      LrEntryCell(wa, e, tbl::kVeContrastArg) != 0 || LrValueCell(wa, valueTables, e, tbl::kVtNcats) != 2)
    return false;
  host::DICGET(LrEntryCell(wa, e, tbl::kVeDictvar));
  if (host::CMNDIC.width != 0) return false;
  const int32_t nvalues = LrValueCell(wa, valueTables, e, tbl::kVtNvalues);
  const int32_t* map = &wa.i32(Idx4{LrValueCell(wa, valueTables, e, tbl::kVtCatMap)});
  const double* values = &wa.f64(Idx8{LrValueCell(wa, valueTables, e, tbl::kVtValues)});
  const double* coding = &wa.f64(Idx8{LrValueCell(wa, valueTables, e, tbl::kVtCodMatrix)});
  bool differs = false;
  for (int32_t v = 0; v < nvalues; ++v) {
    if (map[v] == 0) continue;
    if (values[v] != 0.0 && values[v] != 1.0) return false;
    // For values 0 and 1, a coding of 1 and -1 differs and calls for the note, whereas a coding of
    // 0 and 1 repeats the values and does not.
    if (coding[map[v] - 1] != values[v]) differs = true;
  }
  return differs;
}

void printCodingTable(int32_t valueTables, host::WorkArea& wa, int32_t& status) {
  std::vector<int32_t> keys, entries;
  for (int32_t e = 1; e <= LROPT.nvars; ++e) {
    if (LrEntryCell(wa, e, tbl::kVeType) != kEntryCategorical) continue;
    const int32_t k = LrValueCell(wa, valueTables, e, tbl::kVtNcats);
    // An entry with a single category has no coding column to show.
    if (k <= 1) continue;
    keys.push_back(k);
    entries.push_back(e);
  }
  if (entries.empty()) return;
  if (entries.size() > 1) {
    // The entries travel with their keys in the sort, and both lists are then reversed, which puts
    // the entries with most categories first. The printing loop needs that order: blocks too wide
    // for the page come first, and the first block under a shared heading has the most columns.
    host::SRTI1(keys.data(), int32_t(keys.size()), entries.data());
    std::reverse(keys.begin(), keys.end());
    std::reverse(entries.begin(), entries.end());
  }
  // Widths of the row labels over every categorical entry with categories present.
  int32_t L = 0, V = 0;
  for (int32_t e = 1; e <= LROPT.nvars; ++e) {
    if (LrEntryCell(wa, e, tbl::kVeType) != kEntryCategorical ||
        LrValueCell(wa, valueTables, e, tbl::kVtNcats) <= 0)
      continue;
    host::DICGET(LrEntryCell(wa, e, tbl::kVeDictvar));
    int32_t type = 0, width = 0, decimals = 0;
    host::DIFDEC(host::CMNDIC.prtfmt, type, width, decimals);
    V = std::max(V, host::CMNDIC.width > 0 ? std::min(host::CMNDIC.width, 8) : width);
    const int32_t* freq = &wa.i32(Idx4{frequencyHandle(wa, e)});
    const host::Cell8* values = &wa.cell(Idx8{LrValueCell(wa, valueTables, e, tbl::kVtValues)});
    // Only values that occur in the group widen the label column.
    for (int32_t v = 0; v < LrValueCell(wa, valueTables, e, tbl::kVtNvalues); ++v)
      if (freq[v] != 0) L = std::max(L, int32_t(valueLabel(values[v]).size()));
  }
  // One extra column allows for the blank before the label, and 5 is the length of the heading
  // "Value".
  L = std::max(L + 1, 12);
  V = std::max(V, 5);
  CodingLayout layout;
  layout.labelWidth = L + V + 2;
  // The page must hold the labels and at least two 7-wide columns, the frequency and one coding
  // column. With L = 12 and V = 5 the labels take 19, so 33 columns are needed; a page of 80 then
  // fits (80 - 19) / 7 = 8 matrix columns.
  if (layout.labelWidth + 14 > host::CMNGLB.pagewidth) {
    status = kLrModelNotInUse;
    return;
  }
  layout.columns = (host::CMNGLB.pagewidth - layout.labelWidth) / 7;
  size_t i = 0;
  while (i < entries.size()) {
    host::LINECT(0);
    printCodingBlock(entries[i], true, layout, valueTables, wa);
    const bool wide = keys[i] > layout.columns;
    ++i;
    if (wide) continue;
    // A block that fits across the page shares its heading with the following ones, as long as
    // they fit in the remaining lines; a block is reckoned at k + 1 lines. A block too wide for
    // the page stands alone.
    while (i < entries.size() && keys[i] <= layout.columns &&
           keys[i] + 1 <= host::CMNGLB.linesleft) {
      printCodingBlock(entries[i], false, layout, valueTables, wa);
      ++i;
    }
  }
  for (int32_t e = 1; e <= LROPT.nvars; ++e) {
    if (LrEntryCell(wa, e, tbl::kVeType) == kEntryCategorical && recodedZeroOne(e, valueTables, wa)) {
      host::PUTSKP(1);
      host::PUTSTR("Note:  Category variable(s) with 0,1-values have been recoded", 61);
      host::PUTSTR("        using the above coding scheme.  Parameter estimates are", 63);
      host::PUTSTR("        not the same as for indicator(0,1) variables.", 53);
      // The note speaks for all such variables at once, so the first one found ends the search.
      break;
    }
  }
  if (LROPT.ncontrasts == 0) {
    host::PUTCSK(1, 2);
    host::PUTSTR("Note:  This coding results in deviation coefficients.", 53);
  }
}

}  // namespace

// The counts exist just for the duration of this call and are released even when counting or
// printing fails. If they cannot be reserved, takeCodingCounts has already cleaned up.
void LrCodingTable(int32_t valueTables, int32_t ncases, host::WorkArea& wa, int32_t& status) {
  status = 0;
  if (!takeCodingCounts(valueTables, wa)) {
    status = kLrExhausted;
    return;
  }
  countCategories(ncases, wa, status);
  if (status == 0) printCodingTable(valueTables, wa, status);
  freeCodingCounts(wa);
}

// The sum over interaction entries is also the highest number used in the INT names, which run on
// from one entry to the next.
int32_t LrInteractionColumnCount(int32_t valueTables, host::WorkArea& wa) {
  int32_t n = 0;
  for (int32_t e = 1; e <= LROPT.nvars; ++e)
    if (LrEntryCell(wa, e, tbl::kVeType) == kEntryInteraction)
      n += LrValueCell(wa, valueTables, e, tbl::kVtNcols);
  return n;
}

void LrPrintInteractionNames(int32_t valueTables, host::WorkArea& wa) {
  const int32_t n = LrInteractionColumnCount(valueTables, wa);
  if (n <= 0) return;
  host::PUTCSK(2, n + 4);
  host::PUTSTR("      Interactions:", 19);
  host::PUTSKP(1);
  for (int32_t i = 1; i <= n; ++i) {
    char line[80];
    std::memset(line, ' ', sizeof line);
    bool error = false;
    host::NVNAME("INT", 3, -1, i, std::span<char>(line, 8), error);
    int32_t entry = 0, index = 0, position = i;
    // The running number is passed through a copy, so the loop counter stays intact whatever the
    // call does to it. It comes back as an entry and a column within that entry.
    LrMapValuePosition(position, entry, index, 0, valueTables, wa);
    // The name fills the first eight characters, so the label starts at column 10 after a blank.
    int32_t column = 10;
    bool done = false;
    if (entry != 0) LrTermLabel(entry, index, valueTables, line, 80, column, false, done, wa);
    // At least the eight characters of the name are printed, even if the label leaves the column
    // further left.
    host::PUTSTR(std::string_view(line, 80), std::max(column - 1, 8));
  }
}

}  // namespace lgr
