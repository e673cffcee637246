// The model table and the records of the models a split group fits or considers: creation,
// the start and block models, the model without a term, the parameter-to-term lookup, the
// final-model list and the reference model.
#include <algorithm>

#include "coxreg/shared/grow_arrays.h"
#include "host/memutil.h"
#include "logistic/command/lr_blocks.h"
#include "logistic/estimation/estimation_support.h"
#include "logistic/estimation/model_build.h"

namespace lgr {

using est::Doubles;
using est::Ints;

// The table holds a (handle, size) pair for each model number, so model m has its handle at word
// 2m-1 and its size at word 2m, counted from 1. A number out of range, a missing table or an empty
// handle gives nullptr, and the other routines here use that as their check of a model number.
LrModelRecord* LrModelInUse(host::WorkArea& wa, int32_t m) {
  if (LRMOD.models <= 0 || m < 1 || m > LRMOD.nmodels) return nullptr;
  const int32_t handle = wa.i32(host::Idx4{LRMOD.models + 2 * m - 2});
  if (handle <= 0) return nullptr;
  return reinterpret_cast<LrModelRecord*>(&wa.i32(host::Idx4{handle}));
}

int32_t LrNewModel(host::WorkArea& wa, int32_t& status) {
  status = kLrOk;
  // With no table yet both counts are 0, so this branch also makes the first one. The table grows
  // by 20 words, which is two words for each of the 10 numbers added to nmodels; the two amounts
  // must change together.
  if (LRMOD.livemodels >= LRMOD.nmodels) {
    int32_t error = 0;
    velkreg::GrowIntegerArray(LRMOD.models, LRMOD.modelsize, 20, kLevelCommand, wa, error);
    if (error != 0) {
      status = kLrExhausted;
      return 0;
    }
    LRMOD.nmodels += 10;
  }
  int32_t* table = Ints(wa, LRMOD.models);
  int32_t pos = 0;
  // A zero word marks a free place, and the first one found must be the handle word of a pair. If
  // word 5 is the first zero, m is (5 + 1) / 2 = 3 and the pair is table[4] and table[5]. An even
  // position would mean a handle stored without its size, so it is refused like a full table.
  for (int32_t i = 1; i <= 2 * LRMOD.nmodels && pos == 0; ++i)
    if (table[i - 1] == 0) pos = i;
  if (pos == 0 || pos % 2 == 0) {
    status = kLrNoFreeModel;
    return 0;
  }
  const int32_t m = (pos + 1) / 2;
  int32_t handle = 0, size = 0;
  if (!est::TakeInts(wa, kModelRecordWords, handle, size)) {
    status = kLrExhausted;
    return 0;
  }
  table[2 * m - 2] = handle;
  table[2 * m - 1] = size;
  LRMOD.livemodels += 1;
  auto* rec = reinterpret_cast<LrModelRecord*>(&wa.i32(host::Idx4{handle}));
  if (!est::TakeDoubles(wa, kStatsSize, rec->stats, rec->statsize)) {
    status = kLrExhausted;
    return 0;
  }
  return m;
}

// The record is reached through LrModelInUse, which works because LrNewModel has already entered
// its handle in the table. On failure model is 0 and status is the one LrNewModel set.
LrModelRecord* LrBuildRecord(host::WorkArea& wa, int32_t& model, int32_t& status) {
  model = LrNewModel(wa, status);
  if (model == 0) return nullptr;
  LrModelRecord* rec = LrModelInUse(wa, model);
  rec->state = kStateBuilt;
  rec->built = 1;
  rec->reportdue = 1;
  rec->reason = 0;
  return rec;
}

namespace {
// Gives back a record that failed half-way and reports the failing status.
int32_t abandon(host::WorkArea& wa, int32_t model) {
  LrFreeModelRecord(model, wa);
  return 0;
}
void clearStats(host::WorkArea& wa, LrModelRecord& rec) {
  std::fill_n(Doubles(wa, rec.stats), kStatsSize, 0.0);
}
double statOf(host::WorkArea& wa, const LrModelRecord& rec, int32_t element) {
  return Doubles(wa, rec.stats)[element - 1];
}
}  // namespace

int32_t LrInitialModel(host::WorkArea& wa, int32_t& status) {
  int32_t m = 0;
  LrModelRecord* rec = LrBuildRecord(wa, m, status);
  if (!rec) return 0;
  LrLayoutRecord(wa, *rec, status);
  if (status > 0) return abandon(wa, m);
  double* st = Doubles(wa, rec->stats);
  std::fill_n(st, kStatsSize, 0.0);
  // The model's own and its parent's log likelihood both start at the reference value, so the two
  // do not differ until one is replaced.
  st[kStParentLL - 1] = LRMOD.refloglik;
  st[kStLL - 1] = LRMOD.refloglik;
  rec->parentparms = LRMOD.refnparm;
  rec->stepterm = 0;
  return m;
}

void LrBlockCandidates(host::WorkArea& wa, int32_t nterms, const int32_t* terms,
                       const int32_t* set, int32_t n, int32_t& ncands, int32_t& cands,
                       int32_t& candsize, int32_t& status) {
  status = kLrOk;
  // The results are cleared first, so an empty set returns with a good status, no candidates and
  // no block.
  ncands = cands = candsize = 0;
  if (n <= 0) return;
  if (!est::TakeInts(wa, n, cands, candsize)) {
    status = kLrExhausted;
    return;
  }
  int32_t nsplit = 0;
  const int32_t* split = est::SplitTermList(wa, nsplit);
  int32_t* out = Ints(wa, cands);
  // Walking the split's list, not the set, puts the candidates in the split's term order and drops
  // terms the split lacks. With split terms 4, 2, 7, a set of 7, 4, 2 and model term 2, the result
  // is 4, 7. The block has n words, so ncands may end up smaller than its size, and the last test
  // keeps writes inside it.
  for (int32_t i = 0; i < nsplit; ++i) {
    const int32_t t = split[i];
    if (est::InList(t, set, n) && !est::InList(t, terms, nterms) && ncands < n)
      out[ncands++] = t;
  }
}

int32_t LrBlockStartModel(host::WorkArea& wa, int32_t prev, const int32_t* set, int32_t n,
                          int32_t& status) {
  // Preset for the early return; LrBuildRecord sets the status afresh through LrNewModel.
  status = kLrModelNotInUse;
  if (!LrModelInUse(wa, prev)) return 0;
  int32_t m = 0;
  LrModelRecord* rec = LrBuildRecord(wa, m, status);
  if (!rec) return 0;
  const LrModelRecord* p = LrModelInUse(wa, prev);
  if (!est::TakeInts(wa, p->nmodelterms, rec->modelterms, rec->modeltermsize)) {
    status = kLrExhausted;
    return abandon(wa, m);
  }
  rec->nmodelterms = p->nmodelterms;
  std::copy_n(Ints(wa, p->modelterms), std::max(0, p->nmodelterms), Ints(wa, rec->modelterms));
  LrBlockCandidates(wa, rec->nmodelterms, Ints(wa, rec->modelterms), set, n, rec->ncands,
                    rec->cands, rec->candsize, status);
  if (status > 0) return abandon(wa, m);
  // The layout is derived from the term and candidate lists, so both must be in the record before
  // this call, and nparms and ncandparms can be read only after it.
  LrLayoutRecord(wa, *rec, status);
  if (status > 0) return abandon(wa, m);
  const int32_t total = rec->nparms + rec->ncandparms;
  if (total > 0) {
    if (!est::TakeInts(wa, total, rec->redund, rec->redundsize)) {
      status = kLrExhausted;
      return abandon(wa, m);
    }
    // The start model of a split group has no flag block: its flags are all 0.
    if (const int32_t* old = Ints(wa, p->redund))
      std::copy_n(old, std::min(rec->nparms, p->nparms + p->ncandparms), Ints(wa, rec->redund));
    rec->nredund = p->nredund;
    rec->ncandredund = 0;
  }
  clearStats(wa, *rec);
  double* st = Doubles(wa, rec->stats);
  // The new model has the same terms as the previous one, so it takes over that log likelihood as
  // its own as well as its parent's.
  st[kStParentLL - 1] = statOf(wa, *p, kStLL);
  st[kStLL - 1] = statOf(wa, *p, kStLL);
  // Redundant parameters are not counted: with 6 parameters of which 2 are redundant, parentparms
  // is 4.
  rec->parentparms = p->nparms - p->nredund;
  rec->stepterm = 0;
  return m;
}

int32_t LrModelWithoutTerm(host::WorkArea& wa, int32_t model, int32_t t, int32_t& status) {
  status = kLrModelNotInUse;
  const LrModelRecord* p = LrModelInUse(wa, model);
  if (!p) return 0;
  // The term may be in either list; one found in neither is refused before a record is taken, so
  // nothing has to be given back.
  if (!est::InList(t, Ints(wa, p->modelterms), p->nmodelterms) &&
      !est::InList(t, Ints(wa, p->cands), p->ncands)) {
    status = kLrTermUnknown;
    return 0;
  }
  status = kLrOk;
  int32_t m = 0;
  LrModelRecord* rec = LrBuildRecord(wa, m, status);
  if (!rec) return 0;
  p = LrModelInUse(wa, model);
  // A term that is only a candidate stays one: the new model has the same lists.
  LrMoveTerm(wa, t, p->nmodelterms, Ints(wa, p->modelterms), p->ncands, Ints(wa, p->cands),
             rec->nmodelterms, rec->modelterms, rec->modeltermsize, rec->ncands, rec->cands,
             rec->candsize, status);
  if (status > 0) return abandon(wa, m);
  LrLayoutRecord(wa, *rec, status);
  if (status > 0) return abandon(wa, m);
  clearStats(wa, *rec);
  // Only the parent's log likelihood is filled in; the model's own stays 0 from clearStats, since
  // its terms differ from the parent's.
  Doubles(wa, rec->stats)[kStParentLL - 1] = statOf(wa, *p, kStLL);
  rec->parentparms = p->nparms - p->nredund;
  rec->stepterm = t;
  return m;
}

// When the model is not in use or j lies in no term's columns, the three results keep the caller's
// values. The label routines set them to 0 beforehand for this reason.
void LrParameterTerm(host::WorkArea& wa, int32_t model, int32_t j, int32_t& term,
                     int32_t& position, int32_t& count) {
  const LrModelRecord* rec = LrModelInUse(wa, model);
  if (!rec) return;
  // The constant, when the model has one, is parameter 1 and is reported as term 0.
  if (LROPT.constant && j == 1) {
    term = position = count = 0;
    return;
  }
  const int32_t* design = Ints(wa, rec->design);
  const int32_t* first = Ints(wa, rec->firstcols);
  for (int32_t i = 0; i < rec->ndesign; ++i) {
    const int32_t c = est::TermColumns(wa, design[i]);
    // A term covers the parameters first[i] to first[i] + c - 1. With first[i] = 4 and c = 3,
    // parameter 5 gives position 2 of count 3.
    if (j >= first[i] && j <= first[i] + c - 1) {
      term = design[i];
      // A numeric variable reports position 0, which LrTableLabels uses to pass over it.
      if (est::VariableWord(wa, term, tbl::kVeType) == kEntryNumeric) {
        position = count = 0;
      } else {
        position = j - first[i] + 1;
        count = c;
      }
      return;
    }
  }
}

void LrRecordFinalModel(host::WorkArea& wa, int32_t model) {
  // Without a model in use, a finals list or a current split the call does nothing and reports no
  // status.
  if (!LrModelInUse(wa, model) || LRMOD.finals <= 0 || LRSPL.split <= 0) return;
  Ints(wa, LRMOD.finals)[LRSPL.split - 1] = model;
  LRMOD.nfinals = LRSPL.split;
}

void LrSetReferenceModel(host::WorkArea& wa, int32_t model, int32_t& status) {
  const LrModelRecord* rec = LrModelInUse(wa, model);
  if (!rec) {
    status = kLrModelNotInUse;
    return;
  }
  status = kLrOk;
  // LrInitialModel starts from these two values, so a later start model is measured against this
  // one.
  LRMOD.refloglik = statOf(wa, *rec, kStLL);
  LRMOD.refnparm = rec->nparms - rec->nredund;
}

// ---- The term-set history of a stepwise block ----

void LrCheckModelHistory(host::WorkArea& wa, int32_t model, bool& duplicate, int32_t& status) {
  duplicate = false;
  const LrModelRecord* rec = LrModelInUse(wa, model);
  if (!rec) {
    status = kLrModelNotInUse;
    return;
  }
  status = kLrOk;
  const int32_t k = rec->nmodelterms;
  // The lists are compared place by place, so two equal sets match only because term lists are
  // kept in the split's term order.
  const int32_t* terms = Ints(wa, rec->modelterms);
  // Walk to the insertion point: after every node of k terms or fewer, stopping at a match.
  int32_t* link = &LRMOD.histhead;  // the (handle, size) pair that points at the next node
  int32_t* linksize = &LRMOD.histsize;
  while (*link > 0) {
    int32_t* node = Ints(wa, *link);
    const int32_t nk = node[2];
    // The chain is kept in rising order of term count, so a larger node ends the search. With
    // counts 1, 2, 2, 3 and k = 2, both nodes of 2 are compared and the new one goes in before the
    // 3.
    if (nk > k) break;
    if (nk == k && std::equal(terms, terms + k, node + 3)) {
      duplicate = true;
      return;
    }
    link = &node[0];
    linksize = &node[1];
  }
  int32_t handle = 0, size = 0;
  // A node has three leading words (next handle, next size, term count) and then its k terms.
  if (!est::TakeInts(wa, k + 3, handle, size)) {
    status = kLrExhausted;
    return;
  }
  int32_t* node = Ints(wa, handle);
  // The new node must take over the old link before that link is pointed at it, or the rest of the
  // chain would be lost.
  node[0] = *link;
  node[1] = *linksize;
  node[2] = k;
  std::copy_n(terms, k, node + 3);
  *link = handle;
  *linksize = size;
}

void LrClearModelHistory(host::WorkArea& wa) {
  int32_t handle = LRMOD.histhead, size = LRMOD.histsize;
  while (handle > 0) {
    const int32_t* node = Ints(wa, handle);
    // A node holds the handle and size of its successor, so both are read before the node is given
    // back.
    int32_t next = node[0], nextsize = node[1];
    est::GiveInts(wa, handle, size);
    handle = next;
    size = nextsize;
  }
  // The head must be emptied too, or the next LrCheckModelHistory would walk into nodes already
  // given back.
  LRMOD.histhead = 0;
  LRMOD.histsize = 0;
}

}  // namespace lgr
