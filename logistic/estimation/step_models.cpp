// Step models: the term-list algebra that keeps every list in the split group's term order,
// the column layout of a record, the redundancy flags carried from one model to the next, and
// the models with one more term, with every candidate entered, and a copy.
#include <algorithm>
#include <vector>

#include "logistic/command/lr_blocks.h"
#include "logistic/estimation/estimation_support.h"
#include "logistic/estimation/model_build.h"

namespace lgr {

using est::Doubles;
using est::Ints;

// Builds two new lists and leaves the inputs alone: left without t, and join with t placed by the
// split group's term order. LrModelWithTerm passes the candidates as left and the model terms as
// join.
void LrMoveTerm(host::WorkArea& wa, int32_t t, int32_t nleft, const int32_t* left,
                int32_t njoin, const int32_t* join, int32_t& nleftOut, int32_t& leftOut,
                int32_t& leftSize, int32_t& njoinOut, int32_t& joinOut, int32_t& joinSize,
                int32_t& status) {
  status = kLrOk;
  nleftOut = njoinOut = 0;
  if (!est::TakeInts(wa, nleft, leftOut, leftSize) ||
      !est::TakeInts(wa, njoin + 1, joinOut, joinSize)) {
    // The first list may have been obtained before the second failed, so both are given back.
    est::GiveInts(wa, leftOut, leftSize);
    est::GiveInts(wa, joinOut, joinSize);
    status = kLrExhausted;
    return;
  }
  int32_t* l = Ints(wa, leftOut);
  for (int32_t i = 0; i < nleft; ++i)
    if (left[i] != t) l[nleftOut++] = left[i];
  int32_t* j = Ints(wa, joinOut);
  // With nothing to order against, t is the whole list and the split group's list is not
  // consulted.
  if (njoin <= 0) {
    j[njoinOut++] = t;
    return;
  }
  int32_t nsplit = 0;
  const int32_t* split = est::SplitTermList(wa, nsplit);
  int32_t next = 0;
  for (int32_t i = 0; i < nsplit; ++i) {
    // join must itself be in split order, as next advances only on a match and a term out of order
    // would hold back those after it. With split terms 4, 7, 9, join 4, 9 and t = 7, the result is
    // 4, 7, 9. A t already in join matches here first and is entered once.
    if (next < njoin && split[i] == join[next]) {
      j[njoinOut++] = join[next++];
    } else if (split[i] == t) {
      j[njoinOut++] = t;
    }
  }
}

// Gives every term its first column, counted from 1, and its number of columns, model terms before
// candidates. With a constant, model terms of 1 and 3 columns and a candidate of 2, the first
// columns are 2, 3 and 6, nparms is 5 and ncandparms is 2.
void LrLayoutColumns(host::WorkArea& wa, int32_t nterms, const int32_t* terms, int32_t ncands,
                     const int32_t* cands, int32_t& firstcols, int32_t& firstsize,
                     int32_t& dfs, int32_t& dfsize, int32_t& nparms, int32_t& ncandparms,
                     int32_t& status) {
  status = kLrOk;
  const int32_t n = nterms + ncands;
  if (!est::TakeInts(wa, n, firstcols, firstsize) || !est::TakeInts(wa, n, dfs, dfsize)) {
    est::GiveInts(wa, firstcols, firstsize);
    est::GiveInts(wa, dfs, dfsize);
    status = kLrExhausted;
    return;
  }
  int32_t col = LROPT.constant ? 2 : 1;
  int32_t* first = Ints(wa, firstcols);
  int32_t* df = Ints(wa, dfs);
  for (int32_t i = 0; i < n; ++i) {
    const int32_t t = i < nterms ? terms[i] : cands[i - nterms];
    first[i] = col;
    df[i] = est::TermColumns(wa, t);
    col += df[i];
    // Taken at the last model term, before candidates move col on. With no model terms this is
    // never reached, so the count is set after the loop instead.
    if (i == nterms - 1) nparms = col - 1;
  }
  if (nterms == 0) nparms = LROPT.constant ? 1 : 0;
  ncandparms = col - 1 - nparms;
}

// Plain concatenation without sorting: LrLayoutRecord relies on the model terms coming first, so
// that a position in the design list is also a position in firstcols and dfs.
void LrJoinTermLists(host::WorkArea& wa, int32_t n1, const int32_t* l1, int32_t n2,
                     const int32_t* l2, int32_t& n, int32_t& handle, int32_t& size,
                     int32_t& status) {
  status = kLrOk;
  n = 0;
  if (!est::TakeInts(wa, n1 + n2, handle, size)) {
    status = kLrExhausted;
    return;
  }
  int32_t* out = Ints(wa, handle);
  for (int32_t i = 0; i < n1; ++i) out[n++] = l1[i];
  for (int32_t i = 0; i < n2; ++i) out[n++] = l2[i];
}

void LrMergeTermLists(host::WorkArea& wa, int32_t n1, const int32_t* l1, int32_t n2,
                      const int32_t* l2, int32_t& n, int32_t& handle, int32_t& size,
                      int32_t& status) {
  // With one list empty the merge is a copy of the other.
  if (n1 <= 0 || n2 <= 0) return LrJoinTermLists(wa, n1, l1, n2, l2, n, handle, size, status);
  status = kLrOk;
  n = 0;
  if (!est::TakeInts(wa, n1 + n2, handle, size)) {
    status = kLrExhausted;
    return;
  }
  int32_t* out = Ints(wa, handle);
  int32_t nsplit = 0;
  const int32_t* split = est::SplitTermList(wa, nsplit);
  int32_t a = 0, b = 0;
  // Both lists must be in split order and have no term in common. Merging 5, 8 with 6 under split
  // order 5, 6, 8 gives 5, 6, 8. A shared term would be taken from l1 while b stays on it, and the
  // rest of l2 would be lost.
  for (int32_t i = 0; i < nsplit; ++i) {
    if (a < n1 && split[i] == l1[a]) {
      out[n++] = l1[a++];
    } else if (b < n2 && split[i] == l2[b]) {
      out[n++] = l2[b++];
    }
  }
}

// The model and candidate lists must be set before this call, since the design list and the
// columns are derived from them. On failure the record may be half filled; the callers here then
// free it.
void LrLayoutRecord(host::WorkArea& wa, LrModelRecord& rec, int32_t& status) {
  LrJoinTermLists(wa, rec.nmodelterms, Ints(wa, rec.modelterms), rec.ncands,
                  Ints(wa, rec.cands), rec.ndesign, rec.design, rec.designsize, status);
  if (status > 0) return;
  LrLayoutColumns(wa, rec.nmodelterms, Ints(wa, rec.modelterms), rec.ncands,
                  Ints(wa, rec.cands), rec.firstcols, rec.firstcolsize, rec.dfs, rec.dfsize,
                  rec.nparms, rec.ncandparms, status);
}

// Copies flags term by term, because a term's columns sit elsewhere in b than in a. b must already
// be laid out: its nparms and ncandparms give the size of the array and the start of the candidate
// area.
void LrCarryRedundancyFlags(host::WorkArea& wa, int32_t t, const LrModelRecord& a,
                            bool entering, LrModelRecord& b, int32_t& status) {
  status = kLrOk;
  est::GiveInts(wa, b.redund, b.redundsize);
  b.nredund = b.ncandredund = 0;
  if (!est::TakeInts(wa, b.nparms + b.ncandparms, b.redund, b.redundsize)) {
    status = kLrExhausted;
    return;
  }
  int32_t* to = Ints(wa, b.redund);
  const int32_t* from = Ints(wa, a.redund);  // none: every flag 0
  const int32_t* design = Ints(wa, a.design);
  const int32_t* first = Ints(wa, a.firstcols);
  const int32_t* dfs = Ints(wa, a.dfs);
  // The part of a's design list that stays in its area, and the part t joins.
  const int32_t stayPos = entering ? a.nmodelterms : 0;
  // One area of a merely loses t or stays as it is, while the other gains t. If a has model terms
  // A, B and candidates C, D, entering C makes D the part that stays and A, B the part C joins; on
  // removal the roles swap.
  const int32_t stayCount = entering ? a.ncands : a.nmodelterms;
  const int32_t joinPos = entering ? 0 : a.nmodelterms;
  const int32_t joinCount = entering ? a.nmodelterms : a.ncands;
  // Columns count from 1: the model area starts after the constant, if there is one, and the
  // candidate area right after b's parameters. The references below choose which cursor and which
  // counter serve the part that stays and the part t joins.
  int32_t modelCursor = LROPT.constant ? 2 : 1, candCursor = b.nparms + 1;
  int32_t& stayCursor = entering ? candCursor : modelCursor;
  int32_t& joinCursor = entering ? modelCursor : candCursor;
  int32_t& stayCount48 = entering ? b.ncandredund : b.nredund;
  int32_t& joinCount48 = entering ? b.nredund : b.ncandredund;
  // Copies the flags of a's design entry i to the cursor's place and counts those set, so nredund
  // and ncandredund agree with what is copied. With zero set, or no flags in a, the columns get 0.
  auto copy = [&](int32_t i, bool zero, int32_t& cursor, int32_t& count) {
    for (int32_t j = 0; j < dfs[i]; ++j) {
      const int32_t f = zero || !from ? 0 : from[first[i] - 1 + j];
      to[cursor - 1] = f;
      count += f != 0;
      ++cursor;
    }
  };
  // Taking t out does not change the order of the others, so this part needs no walk through the
  // split list.
  for (int32_t i = stayPos; i < stayPos + stayCount; ++i)
    if (design[i] != t) copy(i, false, stayCursor, stayCount48);
  int32_t nsplit = 0;
  const int32_t* split = est::SplitTermList(wa, nsplit);
  auto indexOf = [&](int32_t term) {
    for (int32_t i = 0; i < a.ndesign; ++i)
      if (design[i] == term) return i;
    return -1;
  };
  // Goes in split order because LrMoveTerm places t that way; any other order would put flags on
  // the wrong columns of b.
  for (int32_t s = 0; s < nsplit; ++s) {
    const int32_t term = split[s];
    bool inJoin = false;
    for (int32_t i = joinPos; i < joinPos + joinCount && !inJoin; ++i) inJoin = design[i] == term;
    if (inJoin) {
      copy(indexOf(term), false, joinCursor, joinCount48);
    } else if (term == t && t != 0) {
      const int32_t i = indexOf(t);
      // A term that enters starts with clear flags, to be found anew by the redundancy check,
      // while a term that leaves takes its flags along to the candidate area.
      if (i >= 0) copy(i, entering, joinCursor, joinCount48);
    }
  }
}

// ---- Models derived by entering terms ----

namespace {
// Lets a builder free its unfinished record and return 0 in one statement; status keeps the error
// that led here.
int32_t abandon(host::WorkArea& wa, int32_t model) {
  LrFreeModelRecord(model, wa);
  return 0;
}
// Statistics cleared, element 1 := the parent's log likelihood, the parent's parameter count.
void deriveFrom(host::WorkArea& wa, LrModelRecord& rec, const LrModelRecord& parent,
                int32_t stepterm) {
  double* st = Doubles(wa, rec.stats);
  std::fill_n(st, kStatsSize, 0.0);
  st[kStParentLL - 1] = Doubles(wa, parent.stats)[kStLL - 1];
  // Counts estimable parameters only: 6 parameters with 1 redundant give 5.
  rec.parentparms = parent.nparms - parent.nredund;
  rec.stepterm = stepterm;
}
}  // namespace

// The new model has its lists, columns and parent figures, but no redundancy flags are carried
// over yet; the callers here follow with LrRedundancyAfterEntry. The parent is unchanged, and the
// result is 0 on failure.
int32_t LrModelWithTerm(host::WorkArea& wa, int32_t model, int32_t t, int32_t& status) {
  const LrModelRecord* p = LrModelInUse(wa, model);
  if (!p) {
    status = kLrModelNotInUse;
    return 0;
  }
  if (!est::InList(t, Ints(wa, p->modelterms), p->nmodelterms) &&
      !est::InList(t, Ints(wa, p->cands), p->ncands)) {
    status = kLrTermUnknown;
    return 0;
  }
  int32_t m = 0;
  LrModelRecord* rec = LrBuildRecord(wa, m, status);
  if (!rec) return 0;
  LrMoveTerm(wa, t, p->ncands, Ints(wa, p->cands), p->nmodelterms, Ints(wa, p->modelterms),
             rec->ncands, rec->cands, rec->candsize, rec->nmodelterms, rec->modelterms,
             rec->modeltermsize, status);
  if (status > 0) return abandon(wa, m);
  LrLayoutRecord(wa, *rec, status);
  if (status > 0) return abandon(wa, m);
  deriveFrom(wa, *rec, *p, t);
  return m;
}

// All terms of the parent become model terms of the new record, candidates included. It is
// therefore a like-for-like copy just when the parent has no candidates, which is how
// LrEnterCandidates uses it.
int32_t LrCopyModel(host::WorkArea& wa, int32_t model, int32_t& status) {
  const LrModelRecord* p = LrModelInUse(wa, model);
  if (!p) {
    status = kLrModelNotInUse;
    return 0;
  }
  int32_t m = 0;
  LrModelRecord* rec = LrBuildRecord(wa, m, status);
  if (!rec) return 0;
  LrMergeTermLists(wa, p->nmodelterms, Ints(wa, p->modelterms), p->ncands, Ints(wa, p->cands),
                   rec->nmodelterms, rec->modelterms, rec->modeltermsize, status);
  if (status > 0) return abandon(wa, m);
  LrLayoutRecord(wa, *rec, status);
  if (status > 0) return abandon(wa, m);
  deriveFrom(wa, *rec, *p, 0);
  return m;
}

namespace {
// Replaces model by the model without t when every column of t is redundant, and takes t out
// of the block's term set so that it is not offered again in this block.
void dropRedundantTerm(host::WorkArea& wa, int32_t& model, int32_t t, int32_t* set,
                       int32_t& n, int32_t& status) {
  const LrModelRecord* rec = LrModelInUse(wa, model);
  if (!rec) {
    status = kLrModelNotInUse;
    return;
  }
  status = kLrOk;
  const int32_t* design = Ints(wa, rec->design);
  for (int32_t k = 0; k < rec->nmodelterms; ++k) {
    if (design[k] != t) continue;
    const int32_t f = Ints(wa, rec->firstcols)[k], c = Ints(wa, rec->dfs)[k];
    // A partly redundant term stays: with 2 of 3 columns flagged it still has one to estimate.
    if (est::FlagsSet(Ints(wa, rec->redund), f, c) < c) return;
    // The replacement is completed before the old model is freed. If a step fails, model still
    // names the old record and the caller can free it.
    const int32_t without = LrModelWithoutTerm(wa, model, t, status);
    if (status > 0) return;
    LrRedundancyAfterRemoval(wa, model, without, t, status);
    if (status > 0) {
      LrFreeModelRecord(without, wa);
      return;
    }
    LrFreeModelRecord(model, wa);
    model = without;
    // Changes the caller's array in place: the remaining terms close up and n shrinks by what was
    // taken out.
    int32_t* end = std::remove(set, set + n, t);
    n = static_cast<int32_t>(end - set);
    return;
  }
}
}  // namespace

// Enters the candidates one at a time, each step building on the model of the step before. The
// result is a new record, which the caller must free, and the starting model is left in place. set
// and n may shrink when a term proves wholly redundant.
int32_t LrEnterCandidates(host::WorkArea& wa, int32_t model, int32_t* set, int32_t& n,
                          int32_t& status) {
  const LrModelRecord* p = LrModelInUse(wa, model);
  if (!p) {
    status = kLrModelNotInUse;
    return 0;
  }
  status = kLrOk;
  int32_t m = model;
  if (p->ncands <= 0) {
    m = LrCopyModel(wa, model, status);
    if (status > 0) return 0;
    LrRedundancyAfterEntry(wa, model, m, 0, true, status);
    if (status > 0) return abandon(wa, m);
  } else {
    // A copy of the list, as the loop builds and frees records while it runs.
    const std::vector<int32_t> cands(Ints(wa, p->cands), Ints(wa, p->cands) + p->ncands);
    bool heading = false;
    for (const int32_t t : cands) {
      // The order matters: the flags carried over must be in place before the check of t, and
      // dropRedundantTerm acts on what that check finds. Each step runs only if the one before it
      // succeeded.
      int32_t next = LrModelWithTerm(wa, m, t, status);
      if (status == kLrOk) LrRedundancyAfterEntry(wa, m, next, t, true, status);
      if (status == kLrOk) LrCheckModelRedundancy(wa, next, t, true, heading, status);
      if (status == kLrOk) dropRedundantTerm(wa, next, t, set, n, status);
      if (status > 0) {
        // next is 0 if it was never built, and m may still be the caller's model, which must not
        // be freed here.
        if (next > 0) LrFreeModelRecord(next, wa);
        if (m != model) LrFreeModelRecord(m, wa);
        return 0;
      }
      if (m != model) LrFreeModelRecord(m, wa);
      m = next;
      // Entering a term never makes an estimable parameter of the model redundant, so once
      // they are as many as the cases the fit is sure to be refused (at least as many
      // parameters as cases): the terms still to enter need no redundancy search.
      const LrModelRecord* entered = LrModelInUse(wa, m);
      // With 20 cases, the loop stops once 20 parameters are estimable. Terms not yet entered
      // remain candidates of m.
      if (entered->nparms - entered->nredund >= LRSPL.estcases) break;
    }
  }
  // The last step's parent was an intermediate model that may be freed by now. The improvement has
  // to be measured from the starting model, so its log likelihood and parameter count are put in,
  // with no single step term.
  deriveFrom(wa, *LrModelInUse(wa, m), *LrModelInUse(wa, model), 0);
  return m;
}

// ---- Redundancy flags of derived models ----

void LrRedundancyAfterEntry(host::WorkArea& wa, int32_t a, int32_t b, int32_t t,
                            bool entering, int32_t& status) {
  const LrModelRecord* ra = LrModelInUse(wa, a);
  LrModelRecord* rb = LrModelInUse(wa, b);
  if (!ra || !rb) {
    status = kLrModelNotInUse;
    return;
  }
  // With entering false the same call serves a removal, which is how LrRedundancyAfterRemoval uses
  // it.
  LrCarryRedundancyFlags(wa, t, *ra, entering, *rb, status);
}

// The flags move the other way: t leaves a's model terms with its flags.
void LrRedundancyAfterRemoval(host::WorkArea& wa, int32_t a, int32_t b, int32_t t,
                              int32_t& status) {
  LrRedundancyAfterEntry(wa, a, b, t, false, status);
}

// heading is passed by reference so that its state carries over from one term to the next in a
// caller's loop.
void LrCheckModelRedundancy(host::WorkArea& wa, int32_t model, int32_t t, bool print,
                            bool& heading, int32_t& status) {
  if (!LrModelInUse(wa, model)) {
    status = kLrModelNotInUse;
    return;
  }
  LrCheckRedundancy(wa, model, print, heading, t, status);
}

// Finds the flags of each candidate by entering it into a trial model e, checking it there, and
// taking it out again into r. The flags found for the term thereby land in r's candidate area.
void LrCheckCandidateRedundancy(host::WorkArea& wa, int32_t model, bool print,
                                int32_t& status) {
  const LrModelRecord* p = LrModelInUse(wa, model);
  if (!p) {
    status = kLrModelNotInUse;
    return;
  }
  status = kLrOk;
  bool heading = false;
  const std::vector<int32_t> cands(Ints(wa, p->cands), Ints(wa, p->cands) + p->ncands);
  for (const int32_t t : cands) {
    int32_t e = LrModelWithTerm(wa, model, t, status), r = 0;
    if (status == kLrOk) LrRedundancyAfterEntry(wa, model, e, t, true, status);
    if (status == kLrOk) LrCheckModelRedundancy(wa, e, t, print, heading, status);
    if (status == kLrOk) r = LrModelWithoutTerm(wa, e, t, status);
    if (status == kLrOk) LrRedundancyAfterRemoval(wa, e, r, t, status);
    if (status == kLrOk) {
      LrModelRecord* rm = LrModelInUse(wa, model);
      LrModelRecord* rr = LrModelInUse(wa, r);
      // r has the same terms in the same areas as model, so its flags fit model's columns
      // unchanged. The swap hands the old array to r, to go when r is freed, and the next
      // candidate starts from the flags found so far.
      std::swap(rm->redund, rr->redund);
      std::swap(rm->redundsize, rr->redundsize);
      rm->nredund = rr->nredund;
      rm->ncandredund = rr->ncandredund;
    }
    // Both trial models are freed on success and on failure alike, before status is looked at; a
    // handle of 0 was never built.
    if (e > 0) LrFreeModel(e, wa);
    if (r > 0) LrFreeModel(r, wa);
    if (status > 0) return;
  }
}

}  // namespace lgr
