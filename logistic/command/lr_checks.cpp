// Post-parse checks: the dependent variable, the categorical list, the SPECIAL matrices, the
// method blocks against the covariates, the criteria and the SELECT variable; and the contrast
// matrices of every kind.
#include "logistic/command/lr_checks.h"

#include <cmath>
#include <vector>

#include "host/activefile.h"
#include "host/blocks.h"
#include "host/contrasts.h"
#include "host/errors.h"
#include "host/lists.h"
#include "host/pool.h"
#include "coxreg/shared/term_blocks.h"
#include "logistic/command/lr_blocks.h"
#include "logistic/command/lr_parse_support.h"
#include "logistic/command/lr_support.h"

namespace lgr {

namespace {

// Fields are numbered from 1, so field 1 sits at index itself. The returned reference lets callers
// change a stored count or handle in place, and lets a host routine write through it.
int32_t& cell(host::WorkArea& wa, int32_t index, int32_t field) {
  return wa.i32(host::Idx4{index + field - 1});
}

// The parsed blocks in order.
std::vector<int32_t> parsedBlocks() {
  // The handles are copied out first, so a caller's loop does not depend on the list's read
  // position, which LSTRES rewinds for each walk. A zero from LSTNXT ends the walk.
  std::vector<int32_t> blocks;
  if (LROPT.blocks == 0) return blocks;
  host::LSTRES(LROPT.blocks);
  while (const int32_t b = host::LSTNXT(LROPT.blocks)) blocks.push_back(b);
  return blocks;
}

int32_t* categoricalList(host::WorkArea& wa) { return &wa.i32(host::Idx4{LROPT.catlist}); }

bool isCategorical(host::WorkArea& wa, int32_t var) {
  return host::QSTSIN(var, categoricalList(wa), LROPT.ncateg);
}

void makeCategorical(host::WorkArea& wa, int32_t var) {
  // Because a variable already listed is left alone, CONTRAST, string covariates and the parsed
  // list can name the same variable without a duplicate. The append also stops once ncateg reaches
  // dictvars.
  if (isCategorical(wa, var) || LROPT.ncateg >= LROPT.dictvars) return;
  categoricalList(wa)[LROPT.ncateg++] = var;
}

// Whether a host-memory block starts at this Idx8 (a SPECIAL matrix the checks made).
bool isHostMemory(host::WorkArea& wa, int32_t handle) {
  if (handle <= 0) return false;
  const host::BlockInfo* info = wa.blockAt(host::Idx8{handle});
  return info != nullptr && info->level == host::kLevelHostMemory;
}

// Shapes a SPECIAL value list: true with the matrix in a host-memory block of k-1 rows of k
// values (by columns), false after a message. Only (k-1) x k or k x k (first row dropped)
// lists code k categories; any other shape would be read beyond its values.
bool shapeSpecial(host::WorkArea& wa, int32_t spec, int32_t& k, int32_t& status) {
  // The row count m is the whole part of the square root of n, and q the row length. Six values
  // give m 2 and q 3, so k is 3; nine give 3 and 3, the square form; eight give 2 and 4 and are
  // refused.
  const int32_t n = cell(wa, spec, tbl::kCsCount);
  int32_t m = static_cast<int32_t>(std::floor(std::sqrt(static_cast<double>(n))));
  while (m > 0 && (m + 1) * (m + 1) <= n) ++m;  // guard the square root's rounding
  const int32_t q = m > 0 ? n / m : 0;
  if (m == 0 || m * q != n || (q != m && q != m + 1)) {
    host::ERROR(18563, 1, 3);
    return false;
  }
  const int32_t values = cell(wa, spec, tbl::kCsArg);
  int32_t handle = 0, got = 0;
  // The block is sized for the list as given, before a square list loses its first row, so the k x
  // k form leaves k cells unused.
  host::GETMEM(handle, 8, m * q, 8, got, wa);
  if (handle <= 0 || got < m * q) {
    if (handle > 0) host::FREMEM(handle, 8, 8, got, wa);
    status = 1;
    return false;
  }
  // skip is the offset of the first value kept. For nine values it becomes 3 and m drops to 2, so
  // row 1, column 2 (from 0) is read at offset 3 + 3 + 2 = 8 and stored at 2 * 2 + 1 = 5.
  int32_t skip = 0;
  if (m == q) {
    host::ERROR(18564, 1, 2);
    skip = q;
    cell(wa, spec, tbl::kCsCount) -= q;
    --m;
  }
  // Rows were given one after the other; the matrix is kept by columns.
  for (int32_t i = 0; i < m; ++i)
    for (int32_t j = 0; j < q; ++j)
      wa.f64(host::Idx8{handle + j * m + i}) = wa.f64(host::Idx8{values + skip + i * q + j});
  // From here the record points to the matrix instead of the parsed values. kCsGot must be kept
  // with it, since LrReleaseSpecialMatrices hands it back to FREMEM.
  cell(wa, spec, tbl::kCsArg) = handle;
  cell(wa, spec, tbl::kCsGot) = got;
  k = q;
  return true;
}

}  // namespace

void LrContrastMatrix(int32_t code, int32_t reference, int32_t k, int32_t km1, double* matrix,
                      const double* values, int32_t& status) {
  status = 0;
  if (km1 <= 0) return;
  // These three kinds pass the reference to their builder, so it is tested before anything is
  // written to matrix. The other kinds ignore it, which is why SPECIAL can be checked with
  // reference 0.
  const bool needsReference =
      code == kCtrDeviation || code == kCtrSimple || code == kCtrIndicator;
  if (needsReference && (reference < 1 || reference > k)) {
    status = 2;
    return;
  }
  switch (code) {
    case kCtrDeviation:
      host::CTRDEV(k, matrix, k, reference, 0, 1, 0);
      break;
    case kCtrDifference:
      host::CTRDIF(k, matrix, k, 0, 1, 0);
      break;
    case kCtrSimple:
      host::CTRSMP(k, matrix, k, reference, 0, 1, 0);
      break;
    case kCtrHelmert:
      host::CTRHEL(k, matrix, k, 0, 1, 0);
      break;
    case kCtrPolynomial: {
      std::vector<double> metric(static_cast<size_t>(k));
      for (int32_t i = 0; i < k; ++i) metric[static_cast<size_t>(i)] = values ? values[i] : i + 1;
      std::vector<double> work(3 * static_cast<size_t>(k));
      host::CTROPL(k, matrix, k, metric.data(), work.data(), 1, 0, 1);
      break;
    }
    case kCtrRepeated:
      host::CTRRPT(k, matrix, k, 0, 1, 0);
      break;
    case kCtrIndicator:
      host::CTRIND(k, matrix, k, reference, 1, 0);
      break;
    case kCtrSpecial: {
      std::vector<double> work(static_cast<size_t>(k) * static_cast<size_t>(km1));
      std::vector<int32_t> iwork(static_cast<size_t>(km1));
      int32_t errors = 0;
      host::CTRSPE(km1, values, k, k, matrix, work.data(), iwork.data(), errors);
      if (errors > 0) status = 3;
      break;
    }
    default:
      status = 1;
      break;
  }
}

void LrCheckSpecialContrast(int32_t k, const double* rows, int32_t& status) {
  status = 0;
  // A list of one value is taken as a 1 x 1 square and loses its only row, so it arrives here with
  // k = 1 and passes with nothing to build.
  if (k < 2) return;
  std::vector<double> matrix(static_cast<size_t>(k) * static_cast<size_t>(k - 1));
  // The contrast is built into a scratch matrix that is then dropped; what counts is whether
  // CTRSPE reports errors.
  LrContrastMatrix(kCtrSpecial, 0, k, k - 1, matrix.data(), rows, status);
  if (status == 3) status = kLrSpecialRejected;
}

void LrCheckContrasts(host::WorkArea& wa, int32_t& status) {
  status = 0;
  for (int32_t v = 1; v <= LROPT.dictvars; ++v) {
    const int32_t spec = RecordCell(LROPT.contrasts, v, tbl::kCsCells, 1);
    const int32_t code = cell(wa, spec, tbl::kCsCode);
    // The range test relies on the numeric order of the contrast codes. A variable whose code lies
    // outside it keeps its present categorical state.
    if (code < kCtrDeviation || code > kCtrSpecial) continue;
    makeCategorical(wa, v);
    if (code != kCtrSpecial) continue;
    int32_t k = 0;
    if (!shapeSpecial(wa, spec, k, status)) {
      // A false return with status still 0 means the shape was refused and already reported, so
      // the next variable is examined. A nonzero status means memory ran out, and the loop ends.
      if (status != 0) return;
      continue;
    }
    int32_t check = 0;
    LrCheckSpecialContrast(k, &wa.f64(host::Idx8{cell(wa, spec, tbl::kCsArg)}), check);
    if (check == kLrSpecialRejected) {
      host::ERROR(18711, 1, 3);
      return;
    }
  }
}

void LrReleaseSpecialMatrices(host::WorkArea& wa) {
  // The handles are read from the contrast records, so this must run while those records still
  // exist, before the parse-level blocks are released.
  if (LROPT.contrasts <= 0) return;
  for (int32_t v = 1; v <= LROPT.dictvars; ++v) {
    const int32_t spec = RecordCell(LROPT.contrasts, v, tbl::kCsCells, 1);
    if (cell(wa, spec, tbl::kCsCode) != kCtrSpecial) continue;
    int32_t& handle = cell(wa, spec, tbl::kCsArg);
    // A list refused for its shape still points to the parsed values, which this routine must not
    // free. Clearing the handle afterwards makes a repeated call find nothing to release.
    if (isHostMemory(wa, handle)) host::FREMEM(handle, 8, 8, cell(wa, spec, tbl::kCsGot), wa);
    handle = 0;
    cell(wa, spec, tbl::kCsGot) = 0;
  }
}

void LrCheckCategorical(host::WorkArea& wa) {
  const int32_t dep = LROPT.depvar;
  for (const int32_t block : parsedBlocks()) {
    const int32_t list = cell(wa, block, tbl::kBlkList);
    if (list == 0) continue;
    host::LSTRES(list);
    while (const int32_t term = host::LSTNXT(list)) {
      // A term is a count followed by its variable numbers. With dependent 7, the term 3: 4, 7, 9
      // shrinks to a count of 2, which has to be written back.
      int32_t n = wa.i32(host::Idx4{term});
      int32_t* vars = &wa.i32(host::Idx4{term + 1});
      const int32_t before = n;
      host::STIDEL(dep, vars, n);
      wa.i32(host::Idx4{term}) = n;
      if (n != before) {
        host::ERROR(18554, 1, 2);
        // A term that held just the dependent variable is removed, and the block's count is
        // lowered with it so that count and list stay in step.
        if (n == 0) {
          host::LSTDEL(list);
          --cell(wa, block, tbl::kBlkCount);
          continue;
        }
      }
      for (int32_t i = 0; i < n; ++i)
        if (LrVariableWidth(vars[i]) > 0) makeCategorical(wa, vars[i]);
    }
  }
  // This comes after the loop and after LrCheckContrasts, since both can add to the categorical
  // list.
  const int32_t before = LROPT.ncateg;
  host::STSDEL(dep, categoricalList(wa), LROPT.ncateg);
  if (LROPT.ncateg != before) host::ERROR(18554, 1, 2);
}

bool LrTermsAmongCovariates(host::WorkArea& wa, int32_t blockList, int32_t blockCount,
                            int32_t covariateList, int32_t covariateCount) {
  // The order of these tests matters: without covariates the answer is false even for an empty
  // block, while with covariates an empty block passes.
  if (covariateCount <= 0) return false;
  if (blockCount <= 0 || blockList == 0) return true;
  host::LSTRES(blockList);
  while (const int32_t term = host::LSTNXT(blockList)) {
    const int32_t n = wa.i32(host::Idx4{term});
    // Interactions are passed over; a single variable must match a one-variable covariate term.
    if (n != 1) continue;
    if (velkreg::FindTermBlock(wa, &wa.i32(host::Idx4{term + 1}), 1, covariateList) == 0)
      return false;
  }
  return true;
}

bool LrVariableInModel(host::WorkArea& wa, int32_t variable) {
  for (const int32_t block : parsedBlocks()) {
    if (LrTermWithVariable(wa, variable, cell(wa, block, tbl::kBlkList),
                           cell(wa, block, tbl::kBlkCount)) > 0)
      return true;
  }
  return false;
}

void LrCheckCommand(host::WorkArea& wa) {
  if (LROPT.depvar == 0) host::ERROR(18550, 2, 3);
  const int32_t before = LROPT.ncateg;
  // Duplicates are dropped before later checks append to the list. Those test membership first, so
  // a shrunken count here reflects the parsed list alone.
  host::STSDDP(categoricalList(wa), LROPT.ncateg);
  if (LROPT.ncateg != before) host::ERROR(18549, 2, 2);
  int32_t status = 0;
  LrCheckContrasts(wa, status);
  if (status == 1) {
    host::ERROR(18502, 2, 3);
    return;
  }
  if (LROPT.depvar != 0) LrCheckCategorical(wa);

  const std::vector<int32_t> blocks = parsedBlocks();
  // The first block serves as the covariate list. Its count is read after LrCheckCategorical,
  // which may have lowered it.
  const int32_t first = blocks.empty() ? 0 : blocks.front();
  const int32_t covariates = first ? cell(wa, first, tbl::kBlkCount) : 0;
  const int32_t covariateList = first ? cell(wa, first, tbl::kBlkList) : 0;
  if (LROPT.nblocks == 1 && covariates == 0) host::ERROR(18551, 2, 3);
  for (size_t b = 1; b < blocks.size(); ++b) {
    const int32_t count = cell(wa, blocks[b], tbl::kBlkCount);
    if (covariates == 0 && count == 0) host::ERROR(18552, 2, 3);
    if (covariates > 0 &&
        !LrTermsAmongCovariates(wa, cell(wa, blocks[b], tbl::kBlkList), count, covariateList,
                                covariates))
      host::ERROR(18553, 2, 3);
  }

  if (LROPT.bcon < 0.0) host::ERROR(18555, 2, 3);
  if (LROPT.iterate < 0) host::ERROR(18556, 2, 3);
  if (LROPT.lcon < 0.0 || LROPT.lcon > 1.0) host::ERROR(18557, 2, 3);
  if (LROPT.pin < 0.0 || LROPT.pin > 1.0) host::ERROR(18558, 2, 3);
  if (LROPT.pout < 0.0 || LROPT.pout > 1.0) host::ERROR(18559, 2, 3);
  // Unlike the other criteria, an epsilon out of range is replaced: 0.1 is reported and becomes
  // 1E-8.
  if (LROPT.epsilon < 9.9999999E-13 || LROPT.epsilon > 0.050000001) {
    host::ERROR(18560, 2, 2);
    LROPT.epsilon = 1E-8;
  }
  if (LROPT.outlier < 0.0) host::ERROR(18561, 2, 3);
  if (LROPT.selvar > 0) {
    // LrCheckCategorical has already taken the dependent variable out of every term, so the model
    // search below would not find it and it needs its own test.
    if (LROPT.selvar == LROPT.depvar) host::ERROR(18566, 2, 3);
    if (LrVariableInModel(wa, LROPT.selvar)) host::ERROR(18566, 2, 3);
  }
}

}  // namespace lgr
