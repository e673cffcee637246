// The per-split preparation driver, the start model's likelihood, the design sums and the
// release of a group's blocks.
#include "logistic/cases/split_prepare.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>
#include <vector>

#include "host/blocks.h"
#include "host/cases.h"
#include "host/errors.h"
#include "host/files.h"
#include "host/kernels.h"
#include "host/listing.h"
#include "host/memutil.h"
#include "host/pool.h"
#include "host/rowprint.h"
#include "logistic/cases/case_marks.h"
#include "logistic/cases/case_store.h"
#include "logistic/cases/design_rows.h"
#include "logistic/cases/split_group.h"
#include "logistic/command/lr_blocks.h"
#include "logistic/command/lr_support.h"

namespace lgr {
namespace {

using host::CMNGLB;
using host::Idx4;
using host::Idx8;

// Brings a split group from its cases to the sums that estimation starts from, and releases its
// blocks afterwards. LrPrepareSplitData loads the cases, lets LrCheckSplitModel settle which terms
// and design columns remain, and has LrAccumulateDesign sum the design over the usable cases;
// LrPrepareSplit then adds the start model's likelihood. Results and work blocks live in LRSPL and
// LRMOD, and LrReleaseSplitArrays empties the blocks. Both summing passes keep separate sums for
// each store piece and join them in piece order.
void releaseDoubles(host::WorkArea& wa, LrBlockRef& block) {
  if (block.handle != 0) host::FREMEM(block.handle, 8, 8, block.size, wa);
  block = {};
}

void printSkipTail() {
  if (LRSPL.nsplits > 1)
    host::PUTSTR("this split file will be skipped.", 32);
  else
    host::PUTSTR("estimation cannot be performed.", 31);
}

}  // namespace

void LrPrepareSplit(int32_t split, host::WorkArea& wa, int32_t& status) {
  status = 0;
  LrPrepareSplitData(split, wa, status);
  if (status != 0) return;
  // The likelihood reads the cases loaded and marked by the step before, so it cannot come first.
  // LRMOD.startstat receives the total case weight.
  LrInitialLikelihood(wa, LROPT.constant, LRMOD.refloglik, LRMOD.startstat, status);
  if (status != 0) return;
  LRMOD.refnparm = LROPT.constant ? 1 : 0;
}

void LrPrepareSplitData(int32_t split, host::WorkArea& wa, int32_t& status) {
  status = 0;
  LrSplitState& s = LRSPL;
  int32_t termrole = 0, rolesize = 0, ninter = 0, nintersize = 0;
  bool failed = false;
  // The loop runs once and serves as a common exit: a break leads to the cleanup below, with
  // failed set for a memory shortage and status for other errors.
  do {
    if (s.onscratch) {
      host::FRWIND(CMNGLB.seqfcb);
      if (CMNGLB.errflag) {
        status = kLrScratchFailed;
        break;
      }
    }
    host::PUTCSK(2, 4);
    int32_t ncases = 0, nselected = 0;
    LrLoadSplitCases(split, ncases, nselected, wa, status);
    if (status != 0) break;
    if (s.nsplits > 1) {
      host::DPHEAD(wa);
      host::PUTSKP(1);
    } else {
      host::LINECT(0);
    }
    host::PUT2SI("      Total number of cases:      ", 34, true, ncases, " (Unweighted)", 13, false,
                 0);
    host::PUT2SI("      Number of selected cases:   ", 34, true, nselected, "", 0, false, 0);
    host::PUT2SI("      Number of unselected cases: ", 34, true, ncases - nselected, "", 0, false,
                 0);
    if (nselected <= 0) {
      host::PUTSKP(1);
      host::PUTSTR("Since there are no selected cases,", 34);
      host::PUTSTR("this split file will be skipped.", 32);
      s.estcases = 0;
      status = kLrNoSelectedCases;
      break;
    }
    const int32_t valueTables = LrGroupValueTables(wa);
    int32_t ncolfull = 0, maxfactors = 0;
    LrCountDesignColumns(ncolfull, maxfactors, valueTables, wa);
    // Sized from the full column count, before variables are dropped for this group.
    host::GETMEM(s.colvals, 8, ncolfull, 8, s.colvalsize, wa);
    if (s.colvals == 0 || s.colvalsize < ncolfull) {
      failed = true;
      break;
    }
    if (maxfactors > 0) {
      LrReserveProductWork(wa, status);
      if (status > 0) {
        failed = true;
        break;
      }
    }
    LrMarkTermRoles(termrole, rolesize, ninter, nintersize, valueTables, wa, status);
    if (status != 0) break;
    int32_t n = 0;
    LrCheckSplitModel(split, &wa.i32(Idx4{termrole}), &wa.i32(Idx4{ninter}), valueTables, ncases,
                      nselected, n, wa, status);
    if (status != 0) break;
    // The blocks are a triangle with its diagonal, a square and two vectors: n = 4 needs 10, 16, 4
    // and 4 doubles. The 64-bit products matter because n * n passes 32 bits from n = 46,341 on.
    const int64_t sizes[4] = {int64_t(n) * (n + 1) / 2, int64_t(n) * n, n, n};
    for (int32_t b = 0; b < 4 && !failed; ++b) {
      LrBlockRef& block = s.xwork[b];
      if (sizes[b] > INT32_MAX) {
        failed = true;
        break;
      }
      host::GETMEM(block.handle, 8, int32_t(sizes[b]), 8, block.size, wa);
      if (block.handle == 0 || block.size < sizes[b]) failed = true;
    }
    if (failed) break;
    double total = 0.0;
    LrAccumulateDesign(wa, n, &wa.f64(Idx8{s.colvals}), &wa.f64(Idx8{s.xwork[2].handle}),
                       &wa.f64(Idx8{s.xwork[3].handle}), &wa.f64(Idx8{s.xwork[0].handle}), total,
                       &wa.f64(Idx8{s.xwork[1].handle}), status);
  } while (false);
  // Only a memory shortage releases the group's blocks here; after another error they stay in
  // LRSPL until LrReleaseSplitArrays. Any status set by the failing step becomes kLrExhausted.
  if (failed) {
    status = kLrExhausted;
    if (s.colvals != 0) host::FREMEM(s.colvals, 8, 8, s.colvalsize, wa);
    s.colvals = s.colvalsize = 0;
    LrReleaseProductWork(wa);
    for (LrBlockRef& block : s.xwork) releaseDoubles(wa, block);
  }
  // The role arrays are known only to this function, so every way out of the block above has to
  // pass here.
  host::FREMEM(termrole, 4, 4, rolesize, wa);
  host::FREMEM(ninter, 4, 4, nintersize, wa);
}

// Reduces the model to what this group can support, then lays out and codes what is left. Each
// step feeds the next: the scan finds ranges and category counts, these show which variables are
// constant, and column counts and coding matrices are made only for the entries that remain. ncol
// stays 0 when there are no cases or nothing is left to estimate.
void LrCheckSplitModel(int32_t split, int32_t* termrole, int32_t* ninter, int32_t valueTables,
                       int32_t ncases, int32_t nselected, int32_t& ncol, host::WorkArea& wa,
                       int32_t& status) {
  (void)split;
  status = 0;
  ncol = 0;
  LrSplitState& s = LRSPL;
  // A provisional value that holds if a step fails; the count of included cases replaces it only
  // at the end.
  s.estcases = nselected;
  s.estvars = 0;
  int32_t count = LROPT.nvars;
  int32_t nincluded = 0;
  LrCountIncludedCases(termrole, valueTables, ncases, nselected, nincluded, wa, status);
  if (status != 0) return;
  const int32_t terms = wa.i32(Idx4{s.splitterms + s.split - 1});
  // A reference into the group's own term list, so pruning shortens that list in place.
  int32_t& nterms = wa.i32(Idx4{terms + tbl::kTlCount - 1});
  int32_t* termNumbers = &wa.i32(Idx4{terms + tbl::kTlTerms - 1});
  if (nincluded <= 0) {
    host::PUTCSK(1, 2);
    host::PUTSTR("Since there are no cases,", 25);
    printSkipTail();
  } else {
    LrScanSplitValues(termrole, valueTables, ncases, wa, status);
    if (status != 0) return;
    // An identifier named as a covariate stops the command here, before it is coded or fitted.
    if (!LrCategoriesWithinLimit(termrole, valueTables, wa)) {
      status = kLrTooManyCategories;
      return;
    }
    LrDropConstantVariables(count, termrole, ninter, valueTables, wa, status);
    if (status != 0) return;
    if (count > 0) {
      // Must follow the removal of constants, which can create such terms: if B is constant, A by
      // B shrinks to A alone and repeats the main effect of A.
      LrDropRedundantInteractions(count, termrole, ninter, valueTables, wa);
      LrPruneSplitTerms(termrole, nterms, termNumbers);
      LrSplitColumnCounts(termrole, valueTables, wa, status);
      if (status != 0) return;
      LrLayOutSplitDesign(ncol, termrole, valueTables, wa);
      LrSplitContrasts(valueTables, wa, status);
      if (status != 0) return;
      LrEncodeDependent(ncases, wa, status);
      if (status != 0) return;
      LrGroupLabels(wa, status);
      if (status != 0) return;
      LrCodingTable(valueTables, ncases, wa, status);
      if (status != 0) return;
      LrPrintInteractionNames(valueTables, wa);
    } else if (LROPT.constant) {
      ncol = 1;
      LrPruneSplitTerms(termrole, nterms, termNumbers);
      LrEncodeDependent(ncases, wa, status);
      if (status != 0) return;
      LrGroupLabels(wa, status);
      if (status != 0) return;
    } else {
      host::PUTCSK(1, 2);
      host::PUTSTR("Since there are no variables remaining,", 39);
      printSkipTail();
    }
  }
  // Reached also after the messages above, since those branches leave status at 0.
  LrMarkCases(termrole, valueTables, ncases, wa, status);
  if (status == 0) {
    s.estcases = nincluded;
    s.estvars = count;
  }
}

void LrInitialLikelihood(host::WorkArea& wa, bool constant, double& loglik, double& totalweight,
                         int32_t& status) {
  status = 0;
  loglik = 0.0;
  totalweight = 0.0;
  double weighted1 = 0.0;
  // Without a constant only the weights enter the result, so the dependent values need not be
  // read.
  const int32_t mode = constant ? kRowsDependentOnly : kRowsMarksOnly;
  // Sums per piece of kLrStorePiece stored cases, added in piece order, whether the pieces
  // are read on the worker threads or one case after the other (the same sums as one sum case
  // by case for whole-number weights, and for any weights in a group of one piece).
  std::vector<std::array<double, 2>> sums(LrStorePieces(LRSPL.splitcases), {0.0, 0.0});
  auto add = [&](size_t piece, double y, double weight) {
    sums[piece][0] += weight;
    if (constant) sums[piece][1] += weight * y;
  };
  const bool direct = LrUsableRowPieces(mode, 0, wa, [&](size_t piece, const LrPieceRows& rows) {
    // Sums locally and stores once, so each piece writes only its own element and the threads need
    // no lock.
    std::array<double, 2> mine{0.0, 0.0};
    rows([&](double y, double weight, const double*) {
      mine[0] += weight;
      if (constant) mine[1] += weight * y;
    });
    sums[piece] = mine;
  });
  if (!direct) LrRewindDesignRows(mode, 0, kRowsUsable, wa);
  while (!direct) {
    double y = 0, weight = 0, row = 0;
    bool selected = false, valuemissing = false, depmissing = false, eof = true;
    int32_t sign = 0;
    LrNextDesignRow(y, &row, 1, weight, selected, sign, valuemissing, depmissing, eof, wa, status);
    if (status != 0) return;
    if (eof) break;
    // rowsread counts from 1, so the first kLrStorePiece cases fall in piece 0 and the next one
    // starts piece 1.
    add(size_t((LRSPL.rowsread - 1) / kLrStorePiece), y, weight);
  }
  for (const auto& [weight, weighted] : sums) {
    totalweight += weight;
    weighted1 += weighted;
  }
  if (!constant) {
    // With no parameters each case has probability one half for either value.
    loglik = totalweight * std::log(0.5);
  } else if (totalweight > 0.0) {
    const double p = weighted1 / totalweight;
    // The best single probability is the weighted share of ones: 30 of 100 gives 100 * (0.3 ln 0.3
    // + 0.7 ln 0.7), about -61.09. When p is 0 or 1 the likelihood stays at 0, its limit, and
    // log(0) is avoided.
    if (p > 0.0 && p < 1.0)
      loglik = totalweight * (p * std::log(p) + (1.0 - p) * std::log(1.0 - p));
  }
}

// Leaves weighted means and cross products of the design columns in the caller's blocks. The row
// buffer serves only the case-by-case reading; the piecewise reading passes its own rows.
void LrAccumulateDesign(host::WorkArea& wa, int32_t ncol, double* row, double* means,
                        double* scratch, double* cross, double& totalweight, double* square,
                        int32_t& status) {
  if (ncol < 1) return;
  status = 0;
  totalweight = 0.0;
  host::LRZERO(means, ncol);
  host::LRZERO(scratch, ncol);
  host::LRZERO(cross, ncol * (ncol - 1) / 2);
  // Each piece of kLrStorePiece stored cases keeps its own running sums, which are then
  // combined in piece order: a group of one piece gets exactly the sums of a pass case by
  // case, and every group the same sums whether its pieces are read on the worker threads or
  // one case after the other.
  struct PieceSums {
    std::vector<double> means, scratch, cross;
    double total = 0.0;
    void add(const double* x, int32_t n, double weight) {
      // The arrays are made at the first row, so a piece without usable cases stays empty and is
      // passed over when the pieces are joined.
      if (means.empty()) {
        means.assign(size_t(n), 0.0);
        scratch.assign(size_t(n), 0.0);
        cross.assign(size_t(n) * size_t(n + 1) / 2, 0.0);
      }
      // YNRACC is given the weight summed before this case, so total may rise only after the call.
      host::YNRACC(means.data(), scratch.data(), cross.data(), total, nullptr, x, n, weight);
      total += weight;
    }
  };
  std::vector<PieceSums> pieces(LrStorePieces(LRSPL.splitcases));
  const bool direct =
      LrUsableRowPieces(kRowsDesignTerms, ncol, wa, [&](size_t piece, const LrPieceRows& rows) {
        PieceSums mine;
        rows([&](double, double weight, const double* x) { mine.add(x, ncol, weight); });
        pieces[piece] = std::move(mine);
      });
  if (!direct) {
    LrRewindDesignRows(kRowsDesignTerms, 0, kRowsUsable, wa);
    for (;;) {
      double y = 0, weight = 0;
      bool selected = false, valuemissing = false, depmissing = false, eof = true;
      int32_t sign = 0;
      LrNextDesignRow(y, row, ncol, weight, selected, sign, valuemissing, depmissing, eof, wa,
                      status);
      if (status != 0) return;
      if (eof) break;
      // Unselected cases add nothing to the sums, though they still count in rowsread.
      if (!selected) continue;
      // The reader counts every stored case it passes, so this is the case's store piece.
      pieces[size_t((LRSPL.rowsread - 1) / kLrStorePiece)].add(row, ncol, weight);
    }
  }
  (void)square;  // YNRACC leaves its `unused` block alone
  for (const PieceSums& p : pieces) {
    if (p.means.empty()) continue;
    // totalweight must still be the weight of the earlier pieces here; it is raised only after the
    // two sets of sums are combined.
    host::combineCrossProducts(means, cross, totalweight, p.means.data(), p.cross.data(),
                               p.total, ncol);
    // scratch is replaced, not added up, so it ends as the last piece with positive weight left
    // it.
    if (p.total > 0.0) std::copy(p.scratch.begin(), p.scratch.end(), scratch);
    totalweight += p.total;
  }
}

// Each handle is cleared along with its size, so a second call finds none of these blocks to
// release again.
void LrReleaseSplitArrays(host::WorkArea& wa) {
  LrSplitState& s = LRSPL;
  LrReleaseStore(wa);
  LrReleaseDenseRows();
  if (s.colvals != 0) host::FREMEM(s.colvals, 8, 8, s.colvalsize, wa);
  s.colvals = s.colvalsize = 0;
  LrReleaseProductWork(wa);
  for (LrBlockRef& block : s.xwork) releaseDoubles(wa, block);
  // One label block for each of the two dependent groups; the text length is cleared too, so no
  // old label seems present for the next group.
  for (int32_t k = 0; k < 2; ++k) {
    if (s.grouplabels[k] != 0) host::FREMEM(s.grouplabels[k], 4, 4, s.grouplabelsize[k], wa);
    s.grouplabels[k] = s.grouplabelsize[k] = s.grouplabellen[k] = 0;
  }
}

void LrReleaseSplit(host::WorkArea& wa) { LrReleaseSplitArrays(wa); }

}  // namespace lgr
