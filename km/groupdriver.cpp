// The analysis of one split group: the sorts of its records, the walk over strata, levels and
// times that prints the survival table and fills the product-limit steps, the summaries and
// plots at each level's and stratum's end, the totals and the tests.
#include <algorithm>
#include <cstring>

#include "host/blocks.h"
#include "host/dict.h"
#include "host/editing.h"
#include "host/errors.h"
#include "host/listing.h"
#include "host/pool.h"
#include "host/tempmat.h"
#include "km.h"
#include "options.h"
#include "records.h"

namespace km {

using host::CMNGLB;
using host::Idx4;
using host::Idx8;

namespace {

// Sorts the records for the walk: by strata, factor, time and status class (events, then
// censored, then lost cases within a time), then by the ID. Rows were made in case order and
// the sort is stable, so the case number needs no key of its own.
void sortForWalk(WorkArea& wa) {
  const KmOptions& o = kmOptions();
  const KmRecordLayout l = kmLayout();
  int32_t keys[8], types[8], n = 0;
  auto key = [&](int32_t column, bool isString) {
    keys[n] = column;
    types[n++] = isString ? 1 : 3;
  };
  if (l.strata) key(l.strata, o.stratarole.width > 0);
  if (l.factor) key(l.factor, o.factorrole.width > 0);
  key(l.time, false);
  key(l.statusclass, false);
  if (l.id) {
    key(l.id, o.idrole.width > 0);
    if (o.idrole.cells > 1) key(l.id + 1, true);
  }
  host::TMSORT(wa, wa, o.matrix, Idx4{o.readref}, keys, types, n);
}

// The walk state of one level (the rows of one level of one stratum).
struct LevelWalk {
  double E = 0, R = 0, V = 0, d = 0, n = 0;
  int32_t i = 1;
  bool pending = false;
  int32_t row = 0;  // the pending row
  double time = 0, cls = 0, surv = -1, se = -1, pendE = 0, pendR = 0;
};

class GroupWalk {
 public:
  GroupWalk(WorkArea& wa, KmGroupArrays& a) : wa_(wa), a_(a), o_(kmOptions()), l_(kmLayout()) {}
  void run();

 private:
  void startLevel();
  void closePending();
  void emitPending();
  void record(int32_t row);
  void levelEnd();
  void stratumEnd();
  void composeTitle();

