// The split case store: a split group's cases read once from the case pass into five arrays
// (case code, weight, dependent value, numeric values, category codes) in memory or, with
// EXTERNAL, the codes in memory and the rest in the scratch file, one record per case. Every
// later pass over the group walks the store through the cursors of LRSPL.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "host/errors.h"
#include "host/parallel.h"
#include "host/workarea.h"
#include "logistic/command/lr_blocks.h"

namespace lgr {

// Reads the current split group's cases from the case pass into the store. ncases := the
// group's case count of the first pass, nselected := the cases stored with code +1. Status 1
// when a block falls short (nothing kept; the group's cases are passed over), 2 when the host
// fails during the read or the group holds other cases than the first pass counted.
void LrLoadSplitCases(int32_t split, int32_t& ncases, int32_t& nselected, host::WorkArea& wa,
                      int32_t& status);

// Reads the next case of the current pass into one case's elements. eof is set (and nothing
// read) at the end of a split group or of the data; status 2 when the host's error flag is set.
// valueTables is the Idx4 of the group's LrValueTable block.
void LrReadCase(host::WorkArea& wa, int32_t& code, double& weight, double& dependent,
                double* numerics, int32_t* categories, double& idvalue, int32_t valueTables,
                bool& eof, int32_t& status);

// The SELECT test of the current case.
bool LrCaseSelected(host::WorkArea& wa);

// The Idx4 of the current split group's LrValueTable block.
int32_t LrGroupValueTables(host::WorkArea& wa);

// Walking the store: LrRewindStore puts the cursors one case before the first (and rewinds the
// scratch file); each LrAdvanceStore moves them to the next case and, in external mode, reads
// its record into the one-case buffers (status 3 when it cannot be read).
void LrRewindStore(host::WorkArea& wa);
// The scratch-file half of LrAdvanceStore: reads the next record into the buffers.
void LrReadStoredRecord(host::WorkArea& wa, int32_t& status);
inline void LrAdvanceStore(host::WorkArea& wa, int32_t& status) {
  LrSplitState& s = LRSPL;
  s.codepos += 1;
  if (s.onscratch) {
    LrReadStoredRecord(wa, status);
    return;
  }
  s.weightpos += 1;
  s.deppos += 1;
  s.numpos += LROPT.nnumeric;
  s.catpos += LROPT.ncateg;
}

// The current case's parts, at the cursors.
struct LrStoredCase {
  int32_t* code;
  double weight;
  double dependent;
  const double* numerics;     // numerics[ordinal - 1]
  const int32_t* categories;  // categories[ordinal - 1]
};
inline LrStoredCase LrCurrentCase(host::WorkArea& wa) {
  const LrSplitState& s = LRSPL;
  return {&wa.i32(host::Idx4{s.codepos}), wa.f64(host::Idx8{s.weightpos}),
          wa.f64(host::Idx8{s.deppos}), &wa.f64(host::Idx8{s.numpos}),
          &wa.i32(host::Idx4{s.catpos})};
}

// Walks the ncases stored cases in store order and calls visit(case) for each, or only for
// the usable selected ones (code +1). A record that cannot be read back ends the walk with
// status 3; so does any status visit sets.
template <class Visit>
void LrWalkStore(host::WorkArea& wa, int32_t ncases, bool usableOnly, int32_t& status,
                 Visit visit) {
  status = 0;
  LrRewindStore(wa);
  for (int32_t k = 1; k <= ncases && status == 0; ++k) {
    host::ATNJMP(wa);
    LrAdvanceStore(wa, status);
    if (status != 0) return;
    const LrStoredCase c = LrCurrentCase(wa);
    if (!usableOnly || *c.code == 1) visit(c);
  }
}

// Cases per piece of a walk over the store in pieces: fixed, so that what each piece finds,
// and the order the pieces' findings are put together in, do not depend on the thread count.
inline constexpr int64_t kLrStorePiece = int64_t(1) << 16;

// The pieces a walk over ncases stored cases is cut into.
inline size_t LrStorePieces(int32_t ncases) {
  return ncases > 0 ? size_t((ncases + kLrStorePiece - 1) / kLrStorePiece) : 0;
}

// The store in memory, case k (from 0) at its arrays' k-th elements; null pointers when the
// store is on the scratch file.
struct LrMemoryStore {
  int32_t* codes = nullptr;
  const double* weights = nullptr;
  const double* dependents = nullptr;
  const double* numerics = nullptr;
  const int32_t* categories = nullptr;
  int32_t nnumeric = 0, ncateg = 0;
  bool inMemory() const { return codes != nullptr; }
  LrStoredCase at(int64_t k) const {
    return {codes + k, weights[k], dependents[k],
            numerics != nullptr ? numerics + k * nnumeric : nullptr,
            categories != nullptr ? categories + k * ncateg : nullptr};
  }
};
LrMemoryStore LrStoreInMemory(host::WorkArea& wa);

// LrWalkStore cut into the fixed pieces of kLrStorePiece cases, each piece with findings of
// its own: tally = start(piece) as the piece begins, visit(tally, case) for each case (or each
// usable one), done(piece, tally) once at the piece's end, on the thread that read the piece.
// The pieces are spread over the worker threads when the store is in memory, so visit and
// done must touch only their own case and piece, and call none of the host's services. On the
// scratch file the cases are read one after the other as by LrWalkStore (status 3 when a
// record cannot be read back).
template <class Start, class Visit, class Done>
void LrStorePieceTallies(host::WorkArea& wa, int32_t ncases, bool usableOnly, int32_t& status,
                         Start start, Visit visit, Done done) {
  status = 0;
  const LrMemoryStore store = LrStoreInMemory(wa);
  if (!store.inMemory()) {
    auto tally = start(size_t{0});
    int64_t k = 0;
    LrWalkStore(wa, ncases, false, status, [&](const LrStoredCase& c) {
      if (k > 0 && k % kLrStorePiece == 0) {
        const size_t ended = size_t(k / kLrStorePiece - 1);
        done(ended, tally);
        tally = start(ended + 1);
      }
      if (!usableOnly || *c.code == 1) visit(tally, c);
      ++k;
    });
    if (k > 0) done(size_t((k - 1) / kLrStorePiece), tally);
    return;
  }
  host::ATNJMP(wa);
  host::parallelPieces(std::max(ncases, 0), kLrStorePiece, [&](int64_t piece, int64_t lo, int64_t hi) {
    auto tally = start(size_t(piece));
    for (int64_t k = lo; k < hi; ++k)
      if (!usableOnly || store.codes[k] == 1) visit(tally, store.at(k));
    done(size_t(piece), tally);
  });
  host::ATNJMP(wa);
}

// The pieces without findings of their own: visit(piece, case) for each case (or each usable
// one).
template <class Visit>
void LrWalkStorePieces(host::WorkArea& wa, int32_t ncases, bool usableOnly, int32_t& status,
                       Visit visit) {
  LrStorePieceTallies(
      wa, ncases, usableOnly, status, [](size_t piece) { return piece; },
      [&](size_t piece, const LrStoredCase& c) { visit(piece, c); }, [](size_t, size_t) {});
}

// The pieces with a Tally of their own for each, made empty as the piece begins: counts kept
// per case in an array the threads share would share its cache lines, and every thread would
// wait on them.
template <class Tally, class Visit, class Done>
void LrTallyStorePieces(host::WorkArea& wa, int32_t ncases, bool usableOnly, int32_t& status,
                        Visit visit, Done done) {
  LrStorePieceTallies(wa, ncases, usableOnly, status, [](size_t) { return Tally{}; }, visit, done);
}

// Gives back the five blocks of the store and clears their triples.
void LrReleaseStore(host::WorkArea& wa);

}  // namespace lgr
