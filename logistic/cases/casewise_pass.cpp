// The casewise pass over the active file.
#include "logistic/cases/casewise_pass.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "host/blocks.h"
#include "host/cases.h"
#include "host/dict.h"
#include "host/editing.h"
#include "host/errors.h"
#include "host/kernels.h"
#include "host/listing.h"
#include "host/lists.h"
#include "host/pool.h"
#include "host/rowprint.h"
#include "logistic/cases/case_store.h"
#include "logistic/cases/casewise_listing.h"
#include "logistic/cases/casewise_statistics.h"
#include "logistic/cases/design_rows.h"
#include "logistic/cases/saved_variables.h"
#include "logistic/command/lr_blocks.h"
#include "logistic/command/lr_support.h"
#include "logistic/estimation/lr_models.h"

namespace lgr {
namespace {

using host::CMNGLB;
using host::Idx4;
using host::Idx8;

// A group's final model as the pass uses it: its estimates and covariance restricted to the
// estimable parameters.
struct GroupModel {
  // The index LrModelInUse takes; it is kept even when the group has no fitted model.
  int32_t model = 0;
  bool fitted = false;
  // True when estimation stopped for kReasonPerfectFit; the scoring functions then take p as
  // exactly 0 or 1 and produce no DfBeta.
  bool perfect = false;
  // nparms counts the columns of a full design row, k those left after the redundant ones are
  // dropped, so k <= nparms. Both stay 0 when the model is not fitted.
  int32_t nparms = 0, k = 0;
  std::vector<int32_t> redund;  // per parameter, 1 = redundant
  std::vector<double> b, cov;   // k and k x k
};

// Copies the estimates out of the work area and squeezes out redundant parameters, so the scoring
// functions see a dense system of size k. An unfitted model comes back with fitted false and empty
// vectors, which the caller has to test before scoring.
GroupModel groupModel(int32_t model, host::WorkArea& wa) {
  GroupModel g;
  g.model = model;
  const LrModelRecord* rec = LrModelInUse(wa, model);
  g.fitted = rec != nullptr && rec->state == kStateFitted;
  if (!g.fitted) return g;
  g.nparms = rec->nparms;
  g.perfect = rec->reason == kReasonPerfectFit;
  g.redund.assign(size_t(std::max(g.nparms, 1)), 0);
  // Without a redundancy block the zeros assigned above stand, and every parameter counts as
  // estimable.
  if (rec->redund != 0)
    std::copy_n(&wa.i32(Idx4{rec->redund}), g.nparms, g.redund.begin());
  g.k = g.nparms - int32_t(std::count(g.redund.begin(), g.redund.begin() + g.nparms, 1));
  // With nothing estimable b and cov stay empty; LrCaseStatisticsCore handles k <= 0 before it
  // touches either.
  if (g.k <= 0) return g;
  g.b.resize(size_t(g.k));
  g.cov.resize(size_t(g.k) * size_t(g.k));
  const double* b = &wa.f64(Idx8{rec->parmstats});
  const double* cov = &wa.f64(Idx8{rec->covar});
  int32_t r = 0;
  for (int32_t i = 0; i < g.nparms; ++i) {
    if (g.redund[size_t(i)]) continue;
    g.b[size_t(r)] = b[i];
    int32_t c = 0;
    for (int32_t j = 0; j < g.nparms; ++j) {
      if (g.redund[size_t(j)]) continue;
      // Both matrices are stored by columns, but with different column lengths: nparms in the
      // source, k in the copy. With nparms 3 and redund {0,1,0}, k is 2, and the source element at
      // row 2, column 0 (offset 2) lands at row 1, column 0 (offset 1).
      g.cov[size_t(c) * size_t(g.k) + size_t(r)] = cov[size_t(j) * size_t(g.nparms) + size_t(i)];
      ++c;
    }
    ++r;
  }
  return g;
}

// Points the design-row reader at the group's model and renews its interaction work arrays.
void startCasewiseGroup(int32_t model, host::WorkArea& wa, int32_t& status) {
  // The caller must have set s.split to the group being started, because its case count is looked
  // up by that number. The term list is rebuilt before the row plan is reset and the product work
  // renewed, since these belong to the model of the previous group.
  status = 0;
  LrSplitState& s = LRSPL;
  s.rowmodel = model;
  LrModelTermList(model, 2, s.rowntrm, s.rowterms, s.rowfirst, wa);
  s.splitcases = wa.i32(Idx4{s.splitcounts + s.split - 1});
  s.rowsread = 0;
  LrResetDesignRowPlan();
  LrReleaseProductWork(wa);
  LrReserveProductWork(wa, status);
}

// Takes the one-case store of the pass.
bool takeOneCaseStore(host::WorkArea& wa) {
  // The store holds a single case: one code, weight and dependent value, plus nnumeric doubles and
  // ncateg category codes. A block counts as taken when its handle is nonzero and its size reaches
  // the request.
  LrSplitState& s = LRSPL;
  auto take = [&](int32_t& handle, int32_t& size, int32_t& cursor, int32_t unit, int32_t n) {
    host::GETMEM(handle, unit, n, unit, size, wa);
    cursor = handle;
    return handle != 0 && size >= n;
  };
  if (take(s.codes, s.codesize, s.codepos, 4, 1) &&
      take(s.weights, s.weightsize, s.weightpos, 8, 1) &&
      take(s.depvals, s.depsize, s.deppos, 8, 1) &&
      take(s.numvals, s.numsize, s.numpos, 8, LROPT.nnumeric) &&
      take(s.catvals, s.catsize, s.catpos, 4, LROPT.ncateg))
    return true;
  // The chain stops at the first block that falls short, so the ones already obtained are given
  // back here.
  LrReleaseStore(wa);
  return false;
}

// The order matters: the old store is released first, the new variables are defined before the
// pass is started, and the one-case store is taken last. A failure in that last step therefore
// leaves a started pass behind, which LrCasewisePass has to end.
void openCasewisePass(int32_t nnew, host::WorkArea& wa, int32_t& status) {
  status = 0;
  LrReleaseStore(wa);
  if (nnew > 0) {
    LrDefineSavedVariables(nnew, wa, status);
    if (status != 0) return;
  }
  CMNGLB.passflag = false;
  CMNGLB.newvals = nnew;
  host::OBPINI(wa);
  if (CMNGLB.errflag) {
    status = kLrPassFailed;
    return;
  }
  LrSplitState& s = LRSPL;
  s.rowmode = kRowsModelTerms;
  s.rowcases = kRowsAllCases;
  s.rowyform = kRowsYCoded;
  s.rowsread = 0;
  s.onscratch = false;
  if (!takeOneCaseStore(wa)) status = kLrExhausted;
}

// The next case of the group and its row for the model; eof at the group's end.
void readCasewiseRow(double& y, double* row, int32_t ncol, double& idvalue, int32_t& code,
                     bool& valuemissing, bool& ymissing, bool& eof, host::WorkArea& wa,
                     int32_t& status) {
  // Preset so that an early return never looks like a delivered case; it is cleared as the last
  // step, once the row is complete.
  eof = true;
  LrSplitState& s = LRSPL;
  const int32_t valueTables = LrGroupValueTables(wa);
  // The cursors go back to the start of the store before each read, so every case overwrites the
  // one before it.
  s.codepos = s.codes;
  s.weightpos = s.weights;
  s.deppos = s.depvals;
  s.numpos = s.numvals;
  s.catpos = s.catvals;
  LrReadCase(wa, wa.i32(Idx4{s.codes}), wa.f64(Idx8{s.weights}), wa.f64(Idx8{s.depvals}),
             &wa.f64(Idx8{s.numvals}), &wa.i32(Idx4{s.catvals}), idvalue, valueTables, eof,
             status);
  if (status != 0 || eof) return;
  // The cursors now stand one record before the stored case, so that stepping forward by one
  // record lands on it. For the value arrays a record is nnumeric or ncateg cells long, hence the
  // different offsets.
  s.codepos = s.codes - 1;
  s.weightpos = s.weights - 1;
  s.deppos = s.depvals - 1;
  s.numpos = s.numvals - LROPT.nnumeric;
  s.catpos = s.catvals - LROPT.ncateg;
  double weight = 0;
  bool selected = false, depmissing = false, rowEof = false;
  int32_t sign = 0;
  s.rowsread = 0;
  LrNextDesignRowCore(y, row, ncol, weight, selected, sign, valuemissing, depmissing, rowEof,
                      valueTables, wa, status);
  if (status != 0) return;
  ymissing = y == CMNGLB.sysmis;
  // This replaces the flag set by the row reader: a case is unusable when any of the first ncol
  // cells of its row is sysmis. With ncol 0, as for an unfitted group, there are no cells to
  // search.
  valuemissing = host::QSTOIN(CMNGLB.sysmis, row, ncol);
  code = wa.i32(Idx4{s.codes}) > 0 ? 1 : -1;
  eof = false;
}

// The identifier of a listed case: its ID value label, its edited ID value or its number.
void caseIdentifier(double idvalue, int32_t idType, int32_t idWidth, int32_t idDecimals,
                    char (&id)[8]) {
  std::memset(id, ' ', 8);
  if (LROPT.idvar == 0) {
    host::ENCDIC(CMNGLB.caseseq, id, 1, 8);
    return;
  }
  host::Cell8 cell;
  cell.d = idvalue;
  host::DICGET(LROPT.idvar);
  char label[8];
  host::VLBLST(1, &cell, 8, label);
  // A value label takes precedence over the value itself. A blank label gives a used length of 0
  // and falls through to editing the number.
  const int32_t used = host::ICHWDN(std::string_view(label, 8), 8, ' ');
  if (used > 0) {
    std::memcpy(id, label, size_t(used));
    return;
  }
  char text[60];
  std::memset(text, ' ', sizeof text);
  const int32_t n = host::OBOCV(cell, idType, idWidth, idDecimals, text);
  // The edit buffer is larger than the identifier, so the copied length is held to 0..8; id was
  // blanked above and keeps blanks behind a shorter text.
  std::memcpy(id, text, size_t(std::clamp(n, 0, 8)));
}

}  // namespace

int32_t LrMaxFinalParameters(host::WorkArea& wa) {
  int32_t most = 1;
  // LrNextFinalModel steps through the groups, so the walk must be reset before the loop. It also
  // leaves the walk used up, which is why the pass resets it again before scoring.
  LrResetFinalModels();
  for (int32_t g = 1; g <= LRSPL.nsplits; ++g) {
    const LrModelRecord* rec = LrModelInUse(wa, LrNextFinalModel(wa));
    if (rec != nullptr) most = std::max(most, rec->nparms);
  }
  return most;
}

void LrCountSavedValues(int32_t& nstat, int32_t& ndfbeta, int32_t& total, host::WorkArea& wa) {
  nstat = LROPT.nsave;
  // The constant is not part of LrDfbetaCount and adds one variable. With three counted parameters
  // and a constant in the model, four DfBeta variables are saved per case.
  ndfbeta = LROPT.savedfb ? LrDfbetaCount(wa) + (LROPT.constant ? 1 : 0) : 0;
  total = nstat + ndfbeta;
}

void LrCasewisePass(host::WorkArea& wa, int32_t& status) {
  status = 0;
  LrSplitState& s = LRSPL;
  if (s.nsplits <= 0) return;
  // With a single group and no fitted final model there is nothing to score. With several groups
  // the pass goes on, because others may be fitted.
  if (s.nsplits == 1 && !LrModelFitted(wa.i32(Idx4{LRMOD.finals}), wa)) return;
  const bool anyDfbeta = LROPT.savedfb || LROPT.casedfbeta;
  if (anyDfbeta) {
    LrBuildDfbetaTable(wa, status);
    if (status != 0) return;
  }
  int32_t nstatSaved = 0, ndfbetaSaved = 0, nnew = 0;
  LrCountSavedValues(nstatSaved, ndfbetaSaved, nnew, wa);
  int32_t nstat = 0, ndfbeta = 0, total = 0, ndfbreq = 0;
  if (LROPT.casewise || LROPT.casedfbeta) LrCasewiseColumns(nstat, ndfbeta, total, ndfbreq, wa);
  const bool listing = total > 0;
  if (nnew == 0 && !listing) {
    LrFreeDfbetaTable(wa);
    return;
  }
  const int32_t maxParms = LrMaxFinalParameters(wa);
  // One size serves all groups: the buffers are allocated once for the largest final model, and a
  // smaller model uses the front part.
  const size_t room = static_cast<size_t>(maxParms);
  std::vector<double> statistics(kCaseStatCount), row(room), rowk(room), dfbeta(room),
      dfbetak(room);
  bool opened = false, anyListed = false;
  openCasewisePass(nnew, wa, status);
  // kLrExhausted can come from the one-case store, which is taken after OBPINI, so that status
  // also has to lead to OBPEND below.
  opened = status == 0 || status == kLrExhausted;
  if (status == 0) {
    if (listing) LrWarnNarrowPage(total, ndfbreq);
    int32_t idType = 0, idWidth = 0, idDecimals = 0;
    if (LROPT.idvar > 0) {
      host::DICGET(LROPT.idvar);
      host::DIFDEC(host::CMNDIC.prtfmt, idType, idWidth, idDecimals);
      idWidth = std::min(idWidth, 8);
      // The identifier field is at most 8 wide, and decimals must leave room for a digit: a format
      // of width 12 with 9 decimals becomes width 8 with 7.
      idDecimals = std::min(idDecimals, std::max(idWidth - 1, 0));
    }
    LrResetFinalModels();
    // The shared s.split is itself the loop variable, because the group routines read the current
    // group from it. LrNextFinalModel must be called once per round to stay in step with it.
    for (s.split = 1; s.split <= s.nsplits && status == 0; ++s.split) {
      const int32_t model = LrNextFinalModel(wa);
      const GroupModel g = groupModel(model, wa);
      startCasewiseGroup(model, wa, status);
      if (status != 0) break;
      bool listed = false;
      LrListedCase shown;
      if (listing) {
        if (s.nsplits > 1) {
          host::PUTSKP(1);
          host::PUT2SI("SPLIT FILE GROUP: ", 18, true, s.split, "", 0, false, 0);
        }
        double values[2] = {0, 0};
        LrDependentValues(values, wa);
        int32_t symbolStatus = 0;
        LrGroupSymbols(LROPT.depvar, values, wa, shown.symbols, symbolStatus);
      }
      for (;;) {
        double y = 0, idvalue = 0;
        int32_t code = 0;
        bool valuemissing = false, ymissing = false, eof = true;
        // An unfitted group is still read to its end, with no design columns, so that the file
        // stands at the first case of the next group.
        readCasewiseRow(y, row.data(), g.fitted ? g.nparms : 0, idvalue, code, valuemissing,
                        ymissing, eof, wa, status);
        if (status != 0 || eof) break;
        std::fill(statistics.begin(), statistics.end(), CMNGLB.sysmis);
        std::fill(dfbeta.begin(), dfbeta.end(), CMNGLB.sysmis);
        if (g.fitted && !valuemissing) {
          int32_t r = 0;
          // Squeezes the row in the same way as groupModel did the estimates, so that rowk matches
          // b and cov. With redund {0,0,1,0}, columns 0, 1 and 3 become rowk[0..2].
          for (int32_t j = 0; j < g.nparms; ++j)
            if (!g.redund[size_t(j)]) rowk[size_t(r++)] = row[size_t(j)];
          LrCaseStatisticsCore(g.k, rowk.data(), y, ymissing, g.b.data(), g.cov.data(), code,
                               g.perfect, statistics.data());
          if (anyDfbeta && g.k > 0) {
            LrDfbetaValues(g.k, g.cov.data(), rowk.data(), statistics.data(), g.perfect,
                           dfbetak.data());
            int32_t q = 0;
            // Spreads the k values back over the nparms positions, with sysmis at the redundant
            // ones, so that a position again means a model parameter.
            for (int32_t j = 0; j < g.nparms; ++j)
              dfbeta[size_t(j)] = g.redund[size_t(j)] ? CMNGLB.sysmis : dfbetak[size_t(q++)];
          }
          if (nnew > 0) LrStoreSavedValues(model, statistics.data(), dfbeta.data(), wa);
        }
        if (!listing) continue;
        const double sresid = statistics[kStatSresid - 1];
        // An outlier limit of 0 lists every case. With a limit of 2, a studentized residual of
        // -2.5 is listed, while 1.9 or sysmis is passed over.
        if (LROPT.outlier != 0.0 &&
            (sresid == CMNGLB.sysmis || std::fabs(sresid) < LROPT.outlier))
          continue;
        // The heading waits for the first case that qualifies, so a group without outliers gets
        // the message below instead of an empty table.
        if (!listed) {
          host::PUTSKP(1);
          LrPrintCasewiseHeader(LROPT.idvar > 0, nstat, ndfbeta);
          listed = true;
        }
        caseIdentifier(idvalue, idType, idWidth, idDecimals, shown.id);
        shown.code = code;
        shown.y = y;
        shown.statistics = statistics.data();
        shown.dfbeta = g.fitted ? dfbeta.data() : nullptr;
        LrListCase(shown, model, nstat, total, wa);
      }
      anyListed = anyListed || listed;
      if (listing && !listed && status == 0) {
        host::PUTSKP(1);
        host::PUTSTR("No outliers found.  No casewise plot produced.", 46);
      }
    }
    if (anyListed && listing) {
      LrPrintCasewiseLegend(LROPT.outlier);
      LrPrintDfbetaTable(ndfbeta, wa);
    }
  }
  if (opened && !CMNGLB.errflag) host::OBPEND(wa);
  LrFreeDfbetaTable(wa);
  LrReleaseStore(wa);
  LrReleaseProductWork(wa);
}

}  // namespace lgr
