// The analysis driver of COXREG: the set-up shared by all split groups, then the group loop.
// Pool levels: 2 the design-column table, 7 the command's fitting arrays, 10 a group's fitting
// arrays (released after its fit), 8 what a group's loading and output take (released after
// the group). Levels are released deepest first.
#include "coxreg/driver.h"

#include <algorithm>
#include <array>

#include "coxreg/cases/categories.h"
#include "coxreg/cases/data_pass.h"
#include "coxreg/cases/design_columns.h"
#include "coxreg/cases/timedep_store.h"
#include "coxreg/command/cox_block.h"
#include "coxreg/estimation.h"
#include "coxreg/fit/term_table.h"
#include "coxreg/files/output_files.h"
#include "coxreg/shared/output_line.h"
#include "host/blocks.h"
#include "host/cases.h"
#include "host/errors.h"
#include "host/files.h"
#include "host/lists.h"
#include "host/memutil.h"
#include "host/pool.h"
#include "host/sets.h"
#include "host/workarea.h"

namespace cox {
namespace {

inline constexpr int32_t kMsgNoDesignTable = 18846;
inline constexpr int32_t kMsgTooManyColumns = 18939;
inline constexpr int32_t kMsgNoRoom = 18847;
inline constexpr int32_t kMsgNoCases = 18932;
inline constexpr int32_t kMsgEmptyGroup = 18933;
inline constexpr int32_t kMsgGroupsDiffer = 18848;
inline constexpr int32_t kMaxDesignColumns = 10000;

int64_t triangle(int32_t n) { return int64_t(n) * (n + 1) / 2; }

// A block of doubles at a pool level; the index is 0 (and `ok` cleared) when refused.
double* takeReals(host::WorkArea& wa, int32_t level, int64_t count, int32_t& index, bool& ok) {
  index = 0;
  if (count <= INT32_MAX) host::SPLGTB(wa, level, index, 8, int32_t(count), 8);
  if (index == 0) ok = false;
  return index == 0 ? nullptr : &wa.f64(host::Idx8{index});
}
int32_t* takeInts(host::WorkArea& wa, int32_t level, int32_t count, bool& ok) {
  int32_t index = 0;
  host::SPLGTB(wa, level, index, 4, count, 4);
  if (index == 0) ok = false;
  return index == 0 ? nullptr : &wa.i32(host::Idx4{index});
}
int32_t takeSet(host::WorkArea& wa, int32_t level, int32_t capacity, bool& ok) {
  const int32_t set = host::XSTNEW(wa, level, capacity);
  if (set == 0) ok = false;
  return set;
}

// The command's fitting arrays (level 7).
struct CommandArrays {
  double* infotri = nullptr;
  double* tri2 = nullptr;
  double* beta = nullptr;
  double* vec2 = nullptr;
  double* vec3 = nullptr;
  int32_t* collist = nullptr;
  int32_t accset = 0;
};

// A split group's fitting arrays (level 10).
struct GroupArrays {
  double* bordered = nullptr;
  double* history = nullptr;
  double* stats = nullptr;
  double* score = nullptr;
  double* momdiag = nullptr;
  double* step = nullptr;
  double* vec4 = nullptr;
  int32_t sets[5] = {};  // the model term set, then four scratch sets
};

bool takeCommandArrays(host::WorkArea& wa, CommandArrays& a) {
  CoxBlock& b = CXBLK;
  const int32_t n = b.ncovar;
  bool ok = true;
  int32_t index = 0;
  a.infotri = takeReals(wa, 7, triangle(n), index, ok);
  a.tri2 = takeReals(wa, 7, triangle(n), index, ok);
  takeReals(wa, 7, n, b.xmean, ok);
  a.beta = takeReals(wa, 7, n, index, ok);
  a.vec2 = takeReals(wa, 7, n, index, ok);
  a.vec3 = takeReals(wa, 7, n, index, ok);
  a.collist = takeInts(wa, 7, n, ok);
  a.accset = takeSet(wa, 7, std::max(n, 1), ok);
  return ok;
}

bool takeGroupArrays(host::WorkArea& wa, GroupArrays& g) {
  const CoxBlock& b = CXBLK;
  const int32_t n = b.ncovar;
  bool ok = true;
  int32_t index = 0;
  g.bordered = takeReals(wa, 10, triangle(n + 1), index, ok);
  g.history = takeReals(wa, 10, int64_t(n + 1) * 10, index, ok);
  g.stats = takeReals(wa, 10, int64_t(b.ntrm) * 3, index, ok);
  g.score = takeReals(wa, 10, n, index, ok);
  g.momdiag = takeReals(wa, 10, n, index, ok);
  g.step = takeReals(wa, 10, n, index, ok);
  g.vec4 = takeReals(wa, 10, n, index, ok);
  // The term sets hold term numbers, the others design columns: a categorical covariate with
  // one category has no column, so there can be more terms than columns.
  for (int32_t& set : g.sets) set = takeSet(wa, 10, std::max(n, b.ntrm) + 1, ok);
  return ok;
}

// Lays out the design columns and takes the command's arrays; the message to report, or 0.
int32_t prepareAnalysis(host::WorkArea& wa, int32_t& designTable, CommandArrays& a) {
  CoxBlock& b = CXBLK;
  int32_t cells = 0;
  cxedrp(wa, b.cattab, b.trmtab, b.varset, 0, 0, cells);
  designTable = 0;
  host::SPLGTB(wa, 2, designTable, 4, cells, 4);
  if (designTable == 0) return kMsgNoDesignTable;
  int32_t used = 0;
  cxedrp(wa, b.cattab, b.trmtab, b.varset, designTable, cells, used);
  if (b.ncovar > kMaxDesignColumns) return kMsgTooManyColumns;

  int32_t* trm = &wa.i32(host::Idx4{b.trmtab});
  CxWidestLabels(wa, trm);
  if (b.trmwid > 8) CxAbbreviationTable(wa, trm);
  int32_t message = 0;
  if (b.tvar != 0) CxTimeDependentColumns(wa, b.ntrm, b.trmtab, b.tvar, message);
  if (!takeCommandArrays(wa, a)) message = kMsgNoRoom;
  if (b.external) {
    b.recl = b.ncovar + (b.nsave != 0 ? 7 : 5);
    bool ok = true;
    takeReals(wa, 7, b.recl, b.recbuf, ok);
    if (!ok) message = kMsgNoRoom;
  }
  return message;
}

// One split group: load, fit, baseline, output.
void analyseGroup(host::WorkArea& wa, int32_t group, int32_t designTable, const int32_t* grpcases,
                  const CommandArrays& a) {
  CoxBlock& b = CXBLK;
  b.ncases = grpcases[group - 1];
  b.batlast = b.batime = b.basurv = b.basse = 0;  // the previous group's are gone
  host::LRINIV(a.beta, b.ncovar, 0.0);
  host::LRINIV(&wa.f64(host::Idx8{b.xmean}), b.ncovar, 0.0);
  CxCaseDataPass(wa, designTable, group);

  int32_t message = 0;
  if (b.ncases == 0 && !host::CMNGLB.errflag) {
    if (b.ngroup == 1 || b.ncovar == 0 || host::ISUM(b.ngroup, grpcases, 1) == 0)
      message = kMsgNoCases;
    else
      host::ERROR(kMsgEmptyGroup, 1, 2);
  }
  GroupArrays g;
  if (message == 0 && !takeGroupArrays(wa, g)) message = kMsgNoRoom;
  if (message != 0) host::ERROR(message, 1, 3);
  b.fitfail = false;
  int32_t* trm = &wa.i32(host::Idx4{b.trmtab});
  if (!host::CMNGLB.errflag) {
    if (b.ncases > 0) {
      CxFitBlocks(trm, g.stats, &wa.i32(host::Idx4{b.methtab}), a.beta, a.infotri, g.sets[0],
                  a.accset, a.collist, g.score, g.momdiag, g.step, g.history, a.vec2, a.tri2,
                  a.vec3, g.bordered, g.vec4, g.sets[1], g.sets[2], g.sets[3], g.sets[4], wa,
                  wa);
    } else {
      host::LRINIV(a.beta, b.ncovar, host::CMNGLB.sysmis);
      host::LRINIV(a.infotri, int32_t(triangle(b.ncovar)), host::CMNGLB.sysmis);
    }
  }
  host::SPLFRE(wa, 10);
  double* xmean = &wa.f64(host::Idx8{b.xmean});
  if (!host::CMNGLB.errflag && b.ncases > 0)
    CxBaselineFunctions(wa, a.beta, a.infotri, xmean, a.accset, a.collist, a.tri2, a.vec2,
                        a.vec3);
  if (!host::CMNGLB.errflag) CxPostEstimation(wa, group, a.beta, a.infotri, a.accset, xmean);
  host::SPLFRE(wa, 8);
}

}  // namespace

void CxWidestLabels(host::WorkArea& wa, const int32_t* trm) {
  CoxBlock& b = CXBLK;
  b.trmwid0 = 0;
  b.trmwid = 0;
  b.trmwidind = 0;
  std::array<char, 255> line;
  for (int32_t t = 1; t <= b.ntrm; ++t) {
    const int32_t columns = termLastColumn(trm, t) - termFirstColumn(trm, t) + 1;
    CxTermLabel(wa, t, trm, 253, line, true);
    b.trmwid0 = std::max(b.trmwid0, velkreg::LineCount(line));
    CxCategoryTermLabel(wa, t, trm, 253, columns - 1, line, true);
    b.trmwid = std::max(b.trmwid, velkreg::LineCount(line));
    b.trmwidind = std::max(b.trmwidind, velkreg::LineCount(line) + (columns > 1 ? 3 : 0));
  }
}

void CxAnalysisDriver(host::WorkArea& wa, const int32_t* grpcases) {
  CoxBlock& b = CXBLK;
  b.ncasrd = 0;
  int32_t designTable = 0;
  CommandArrays arrays;
  if (const int32_t message = prepareAnalysis(wa, designTable, arrays); message != 0)
    host::ERROR(message, 2, 3);

  int32_t group = 0;
  if (!host::CMNGLB.errflag && b.nsave != 0) host::WOPEN2(host::CMNGLB.seqfcb);
  host::CMNGLB.passflag = b.nsave != 0;
  const bool passStarted = !host::CMNGLB.errflag;
  if (passStarted) host::OBPINI(wa);
  while (!host::CMNGLB.errflag) {
    host::OBSERV(wa);
    if (host::CMNGLB.eofflag || host::CMNGLB.errflag) break;
    if (++group > b.ngroup) {  // the passes must see the same groups
      host::ERROR(kMsgGroupsDiffer, 1, 3);
      break;
    }
    analyseGroup(wa, group, designTable, grpcases, arrays);
  }
  if (passStarted && group == 0 && !host::CMNGLB.errflag) host::ERROR(kMsgNoCases, 1, 3);
  // Every pass that was started is ended, after a failure too.
  if (passStarted) host::OBPEND(wa);
  // The event-time matrices' handles live at level 7: free the matrices while they can be read.
  if (b.grptm != 0) {
    CxFreeGroupMatrices(wa, b.ngroup, b.grptm);
    b.grptm = 0;
  }
  host::SPLFRE(wa, 7);
  if (b.external) host::FICLOS(host::CMNGLB.iodawk);
}

}  // namespace cox
