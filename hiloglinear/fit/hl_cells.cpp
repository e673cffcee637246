// Counting a split group's rows into the observed table on the worker threads.
#include "hiloglinear/fit/hl_cells.h"

#include <cmath>
#include <vector>

#include "host/activefile.h"
#include "host/blocks.h"
#include "host/cases.h"
#include "host/dict.h"
#include "host/errors.h"
#include "host/parallel.h"

namespace hiloglinear {
namespace {

// Rows a worker classifies at a time.
constexpr int64_t kPieceRows = int64_t(1) << 13;

// A row's class, or its cell when it is 0 or more.
constexpr int64_t kNotDelivered = -1, kMissing = -2, kOutOfRange = -3, kWeightMissing = -4,
                  kCellWeightMissing = -5;

// What the workers read of the factors: each one's value slot, level offset and levels, and
// whether its missing values are just the system-missing value (no dictionary lookup then).
struct FactorReading {
  std::vector<int32_t> slot, lomin, nlev;
  bool plain = true;
  FactorReading(const HlCellRules& h) {
    const host::Dictionary& d = host::activeFile().dict;
    for (int32_t f = 0; f < h.nfac; ++f) {
      const int32_t v = h.facvar[f];
      slot.push_back(v - 1);
      lomin.push_back(h.lomin[f]);
      nlev.push_back(h.nlev[f]);
      if (v < 1 || v > d.size() || d.at(v).width != 0 || d.at(v).missing.kind != 0) plain = false;
    }
  }
};

int64_t classify(const host::GroupRows& rows, int64_t r, const HlCellRules& h,
                 const FactorReading& fr, host::WorkArea& wa) {
  // The pass delivers every weight: a missing one stops the reading, one of 0 or below reaches
  // its cell without adding to its count.
  if (!rows.delivered(r)) return kNotDelivered;
  const double w = rows.weightValue(r);
  const host::Cell8* row = rows.row(r);
  const int32_t nfac = h.nfac;
  if (fr.plain) {
    for (int32_t f = 0; f < nfac; ++f)
      if (row[fr.slot[size_t(f)]].d == host::kSysmis) return kMissing;
  } else if (host::QLMISS(row, nfac, h.facvar, h.include, wa)) {
    return kMissing;
  }
  int64_t k = 0;
  for (int32_t f = 0; f < nfac; ++f) {
    // Compared as doubles: a huge value is out of range, never an overflowed level.
    const double level = std::trunc(row[fr.slot[size_t(f)]].d) - fr.lomin[size_t(f)];
    if (!(level >= 1 && level <= fr.nlev[size_t(f)])) return kOutOfRange;
    k = k * fr.nlev[size_t(f)] + int64_t(level) - 1;
  }
  if (h.wgtvar != 0 && host::QAMISS(w, h.wgtvar, false, wa)) return kWeightMissing;
  if (h.cwvar != 0 && host::QAMISS(row[h.cwvar - 1].d, h.cwvar, h.include, wa))
    return kCellWeightMissing;
  return k;
}

}  // namespace

bool HlCountGroupRows(host::WorkArea& wa, const HlCellRules& h, std::span<double> obs,
                      std::span<double> cw, HlCaseCounts& n, HlRowsStop& stop) {
  stop = HlRowsStop::none;
  host::GroupRows rows;
  if (!host::takeGroupRows(rows)) return false;
  const int64_t count = rows.end - rows.first;
  std::vector<int32_t> cell(static_cast<size_t>(count));
  const FactorReading reading(h);
  host::parallelPieces(count, kPieceRows, [&](int64_t, int64_t lo, int64_t hi) {
    for (int64_t i = lo; i < hi; ++i)
      cell[size_t(i)] = int32_t(classify(rows, rows.first + i, h, reading, wa));
  });
  host::ATNJMP(wa);
  // In case order, as the cases are read one by one.
  for (int64_t i = 0; i < count; ++i) {
    const int64_t k = cell[size_t(i)];
    if (k == kNotDelivered) continue;
    if (k == kMissing) {
      ++n.missing;
      continue;
    }
    if (k == kOutOfRange) {
      ++n.outOfRange;
      continue;
    }
    if (k == kWeightMissing) {
      stop = HlRowsStop::missingWeight;
      break;
    }
    if (k == kCellWeightMissing) {
      stop = HlRowsStop::missingCellWeight;
      break;
    }
    const int64_t r = rows.first + i;
    double w = rows.weightValue(r);
    const double old = obs[size_t(k)];
    if (w > 0) {
      n.weighted += w;
      obs[size_t(k)] = old + w;
    } else {
      w = 1.0e-10;  // a case of weight 0 or below counts in its cell's CWEIGHT mean only
    }
    if (h.cwvar != 0) {
      const double c = rows.row(r)[h.cwvar - 1].d;
      cw[size_t(k)] = (cw[size_t(k)] * old + c * w) / (old + w);
    }
    ++n.accepted;
  }
  return true;
}

}  // namespace hiloglinear