  WorkArea& wa_;
  KmGroupArrays& a_;
  KmOptions& o_;
  KmRecordLayout l_;
  int32_t k_ = 1, j_ = 1, riskIndex_ = 1, nlabels_ = 0;
  double cases_ = 0, events_ = 0, lost_ = 0;
  bool plotsok_ = false, newsection_ = true, stratumCurrent_ = false, levelCurrent_ = false;
  host::Cell8 stratum_ = sysmisCell(), factor_ = sysmisCell();
  LevelWalk w_;
  double lastTime_ = 0, lastClass_ = 0;
  bool levelHasRow_ = false;
  char headline_[host::kPrlWidth];
  char strataName_[8];
  char factorName_[8];
  char stratumLabel_[72];
};

void GroupWalk::composeTitle() {
  const int32_t W = CMNGLB.pagewidth;
  auto title = prl(1);
  host::CHBLKC(title, 1, W);
  host::CHMVCC("Survival Analysis for ", 1, title, 2, 22);
  host::DICGET(o_.timevar);
  host::CHMVCC(std::string_view(host::CMADIC.varname, 8), 1, title, 24, 8);
  char label[99];
  int32_t length = 0;
  host::VRLABG(99, label, length);
  length = std::min(length, W - 32);
  if (length > 0) host::CHMVCC(std::string_view(label, length), 1, title, 33, length);
  nlabels_ = (o_.hasstrata ? 1 : 0) + (o_.hasfactor ? 1 : 0);
  std::memset(strataName_, ' ', 8);
  std::memset(stratumLabel_, ' ', 72);
  if (o_.hasstrata) {
    auto line = prl(4);
    host::CHBLKC(line, 1, W);
    host::CHMVCC(" Strata ", 1, line, 1, 8);
    host::DICGET(o_.stratarole.var);
    std::memcpy(strataName_, host::CMADIC.varname, 8);
    host::CHMVCC(std::string_view(strataName_, 8), 1, line, 9, 8);
  }
  if (o_.hasfactor) {
    auto line = prl(o_.hasstrata ? 5 : 4);
    host::CHBLKC(line, 1, W);
    host::CHMVCC("Factor ", 1, line, 2, 7);
    host::DICGET(o_.factorrole.var);
    std::memcpy(factorName_, host::CMADIC.varname, 8);
    host::CHMVCC(std::string_view(factorName_, 8), 1, line, 9, 8);
  }
}

// Writes " = label" after the variable's name in a label line.
void putLabel(WorkArea& wa, int32_t lineNo, std::string_view name, const host::Cell8& value,
              int32_t role, int32_t width, char* copy) {
  auto line = prl(lineNo);
  host::CHBLKC(line, 9, CMNGLB.pagewidth - 8);  // the name stands in columns 9..16
  host::CHMVCC(name, 1, line, 9, 8);
  const int32_t end = host::ICHWDC(std::string_view(line.data(), 16), 1, 16, ' ');
  const int32_t at = end + 2;
  host::CHMVCC("= ", 1, line, at, 2);
  const int32_t room = std::min(width, CMNGLB.pagewidth - at - 1);
  KmLevelLabel(wa, value, line, at + 2, room, role, true);
  if (copy) {
    std::memset(copy, ' ', 72);
    std::memcpy(copy, line.data() + at + 1, std::min(room, 72));
  }
}

void GroupWalk::startLevel() {
  KmGetLevelCounts(wa_, a_.counts, j_, k_, cases_, events_, lost_);
  if (events_ > 1) plotsok_ = true;
  w_ = LevelWalk{};
  w_.R = cases_;
  riskIndex_ = 1;
  levelHasRow_ = false;
  levelCurrent_ = true;
}

void GroupWalk::emitPending() {
  const int32_t row = w_.row;
  const host::Cell8* id = l_.id ? &kmCell(wa_, row, l_.id) : nullptr;
  KmTableRow(wa_, id, w_.time, kmCell(wa_, row, l_.status), w_.surv, w_.se, w_.pendE, w_.pendR,
             kmCell(wa_, row, l_.caseno).d, w_.cls);
  if (o_.groupcompare)
  {
    KmAddRiskEntry(wa_, w_.d, w_.n, w_.time, k_, j_, riskIndex_, a_.risk);
    ++riskIndex_;
  }
  w_.surv = w_.se = -1.0;
}

void GroupWalk::closePending() {
  if (!w_.pending) return;
  if (w_.cls == -1.0 && w_.d > 0)
    KmProductLimitStep(wa_, w_.d, w_.n, w_.time, k_, j_, w_.i, w_.V, a_.steps, w_.surv, w_.se);
  emitPending();
  w_.pending = false;
}

void GroupWalk::record(int32_t row) {
  const double time = kmCell(wa_, row, l_.time).d;
  const double cls = kmCell(wa_, row, l_.statusclass).d;
  if (!w_.pending || time != w_.time) {
    closePending();
    w_.d = 0;
    w_.n = w_.R;
  } else {
    // Events of a time come first: the step is made once the first non-event follows them
    // (only when their weights add up to an event: 0/0 cannot arise).
    if (cls != -1.0 && w_.cls == -1.0 && w_.d > 0)
      KmProductLimitStep(wa_, w_.d, w_.n, w_.time, k_, j_, w_.i, w_.V, a_.steps, w_.surv,
                         w_.se);
    emitPending();
  }
  const double weight = kmCell(wa_, row, l_.weight).d;
  if (cls == -1.0) {
    w_.E += weight;
    w_.d += weight;
  }
  w_.R -= weight;
  w_.pending = true;
  w_.row = row;
  w_.time = time;
  w_.cls = cls;
  w_.pendE = w_.E;
  w_.pendR = w_.R;
  lastTime_ = time;
  lastClass_ = cls;
  levelHasRow_ = true;
}

void GroupWalk::levelEnd() {
  closePending();
  const bool prints = o_.printtable || o_.printmean || o_.pctrequested;
  if (events_ > 0) {
    if (prints)
      KmPrintSummary(wa_, headline_, cases_, events_, lost_, a_.steps, lastClass_, lastTime_, j_,
                     k_);
  } else {
    host::PUTSKP(1);
    host::ERROR(20077, 2, 2);
    host::PUTSKP(1);
  }
  levelCurrent_ = false;
}

void GroupWalk::stratumEnd() {
  if (o_.plotsurvival || o_.plotlogsurv || o_.plothazard) {
    if (plotsok_)
      KmPlots(wa_, a_.steps, k_, a_.plot, a_.factorvals, std::span<const char>(strataName_, 8),
              std::span<const char>(stratumLabel_, 72));
    else
      host::ERROR(20088, 2, 2);
  }
  stratumCurrent_ = false;
}

void GroupWalk::run() {
  composeTitle();
  if (o_.printtable || o_.printmean) KmTableHeadings(headline_);
  else std::memset(headline_, ' ', sizeof headline_);
  if (o_.groupcompare) KmClearRiskTable(wa_, a_.risk);
  KmClearStepTable(wa_, a_.steps);
  const bool prints = o_.printtable || o_.printmean || o_.pctrequested;
  stratumCurrent_ = !o_.hasstrata;
  plotsok_ = false;
  if (!o_.hasfactor) startLevel();
  for (int32_t r = 1; r <= o_.nrows; ++r) {
    kmPrefetch(wa_, r);
    const int32_t row = kmRow(wa_, r);
    if (o_.hasstrata) {
      const host::Cell8& s = kmCell(wa_, row, l_.strata);
      if (isSysmisCell(s)) continue;
      if (!sameCell(s, stratum_)) {
        if (stratumCurrent_) {
          if (levelCurrent_) levelEnd();
          stratumEnd();
          ++k_;
        }
        stratumCurrent_ = true;
        stratum_ = s;
        j_ = 1;
        plotsok_ = false;
        factor_ = sysmisCell();  // a new stratum numbers its levels afresh
        levelCurrent_ = false;
        if (!o_.hasfactor) startLevel();
        wa_.cell(Idx8{a_.stratavals + k_ - 1}) = s;
        putLabel(wa_, 4, std::string_view(strataName_, 8), s, 1, 72, stratumLabel_);
        newsection_ = true;
      }
    }
    if (o_.hasfactor) {
      const host::Cell8& f = kmCell(wa_, row, l_.factor);
      if (isSysmisCell(f)) continue;
      if (!sameCell(f, factor_)) {
        if (levelCurrent_) {
          levelEnd();
          ++j_;
        }
        factor_ = f;
        startLevel();
        wa_.cell(Idx8{a_.factorvals + (j_ - 1) + o_.nlevels * (k_ - 1)}) = f;
        putLabel(wa_, o_.hasstrata ? 5 : 4, std::string_view(factorName_, 8), f, 2,
                 CMNGLB.pagewidth, nullptr);
        newsection_ = true;
      }
    }
    if (newsection_ && prints) {
      KmPrintSectionHeading(nlabels_, o_.printtable);
      newsection_ = false;
    }
    if (isSysmisCell(kmCell(wa_, row, l_.time))) continue;
    record(row);
  }
  if (levelCurrent_) levelEnd();
  if (stratumCurrent_) stratumEnd();
}

}  // namespace

void KmAnalyseGroup(WorkArea& wa) {
  KmOptions& o = kmOptions();
  o.groupcompare = o.compare;
  KmGroupArrays a;
  // The status classes do not depend on the order of the rows; with them the one sort serves
  // the scan, the counts and the walk alike.
  KmClassifyStatus(wa);
  sortForWalk(wa);
  KmScanGroup(wa, a);
  if (CMNGLB.errflag || o.capacity < 1 || a.steps == 0) return;
  KmLevelCounts(wa, a);
  GroupWalk(wa, a).run();
  if (!CMNGLB.errflag && (o.hasfactor || o.hasstrata)) KmTotalsTable(wa, a);
  if (!CMNGLB.errflag && o.groupcompare) {
    KmBuildPooledTable(wa, a.steps, a.risk);
    KmTestsSetUp(wa, a);
  }
  KmFreeGroupArrays(wa, a);
}

}  // namespace km
