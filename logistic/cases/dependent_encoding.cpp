// The encoding of a split group's dependent variable and the texts of its two groups.
#include <algorithm>
#include <cstring>
#include <vector>

#include "host/blocks.h"
#include "host/dict.h"
#include "host/editing.h"
#include "host/errors.h"
#include "host/listing.h"
#include "host/lists.h"
#include "host/pool.h"
#include "host/rowprint.h"
#include "logistic/cases/case_store.h"
#include "logistic/cases/split_group.h"
#include "logistic/command/lr_blocks.h"

namespace lgr {
namespace {

using host::Idx4;
using host::Idx8;

// LrGroupLabels blanks and fills this many bytes in a block it accepts only with 15 or more
// four-byte units, and 15 * 4 = 60, so the two numbers must change together.
constexpr int32_t kLabelWidth = 60;

// The current group's list of distinct dependent values.
const host::Cell8* dependentList(host::WorkArea& wa, int32_t& n) {
  const int32_t rec = RecordCell(LRSPL.deprecords, LRSPL.split, tbl::kDrCells, 1);
  n = wa.i32(Idx4{rec + tbl::kDrCount - 1});
  // An empty list gives a null pointer, so n has to be tested before the list is used. The list
  // holds places from 1: place p is list[p - 1].
  return n > 0 ? &wa.cell(Idx8{wa.i32(Idx4{rec + tbl::kDrValues - 1})}) : nullptr;
}

// The two codes are places in the list from dependentList, not values: codes[0] belongs to the
// value coded 0 and codes[1] to the value coded 1.
int32_t* groupCodes(host::WorkArea& wa) {
  return &wa.i32(Idx4{RecordCell(LRSPL.depcodes, LRSPL.split, tbl::kDcCells, 1)});
}

// The dependent's print format: type, width (a long string cut to 8) and decimals.
void dependentFormat(int32_t& type, int32_t& width, int32_t& decimals, bool& isString) {
  // The callers read CMNDIC.width again after this function returns, so no other variable may be
  // fetched in between.
  host::DICGET(LROPT.depvar);
  isString = host::CMNDIC.width > 0;
  host::DIFDEC(host::CMNDIC.prtfmt, type, width, decimals);
}

}  // namespace

// Finds the two places the group's cases use, decides which is coded 0, stores both and prints the
// table. On a failure it returns before the stored codes are touched.
void LrEncodeDependent(int32_t ncases, host::WorkArea& wa, int32_t& status) {
  status = 0;
  int32_t n = 0;
  const host::Cell8* list = dependentList(wa, n);
  // Each piece notes the list places in the order its cases first show them, up to the
  // first unknown value (noted as place 0) or the third place, the most that can decide
  // anything; the places are then taken piece after piece, as a walk case by case meets them.
  std::vector<std::vector<int32_t>> places(LrStorePieces(ncases));
  LrWalkStorePieces(wa, ncases, true, status, [&](size_t piece, const LrStoredCase& c) {
    std::vector<int32_t>& noted = places[piece];
    // Cases at places 2, 2, 5, 2, 1, 4 leave 2, 5, 1 noted; the 4 is ignored because three places
    // already settle the matter.
    if (noted.size() == 3 || (!noted.empty() && noted.back() == 0)) return;
    host::Cell8 cell;
    cell.d = c.dependent;
    const int32_t at = n > 0 ? host::QOBMTC(cell, list, n) : 0;
    if (std::find(noted.begin(), noted.end(), at) == noted.end()) noted.push_back(at);
  });
  int32_t found = 0, first = 0, second = 0;
  // Whichever problem comes first in case order sets the status. Pieces {2, 5} and {5, 0} end as
  // an unknown value, {2, 5} and {5, 1} as too many. A failed walk skips the loop and keeps its
  // own status.
  for (size_t piece = 0; piece < places.size() && status == 0; ++piece) {
    for (const int32_t at : places[piece]) {
      if (at == 0) {
        status = kLrDepValueUnknown;
      } else if (found == 0) {
        first = at;
        found = 1;
      } else if (found == 1 && at != first) {
        second = at;
        found = 2;
      } else if (found == 2 && at != first && at != second) {
        host::PUTSTR("The dependent variable has more than 2 values.", 46);
        status = kLrDepTooMany;
      }
      if (status != 0) break;
    }
  }
  if (status != 0) return;
  if (found < 2) {
    host::PUTSTR("The dependent variable has less than 2 values.", 46);
    status = kLrDepTooFew;
    return;
  }
  int32_t type = 0, width = 0, decimals = 0;
  bool isString = false;
  dependentFormat(type, width, decimals, isString);
  // Numbers are coded by size: if the cases show 7 and then 3, the swap gives 3 the code 0.
  // Strings keep the order in which the cases first show them.
  if (!isString && list[second - 1].d < list[first - 1].d) std::swap(first, second);
  if (isString && host::CMNDIC.width > 8) width = 8;
  int32_t* codes = groupCodes(wa);
  codes[0] = first;
  codes[1] = second;
  host::PUTCSK(2, 8);
  host::PUTSTR("Dependent Variable Encoding:", 28);
  host::PUTSKP(1);
  host::PUT3SA("Original", 8, 1, 0, "Internal", 8, 16, 0, "", 0, 1, 0);
  host::PUT3SA("Value", 5, 1, 0, "Value", 5, 16, 0, "", 0, 1, 0);
  for (int32_t k = 0; k < 2; ++k) {
    char text[kLabelWidth];
    std::memset(text, ' ', sizeof text);
    host::OBOCV(list[codes[k] - 1], type, std::min(width, kLabelWidth), decimals, text);
    host::PUT3SA(std::string_view(text, sizeof text), std::min(width, kLabelWidth), 1, 0,
                 k == 0 ? "0" : "1", 1, 16, 0, "", 0, 1, 0);
  }
}

// Needs the codes LrEncodeDependent stored for the current split, since they index the value list
// without a further check.
void LrGroupLabels(host::WorkArea& wa, int32_t& status) {
  status = 0;
  int32_t type = 0, width = 0, decimals = 0;
  bool isString = false;
  dependentFormat(type, width, decimals, isString);
  const int32_t dictWidth = host::CMNDIC.width;
  width = std::min(width, kLabelWidth);
  const int32_t w8 = std::min(width, 8);
  int32_t n = 0;
  const host::Cell8* list = dependentList(wa, n);
  const int32_t* codes = groupCodes(wa);
  LrSplitState& s = LRSPL;
  for (int32_t k = 0; k < 2; ++k) {
    // A block is obtained once and kept in the split state; later calls find a nonzero handle and
    // write over it.
    if (s.grouplabels[k] == 0) {
      host::GETMEM(s.grouplabels[k], 4, 15, 4, s.grouplabelsize[k], wa);
      if (s.grouplabelsize[k] < 15) {
        host::FREMEM(s.grouplabels[k], 4, 4, s.grouplabelsize[k], wa);
        // Zeroing the handle and the size makes a later call ask again instead of using the freed
        // block.
        s.grouplabels[k] = s.grouplabelsize[k] = 0;
        status = kLrExhausted;
        return;
      }
      s.grouplabellen[k] = 0;
    }
    const host::Cell8 value = list[codes[k] - 1];
    char* block = wa.bytes(Idx4{s.grouplabels[k]});
    // Blanks first, so that a shorter text leaves nothing of the previous one behind it.
    std::memset(block, ' ', kLabelWidth);
    int32_t length = 0;
    // The dictionary width decides here because the format width was already cut. Numbers, whose
    // dictionary width is not above 0, also take this branch: value label first, formatted value
    // when the label is blank.
    if (dictWidth <= 8) {
      char label[kLabelWidth];
      host::VLBLST(1, &value, kLabelWidth, label);
      length = host::ICHWDN(std::string_view(label, kLabelWidth), kLabelWidth, ' ');
      if (length > 0) {
        std::memcpy(block, label, size_t(length));
      } else {
        char text[kLabelWidth];
        std::memset(text, ' ', sizeof text);
        host::OBOCV(value, type, width, decimals, text);
        host::RMLBLK(text, kLabelWidth);
        length = host::ICHWDN(std::string_view(text, kLabelWidth), kLabelWidth, ' ');
        std::memcpy(block, text, size_t(length));
      }
    } else {
      std::memcpy(block, value.c, size_t(w8));
      length = w8;
    }
    s.grouplabellen[k] = length;
  }
}

}  // namespace lgr
