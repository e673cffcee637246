// The design-row reader: every pass of the preparation and the estimation over the current
// split group reads the split case store through it. LrRewindDesignRows says which terms,
// which model and which cases a pass wants; each LrNextDesignRow delivers the next such case:
// its dependent value (as stored or coded 0/1), its weight, its marks and its design row.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "host/largearrays.h"
#include "host/workarea.h"

namespace lgr {

// Reader modes, case choices and dependent forms (LRSPL.rowmode, rowcases, rowyform).
inline constexpr int32_t kRowsDesignTerms = 1, kRowsModelTerms = 2, kRowsDependentOnly = 3,
                         kRowsMarksOnly = 4;
inline constexpr int32_t kRowsAllCases = 1, kRowsUsable = 2, kRowsSelected = 3,
                         kRowsUnselected = 4;
inline constexpr int32_t kRowsYStored = 1, kRowsYCoded = 2;

// Starts a pass: mode (kRows*Terms, kRowsDependentOnly, kRowsMarksOnly), model (0 = the
// split's full term list) and cases (kRowsAllCases .. kRowsUnselected).
void LrRewindDesignRows(int32_t mode, int32_t model, int32_t cases, host::WorkArea& wa);

// Forgets what the reader gathered for its last pass; a caller that sets the reader's state
// itself instead of rewinding (the casewise pass) calls it before each group.
void LrResetDesignRowPlan();

// The next wanted case of the pass: y, row(1..ncol) and weight (sysmis where not delivered);
// selected = code +1; sign +1 or -1 by SELECT; valuemissing and depmissing its two marks; eof
// when no case is left. Status 3 when the scratch file ends or fails.
void LrNextDesignRow(double& y, double* row, int32_t ncol, double& weight, bool& selected,
                     int32_t& sign, bool& valuemissing, bool& depmissing, bool& eof,
                     host::WorkArea& wa, int32_t& status);

// LrNextDesignRow with the group's value tables (Idx4 of its LrValueTable block) given.
void LrNextDesignRowCore(double& y, double* row, int32_t ncol, double& weight, bool& selected,
                         int32_t& sign, bool& valuemissing, bool& depmissing, bool& eof,
                         int32_t valueTables, host::WorkArea& wa, int32_t& status);

// An allocator whose resize leaves new numbers unwritten: the dense rows are filled by the
// worker threads, which then also touch their fresh pages first, instead of the caller's
// thread clearing them all beforehand. Large arrays are the host's mapped ones
// (host::mapLargeArray), whose first touch and release are several times cheaper.
template <class T>
struct LrUnclearedAllocator : std::allocator<T> {
  using value_type = T;
  template <class U>
  struct rebind {
    using other = LrUnclearedAllocator<U>;
  };
  LrUnclearedAllocator() = default;
  template <class U>
  LrUnclearedAllocator(const LrUnclearedAllocator<U>&) noexcept {}
  static constexpr size_t kMappedBytes = size_t{32} << 20;
  T* allocate(size_t n) {
    const size_t bytes = n * sizeof(T);
    if (bytes < kMappedBytes) return std::allocator<T>::allocate(n);
    return static_cast<T*>(host::mapLargeArray(bytes));
  }
  void deallocate(T* p, size_t n) noexcept {
    const size_t bytes = n * sizeof(T);
    if (bytes < kMappedBytes) return std::allocator<T>::deallocate(p, n);
    host::unmapLargeArray(p, bytes);
  }
  template <class U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    std::allocator_traits<std::allocator<T>>::construct(static_cast<std::allocator<T>&>(*this), p,
                                                        std::forward<Args>(args)...);
  }
};
template <class T>
using LrDenseVector = std::vector<T, LrUnclearedAllocator<T>>;

// Dense design rows of the cases without a missing mark: `width` chosen columns per case, the
// 0/1 dependent, the weight and whether the case is selected; and the weight of every
// unselected case, missing ones included.
struct LrDenseRows {
  LrDenseVector<double> x, y, w;
  LrDenseVector<uint8_t> selected;
  double unselectedWeight = 0;
  int64_t size() const { return static_cast<int64_t>(y.size()); }
  void clear() {
    x.clear();
    y.clear();
    w.clear();
    selected.clear();
    unselectedWeight = 0;
  }
};

// The fits of a split group take turns with one set of dense-row buffers, so that each reuses
// the memory the last one had instead of asking the system for it (and touching it) afresh.
// LrReleaseDenseRows gives it back with the group.
LrDenseRows LrBorrowDenseRows();
void LrReturnDenseRows(LrDenseRows&& rows);
void LrReleaseDenseRows();

// The rows of a pass over every case (mode kRowsDesignTerms, cases kRowsAllCases) of `model`,
// the design row places `columns` of each (row width ncol), copied straight from the store,
// exactly as LrNextDesignRow would deliver them. Only for a store in memory and a design of
// numeric covariates (and the constant); false, with nothing read, otherwise.
bool LrGatherNumericRows(int32_t model, int32_t ncol, const std::vector<int32_t>& columns,
                         LrDenseRows& out, host::WorkArea& wa);

// A pass over the usable cases (code +1) with the split's full term list, as
// LrRewindDesignRows(mode, 0, kRowsUsable) and LrNextDesignRow to its end would deliver them,
// read straight from the store in the fixed pieces of kLrStorePiece cases, the pieces spread
// over the worker threads: visitPiece(piece, rows) once for each piece, on the thread that
// reads it, and rows(visit) calls visit(y, weight, row) for each of the piece's cases in store
// order, row(1..ncol) its design row in mode kRowsDesignTerms. The piece's findings are best
// kept in locals of visitPiece and stored once: counts that every case adds to an array the
// threads share would share its cache lines. visitPiece must touch only its piece's findings
// and call none of the host's services. Only for a store in memory and, for design rows, a
// design of numeric covariates (and the constant); false, nothing read, else.
using LrRowVisit = std::function<void(double, double, const double*)>;
using LrPieceRows = std::function<void(const LrRowVisit&)>;
bool LrUsableRowPieces(int32_t mode, int32_t ncol, host::WorkArea& wa,
                       const std::function<void(size_t, const LrPieceRows&)>& visitPiece);

// direction != 0: position := index + the design columns of the interaction entries before
// `entry`. direction == 0: the inverse, from position to the interaction entry and its
// parameter index (both 0 when position lies beyond the last interaction column).
void LrMapValuePosition(int32_t& position, int32_t& entry, int32_t& index, int32_t direction,
                        int32_t valueTables, host::WorkArea& wa);

// The products of one interaction term for the current case into row(first..), one per
// retained column; nothing when a factor is missing. valueTables as above.
void LrInteractionColumns(int32_t entry, int32_t first, double* row, int32_t ncol,
                          int32_t valueTables, host::WorkArea& wa);

}  // namespace lgr
