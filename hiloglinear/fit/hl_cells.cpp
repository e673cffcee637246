// Counting a split group's cases into the observed table, one by one or, from the group's
// rows, on the worker threads.
#include "hiloglinear/fit/hl_cells.h"

#include <cmath>
#include <vector>

#include "host/blocks.h"
#include "host/cases.h"
#include "host/dict.h"
#include "host/errors.h"
#include "host/parallel.h"

namespace hiloglinear {
namespace {

// Rows a worker classifies at a time.
constexpr int64_t kPieceRows = int64_t(1) << 13;

// A case's class, or its cell when it is 0 or more.
constexpr int64_t kNotDelivered = -1, kMissing = -2, kOutOfRange = -3, kWeightMissing = -4,
                  kCellWeightMissing = -5;

// The cell of a case of the given weight, or why it has none. Reads only, so that the workers
// may classify rows side by side.
int64_t caseCell(const host::Cell8* row, double w, const HlCellRules& h, host::WorkArea& wa) {
  if (host::QLMISS(row, h.nfac, h.facvar, h.include, wa)) return kMissing;
  int64_t k = 0;
  for (int32_t f = 0; f < h.nfac; ++f) {
    // Compared as doubles: a huge value is out of range, never an overflowed level.
    const double level = std::trunc(row[h.facvar[f] - 1].d) - h.lomin[f];
    if (!(level >= 1 && level <= h.nlev[f])) return kOutOfRange;
    k = k * h.nlev[f] + int64_t(level) - 1;
  }
  if (h.wgtvar != 0 && host::QAMISS(w, h.wgtvar, false, wa)) return kWeightMissing;
  if (h.cwvar != 0 && host::QAMISS(row[h.cwvar - 1].d, h.cwvar, h.include, wa))
    return kCellWeightMissing;
  return k;
}

// Counts a classified case; a case of weight 0 or below reaches its cell without adding to
// its count, and counts in the cell's CWEIGHT mean as 1E-10.
HlRowsStop addCase(int64_t k, const host::Cell8* row, double w, const HlCellRules& h,
                   std::span<double> obs, std::span<double> cw, HlCaseCounts& n) {
  switch (k) {
    case kNotDelivered: return HlRowsStop::none;
    case kMissing: ++n.missing; return HlRowsStop::none;
    case kOutOfRange: ++n.outOfRange; return HlRowsStop::none;
    case kWeightMissing: return HlRowsStop::missingWeight;
    case kCellWeightMissing: return HlRowsStop::missingCellWeight;
    default: break;
  }
  const double old = obs[size_t(k)];
  if (w > 0) {
    n.weighted += w;
    obs[size_t(k)] = old + w;
  } else {
    w = 1.0e-10;
  }
  if (h.cwvar != 0) {
    const double c = row[h.cwvar - 1].d;
    cw[size_t(k)] = (cw[size_t(k)] * old + c * w) / (old + w);
  }
  ++n.accepted;
  return HlRowsStop::none;
}

}  // namespace

HlRowsStop HlCountCase(const host::Cell8* row, double weight, const HlCellRules& rules,
                       std::span<double> obs, std::span<double> cw, HlCaseCounts& n,
                       host::WorkArea& wa) {
  return addCase(caseCell(row, weight, rules, wa), row, weight, rules, obs, cw, n);
}

bool HlCountGroupRows(host::WorkArea& wa, const HlCellRules& h, std::span<double> obs,
                      std::span<double> cw, HlCaseCounts& n, HlRowsStop& stop) {
  stop = HlRowsStop::none;
  host::GroupRows rows;
  if (!host::takeGroupRows(rows)) return false;
  const int64_t count = rows.end - rows.first;
  std::vector<int32_t> cell(static_cast<size_t>(count));
  // The pass delivers every weight: each selected row is a case, its weight as it stands.
  host::parallelPieces(count, kPieceRows, [&](int64_t, int64_t lo, int64_t hi) {
    for (int64_t i = lo; i < hi; ++i) {
      const int64_t r = rows.first + i;
      cell[size_t(i)] = int32_t(rows.delivered(r) ? caseCell(rows.row(r), rows.weightValue(r), h, wa)
                                                  : kNotDelivered);
    }
  });
  host::ATNJMP(wa);
  // In case order, as the cases are read one by one.
  for (int64_t i = 0; i < count && stop == HlRowsStop::none; ++i) {
    const int64_t r = rows.first + i;
    stop = addCase(cell[size_t(i)], rows.row(r), rows.weightValue(r), h, obs, cw, n);
  }
  return true;
}

}  // namespace hiloglinear
