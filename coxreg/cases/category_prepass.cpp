// The category pre-pass: one pass over the cases (two with T_) before the analysis, collecting
// the categories of the categorical covariates (each count checked against the category limit
// as soon as it is taken), the usable cases of every split group and, in the time-dependent
// mode, the event times and the rows each group's store will need.
#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "coxreg/cases/categorical_table.h"
#include "coxreg/cases/categories.h"
#include "coxreg/cases/data_pass.h"
#include "coxreg/cases/row_fill.h"
#include "coxreg/cases/store_support.h"
#include "coxreg/command/cox_block.h"
#include "coxreg/command/parse_support.h"
#include "coxreg/shared/category_limit.h"
#include "host/activefile.h"
#include "host/blocks.h"
#include "host/cases.h"
#include "host/dict.h"
#include "host/errors.h"
#include "host/lists.h"
#include "host/pool.h"
#include "host/statusvalues.h"
#include "host/tempmat.h"

namespace cox {
namespace {

constexpr int32_t kWorkLevel = 4;
constexpr int32_t kCommandLevel = 2;
constexpr int32_t kAnalysisLevel = 7;
constexpr int32_t kMsgTooManyCategories = 18944;
constexpr int32_t kMsgNoEventValue = 18945;

double* caseValues(host::WorkArea& wa) { return &wa.f64(host::Idx8{host::CMNGLB.casepos}); }

// The (stratum, time) key of an event case; the stratum is 0.0 without STRATA.
void eventKey(const double* values, double key[2]) {
  const CoxBlock& b = CXBLK;
  key[0] = 0.0;
  if (b.stratvar != 0) std::memcpy(&key[0], &values[b.stratvar - 1], 8);
  key[1] = values[b.timevar - 1];
}

// Adds the case's weight to the frequency of its value in a category table.
bool countCategory(host::WorkArea& wa, int32_t table, const double& value) {
  bool isNew = false;
  const host::Idx8 row = host::TMGETV(wa, wa, table, value, isNew);
  if (row.v == 0) return false;
  if (isNew) wa.f64(row) = 0.0;
  wa.f64(row) += host::CMNGLB.casewt;
  return true;
}

// Whether the current case is usable: a positive time and nothing missing (T_ program run at
// the case's own time first when there is one).
bool usableCase(host::WorkArea& wa, double* values) {
  const CoxBlock& b = CXBLK;
  if (b.tvar != 0) {
    values[b.tvar - 1] = values[b.timevar - 1];
    host::OBEXEC(wa, wa, wa, 10);
  }
  if (!(values[b.timevar - 1] > 0.0)) return false;
  return !host::QLMISS(values, b.nmiss, &wa.i32(host::Idx4{b.misslist}), b.inclmiss, wa);
}

// Whether every covariate counted so far is within the category limit: the first one above it
// stops the command before anything is coded or fitted. Its categories are those of all the
// split groups together, as they are coded once for the command.
bool withinCategoryLimit(host::WorkArea& wa) {
  const CoxBlock& b = CXBLK;
  for (int32_t e = 1; e <= b.ncatv; ++e) {
    const CategoricalEntry entry(wa, b.cattab, e);
    if (!velkreg::CategoriesWithinLimit(kMsgTooManyCategories, 1, variableName(entry.variable()),
                                        host::TMSIZE(wa, entry.table())))
      return false;
  }
  return true;
}

// Warning 18945: no case of the file has one of the STATUS event values, which it names.
void warnNoEventValue(host::WorkArea& wa) {
  const CoxBlock& b = CXBLK;
  const bool numeric = statusIsNumeric();
  std::vector<host::StatusValue> values;
  for (int32_t k = 0; k < b.stnevent; ++k)
    values.push_back({wa.cell(host::Idx8{b.strange + 2 * k}), wa.cell(host::Idx8{b.strange + 2 * k + 1})});
  const host::Variable& status = host::activeFile().dict.at(b.statvar);
  host::ERROR(kMsgNoEventValue, 1, 2,
              host::statusNeverText(status.name, !numeric, numeric ? 0 : status.width, values));
}

}  // namespace

void CxCollectCategories(host::WorkArea& wa, int32_t& largestStrata) {
  CoxBlock& b = CXBLK;
  int32_t error = 0;
  b.grptm = 0;
  largestStrata = 1;  // one stratum without STRATA, and at least room for one with it
  const EventStatus status(wa);
  struct {
    bool caseRead = false, eventRead = false;
  } events;
  const int32_t groups = host::LSTNEW(wa, kWorkLevel);
  if (groups == 0) error = 18830;
  int32_t before = b.ncatv;  // entries whose values do not depend on T_
  for (int32_t e = 1; e <= b.ncatv; ++e)
    if (b.tvar != 0 && CategoricalEntry(wa, b.cattab, e).variable() > b.tvar) {
      before = e - 1;
      break;
    }
  for (int32_t e = 1; e <= b.ncatv && error == 0; ++e) {
    const int32_t table = host::TMNEWT(wa, wa, 1, 1);
    CategoricalEntry(wa, b.cattab, e).table() = table;
    if (table == 0) error = 18831;
  }
  int32_t strata = 0;
  if (error == 0 && b.tvar != 0 && b.stratvar != 0) {
    strata = host::TMNEWT(wa, wa, 1, 0);
    if (strata == 0) error = 18873;
  }
  int32_t matrices = 0;
  bool passOpen = false;
  if (error == 0) {
    host::CMNGLB.passflag = true;
    host::OBPINI(wa);
    passOpen = true;
    if (b.tvar != 0) {
      matrices = host::LSTNEW(wa, kWorkLevel);
      if (matrices == 0) error = 18865;
    }
    host::OBSERV(wa);
  }
  while (passOpen && !host::CMNGLB.eofflag && error == 0) {
    int32_t count = 0;
    int32_t eventTimes = 0;
    if (b.tvar != 0) {
      eventTimes = host::TMNEWT(wa, wa, 2, 0);
      if (eventTimes == 0) error = 18864;
    }
    // Without categories or T_ only the count is wanted: it is taken on the worker threads
    // where the pass can hand out the group's rows.
    if (b.tvar == 0 && b.ncatv == 0 && !host::CMNGLB.grpbreak && !host::CMNGLB.eofflag)
      if (const std::optional<UsableRows> rows = CxCountUsableRows(wa, status)) {
        count = rows->usable;
        events.caseRead = events.caseRead || rows->delivered;
        events.eventRead = events.eventRead || rows->event;
      }
    while (!host::CMNGLB.grpbreak && !host::CMNGLB.eofflag && error == 0) {
      double* values = caseValues(wa);
      events.caseRead = true;
      if (!events.eventRead) events.eventRead = status.isEvent(values);
      if (usableCase(wa, values)) {
        ++count;
        for (int32_t e = 1; e <= before && error == 0; ++e) {
          CategoricalEntry entry(wa, b.cattab, e);
          if (!countCategory(wa, entry.table(), values[entry.variable() - 1])) error = 18832;
        }
        if (error == 0 && b.tvar != 0 && status.classOf(values) == 1) {
          double key[2];
          eventKey(values, key);
          bool isNew = false;
          if (host::TMGETV(wa, wa, eventTimes, key[0], isNew).v == 0) error = 18867;
          if (error == 0 && strata != 0 &&
              host::TMGETV(wa, wa, strata, key[0], isNew).v == 0)
            error = 18874;
        }
      }
      if (error == 0) host::OBSERV(wa);
    }
    if (error != 0) break;
    if (host::LSTADD(groups, count) != 0) error = 18833;
    if (error == 0 && b.tvar != 0 && host::LSTADD(matrices, eventTimes) != 0) error = 18866;
    if (strata != 0) {
      largestStrata = std::max(largestStrata, host::TMSIZE(wa, strata));
      host::TMSTRP(wa, wa, strata);
    }
    if (error == 0) host::OBSERV(wa);
  }
  if (passOpen) host::OBPEND(wa);
  if (strata != 0) host::TMFREE(wa, wa, strata);
  if (!host::CMNGLB.errflag && error == 0) {
    b.ngroup = host::LSTLEN(groups);
    b.grpcases = host::LSTMKV(groups, kCommandLevel);
    if (b.grpcases == 0) error = 18834;
    // The handles are read again after the analysis level is released, so they live with
    // the command rather than with the analysis.
    if (error == 0 && b.tvar != 0) {
      b.grptm = host::LSTMKV(matrices, kCommandLevel);
      if (b.grptm == 0) error = 18868;
    }
  }
  if (error != 0) host::ERROR(error, 2, 3);
  // Said before any group is analysed; the groups' figures are printed all the same.
  if (!host::CMNGLB.errflag && events.caseRead && !events.eventRead) warnNoEventValue(wa);
  host::SPLFRE(wa, kWorkLevel);
}

int32_t CxTimeDependentGroupCounts(host::WorkArea& wa, int32_t firstAfterT, const int32_t* refs,
                                   const int32_t* stratumEnds, int32_t& rowCount,
                                   int32_t& withoutStratum, int32_t& beforeFirstEvent) {
  CoxBlock& b = CXBLK;
  rowCount = withoutStratum = beforeFirstEvent = 0;
  const int32_t* misslist = &wa.i32(host::Idx4{b.misslist});
  const int32_t laterEntries = b.nmiss - b.nmissx;
  while (!host::CMNGLB.grpbreak && !host::CMNGLB.eofflag) {
    double* values = caseValues(wa);
    if (usableCase(wa, values)) {
      const double time = values[b.timevar - 1];
      const StratumRows rows = findStratumRows(wa, values, refs, stratumEnds);
      if (rows.stratum == 0 && b.nstrat > 0) ++withoutStratum;
      if (rows.stratum > 0 && eventRowTime(wa, refs, rows.first) > time) ++beforeFirstEvent;
      for (int32_t p = rows.first; p <= rows.last && eventRowTime(wa, refs, p) <= time; ++p) {
        values[b.tvar - 1] = eventRowTime(wa, refs, p);
        ++rowCount;
        host::OBEXEC(wa, wa, wa, 10);
        if (laterEntries > 0 &&
            host::QLMISS(values, laterEntries, misslist + b.nmissx, b.inclmiss, wa))
          continue;
        for (int32_t e = firstAfterT; e <= b.ncatv; ++e) {
          CategoricalEntry entry(wa, b.cattab, e);
          if (!countCategory(wa, entry.table(), values[entry.variable() - 1])) return 18869;
        }
      }
    }
    host::OBSERV(wa);
  }
  return 0;
}

void CxCountTimeDependentRows(host::WorkArea& wa, int32_t grptdrowsIndex, int32_t tdmaxIndex) {
  CoxBlock& b = CXBLK;
  b.tdmax = tdmaxIndex;
  b.grptdrows = grptdrowsIndex;
  int32_t firstAfterT = b.ncatv + 1;
  for (int32_t e = 1; e <= b.ncatv; ++e)
    if (CategoricalEntry(wa, b.cattab, e).variable() > b.tvar) {
      firstAfterT = e;
      break;
    }
  host::CMNGLB.passflag = true;
  host::OBPINI(wa);
  host::OBSERV(wa);
  int32_t group = 0;
  while (!host::CMNGLB.eofflag && !host::CMNGLB.errflag) {
    ++group;
    if (group > b.ngroup) {  // the pass must see the groups the first pass saw
      host::ERROR(kMsgCountMismatch, 2, 3);
      break;
    }
    int32_t error = 0;
    const int32_t matrix = wa.i32(host::Idx4{b.grptm + group - 1});
    const host::Idx4 refs = host::TMPOIN(wa, matrix);
    if (refs.v == 0) {
      error = 18871;
    } else {
      CxSortTimeMatrix(wa, matrix, refs);
      const int32_t n = host::TMSIZE(wa, matrix);
      int32_t* stratumEnds = &wa.i32(host::Idx4{tdmaxIndex});
      const int32_t* refVector = &wa.i32(refs);
      CxStratumRunEnds(wa, n, refVector, n, b.nstrat, stratumEnds);
      int32_t rows = 0, withoutStratum = 0, beforeFirstEvent = 0;
      error = CxTimeDependentGroupCounts(wa, firstAfterT, refVector, stratumEnds, rows,
                                         withoutStratum, beforeFirstEvent);
      wa.i32(host::Idx4{grptdrowsIndex + group - 1}) = rows;
      wa.i32(host::Idx4{b.grpcases + group - 1}) -= withoutStratum + beforeFirstEvent;
      host::TMDSCP(wa, matrix, refs);
    }
    if (error != 0) {
      host::ERROR(error, 2, 3);
      break;
    }
    host::OBSERV(wa);
  }
  host::OBPEND(wa);  // every pass that was started is ended
}

void CxTimeDependentCounts(host::WorkArea& wa, int32_t largestStrata) {
  const CoxBlock& b = CXBLK;
  const int32_t tdmax = takeArray(wa, kAnalysisLevel, largestStrata, 4);
  const int32_t grptdrows = takeArray(wa, kAnalysisLevel, b.ngroup, 4);
  // Without these counts no time-dependent store can be built, so this stops the command.
  if (tdmax == 0 || grptdrows == 0)
    host::ERROR(18872, 3, 3);
  else
    CxCountTimeDependentRows(wa, grptdrows, tdmax);
}

void CxCategoricalSetup(host::WorkArea& wa) {
  CoxBlock& b = CXBLK;
  int32_t largestStrata = 1;
  CxCollectCategories(wa, largestStrata);
  // The covariates that do not depend on T_ are checked before the second pass, which may
  // run through many rows per case.
  if (!host::CMNGLB.errflag && !withinCategoryLimit(wa)) return;
  if (!host::CMNGLB.errflag && b.tvar != 0) {
    CxTimeDependentCounts(wa, largestStrata);
    if (!host::CMNGLB.errflag && !withinCategoryLimit(wa)) return;
  }
  if (!host::CMNGLB.errflag) CxCodeCategories(wa, b.cattab);
}

void CxFreeCategoryTables(host::WorkArea& wa, int32_t cattab) {
  const CoxBlock& b = CXBLK;
  for (int32_t e = 1; e <= b.ncatv; ++e) {
    CategoricalEntry entry(wa, cattab, e);
    if (entry.table() != 0) host::TMFREE(wa, wa, entry.table());
    entry.table() = 0;
  }
}

void CxFreeGroupMatrices(host::WorkArea& wa, int32_t ngroup, int32_t handles) {
  if (handles == 0) return;
  for (int32_t g = 1; g <= ngroup; ++g) {
    int32_t& matrix = wa.i32(host::Idx4{handles + g - 1});
    if (matrix != 0) host::TMFREE(wa, wa, matrix);
    matrix = 0;
  }
}

}  // namespace cox
