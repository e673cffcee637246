// The removal test of a stepwise step: which block term in the model leaves by its Wald
// statistic, by the conditional likelihood-ratio statistic (estimates adjusted without
// refitting), or by the likelihood-ratio refits; and the " Model if Term Removed " table.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "host/blocks.h"
#include "host/editing.h"
#include "host/kernels.h"
#include "host/listing.h"
#include "host/lists.h"
#include "host/prob.h"
#include "host/rowprint.h"
#include "logistic/command/lr_blocks.h"
#include "logistic/estimation/estimation_support.h"
#include "logistic/estimation/fit_rows.h"
#include "logistic/estimation/lr_models.h"
#include "logistic/estimation/lr_reports.h"

namespace lgr {

using est::Doubles;
using est::Ints;

namespace {

// The largest significance above POUT leaves; ties go to the smaller Wald R, then the
// earlier term. sig and r are per model term (0-based, model order).
int32_t chooseRemoval(const LrModelRecord& rec, const int32_t* terms, const double* sig,
                      const double* r, const int32_t* set, int32_t n) {
  // A term with system-missing significance can't be chosen. LrConditionalRemoval stores that
  // value for a term with no estimable column, so such a term stays in the model here.
  const double miss = host::CMNGLB.sysmis;
  int32_t best = -1;
  double largest = 0.0, tie = 100.0;
  for (int32_t k = 0; k < rec.nmodelterms; ++k) {
    if (host::QSTIIN(terms[k], set, n) == 0 || sig[k] == miss) continue;
    // Two terms at 0.30 with R 0.10 and 0.05 give the second one; with equal R the comparison is
    // strict and the earlier term stays.
    if (sig[k] > largest || (sig[k] == largest && r[k] < tie)) {
      best = k;
      largest = sig[k];
      tie = r[k];
    }
  }
  // The comparison with POUT is strict: with POUT 0.10, a largest significance of exactly 0.10
  // removes nothing. The result is a term number, not the index k, and 0 means no removal.
  return best >= 0 && largest > LROPT.pout ? terms[best] : 0;
}

// Separates the two failures through status: a handle not in use and a model that is in use but
// not fitted. Both give nullptr, so the callers test the pointer and leave status as it was set
// here.
LrModelRecord* fittedModel(host::WorkArea& wa, int32_t model, int32_t& status) {
  status = kLrModelNotInUse;
  LrModelRecord* rec = LrModelInUse(wa, model);
  if (!rec) return nullptr;
  status = rec->state == kStateFitted ? kLrOk : kLrModelNotFitted;
  return status == kLrOk ? rec : nullptr;
}

// One row of the table: a term's name and its four figures.
struct RemovedRow {
  std::string name;
  double ll, chi, df, sig;
};

// The width of the term column comes from names, which may hold more terms than rows does. It must
// cover the names in rows, or the cut further down is the only limit on them.
void printRemovedTable(const std::vector<RemovedRow>& rows, const std::vector<std::string>& names,
                       bool conditional) {
  const int32_t page = host::CMNGLB.pagewidth;
  // 58 is the narrowest table possible: a term column of 8 plus 50 for the four figures.
  if (page < 58 || rows.empty()) return;
  int32_t D = 8;
  for (const std::string& s : names) D = std::max(D, static_cast<int32_t>(s.size()));
  // Caps the term column so that L does not pass the page width: on a page of 80, D is at most 30
  // and L at most 80.
  D = std::min(D, page - 50);
  const int32_t L = D + 50;
  std::array<char, 256> line{};
  auto blank = [&] { line.fill(' '); };
  auto put = [&](int32_t column, std::string_view text) {
    host::CHMVCC(text, 1, line, column, static_cast<int32_t>(text.size()));
  };
  auto print = [&](int32_t n) { host::PUTSTR(std::string_view(line.data(), line.size()), n); };
  host::PUTSKP(1);
  // Beside the rows, the count takes in the title, two heading lines and the two skips, which
  // makes 5; the conditional subtitle makes it 6.
  host::PUTCPG(static_cast<int32_t>(rows.size()) + (conditional ? 6 : 5));
  blank();
  host::CHNFLC(line, 1, L, '-');
  // The title has 23 characters, so this start centres it in the rule: with L = 58 it fills
  // columns 18 to 40.
  put(L / 2 - 11, " Model if Term Removed ");
  print(L);
  if (conditional) {
    blank();
    put((D + 10) / 2, "Based on Conditional Parameter Estimates");
    // The subtitle has 40 characters, hence the last column is its start plus 39.
    print((D + 10) / 2 + 39);
  }
  host::PUTSKP(1);
  blank();
  put(1, "Term");
  put(D + 5, "Log");
  put(D + 38, "Significance");
  print(L);
  blank();
  put(1, "Removed");
  put(D + 5, "Likelihood");
  put(D + 19, "-2 Log LR");
  put(D + 32, "df");
  put(D + 38, "of Log LR");
  print(L);
  host::PUTSKP(1);
  const std::array<int32_t, 4> widths = {10, 10, 5, 5}, decimals = {3, 3, 0, 4},
                               stops = {D + 15, D + 28, D + 34, D + 50};
  static constexpr std::array<bool, 4> kFlags = {false, false, false, false};
  // The same limit as the cap on D, so a long name is cut just where the term column ends, while a
  // name that fits is untouched.
  const size_t cut = static_cast<size_t>(page - 50);
  for (const RemovedRow& r : rows) {
    const std::string name = r.name.substr(0, std::min(r.name.size(), cut));
    const std::array<double, 4> values = {r.ll, r.chi, r.df, r.sig};
    host::PUTIRS(line, L, name, static_cast<int32_t>(name.size()), 1, 4, values.data(),
                 widths.data(), decimals.data(), stops.data(), kFlags.data());
  }
}

}  // namespace

// Needs no pass over the cases, since the figures are already stored with the fitted model. A
// model without terms returns 0 with status still kLrOk.
int32_t LrWaldRemoval(host::WorkArea& wa, int32_t model, const int32_t* set, int32_t n,
                      int32_t& status) {
  const LrModelRecord* rec = fittedModel(wa, model, status);
  if (!rec || rec->nmodelterms <= 0) return 0;
  const double* tw = Doubles(wa, rec->termwald);
  // termwald is laid out as columns of ld values, the second holding the significances and the
  // third R. With 3 terms they start at offsets 3 and 6.
  const int32_t ld = std::max(1, rec->nmodelterms);
  return chooseRemoval(*rec, Ints(wa, rec->modelterms), tw + ld, tw + 2 * ld, set, n);
}

// For each term k the other estimates are shifted to b - C * inverse(W) * bk, where W is the
// covariance block of the term's own estimates bk and C their covariance with the others. The log
// likelihood at the shifted estimates is then compared with that of the fit. For example, with bk
// = 0.5, W = 0.25, C = 0.1 and another estimate of 1, that estimate becomes 1 - 0.1 * 2 = 0.8.
int32_t LrConditionalRemoval(host::WorkArea& wa, int32_t model, const int32_t* set, int32_t n,
                             int32_t& status) {
  const LrModelRecord* rec = fittedModel(wa, model, status);
  if (!rec) return 0;
  const int32_t P = rec->nparms, T = rec->nmodelterms;
  if (P <= 0 || T <= 0) return 0;
  const double miss = host::CMNGLB.sysmis;
  const int32_t* flags = Ints(wa, rec->redund);
  const int32_t* first = Ints(wa, rec->firstcols);
  const int32_t* dfs = Ints(wa, rec->dfs);
  const double* b = Doubles(wa, rec->parmstats);
  const double* V = Doubles(wa, rec->covar);
  // A model without a flag array counts as having no redundant column.
  auto redundant = [&](int32_t i) { return flags && flags[i] != 0; };  // 0-based
  // Column k: every estimate adjusted for the removal of term k, whose own estimates are 0.
  std::vector<double> cond(static_cast<size_t>(P) * T, 0.0);
  std::vector<int32_t> df(static_cast<size_t>(T), 0);
  for (int32_t k = 0; k < T; ++k) {
    const int32_t f = first[k] - 1, c = dfs[k];
    // Redundant columns stay out of the matrix to be inverted and out of the degrees of freedom: a
    // term of 3 columns with one flagged tests on 2.
    std::vector<int32_t> own;
    for (int32_t j = f; j < f + c; ++j)
      if (!redundant(j)) own.push_back(j);
    const int32_t m = static_cast<int32_t>(own.size());
    df[k] = m;
    std::vector<double> v(static_cast<size_t>(m), 0.0);
    if (m > 0) {
      std::vector<double> M(static_cast<size_t>(m) * m);
      for (int32_t j = 0; j < m; ++j)
        for (int32_t i = 0; i < m; ++i)
          M[static_cast<size_t>(j) * m + i] = V[static_cast<int64_t>(own[j]) * P + own[i]];
      int32_t ierr = 0;
      double o1 = 0, o2 = 0;
      // M is replaced by its inverse, and v then becomes that inverse times the term's estimates.
      // Computing v once per term lets the loop over the other parameters do a single product
      // each.
      host::YSIINV(M.data(), m, m, 1, ierr, o1, o2, nullptr, nullptr);
      for (int32_t i = 0; i < m; ++i)
        for (int32_t j = 0; j < m; ++j) v[i] += M[static_cast<size_t>(j) * m + i] * b[own[j]];
    }
    double* col = cond.data() + static_cast<size_t>(k) * P;
    for (int32_t i = 0; i < P; ++i) {
      // Redundant parameters and the term's own columns keep the 0 that cond was filled with, so
      // they add nothing to the predictor.
      if (redundant(i) || (i >= f && i < f + c)) continue;
      double s = b[i];
      for (int32_t j = 0; j < m; ++j) s -= V[static_cast<int64_t>(own[j]) * P + i] * v[j];
      col[i] = s;
    }
  }
  // One pass over the cases of the fit for the log likelihood at each column.
  std::vector<int32_t> columns(static_cast<size_t>(P));
  // Model columns are laid out before candidate columns, so places 0 to P - 1 are the constant and
  // the model terms. Rows are P + ncandparms wide, but a chunk delivers just these P places, which
  // is why work steps through chunk.x by P.
  for (int32_t i = 0; i < P; ++i) columns[i] = i;
  LrFitRows cases(wa, model, P + rec->ncandparms, std::move(columns), !LRSPL.onscratch);
  // The columns side by side (row i holds element i of every column), so that one sweep
  // along a case's row gives every column's linear predictor at once. A zero element adds
  // nothing to a predictor, as when it is passed over.
  std::vector<double> across(static_cast<size_t>(P) * T);
  for (int32_t k = 0; k < T; ++k)
    for (int32_t i = 0; i < P; ++i)
      across[static_cast<size_t>(i) * T + k] = cond[static_cast<size_t>(k) * P + i];
  // Adds T weighted log likelihoods to part, one per removed term. It writes to nothing but part
  // and its own eta, so chunks share no changing state through it.
  auto work = [P, T, &across](const LrFitChunk& chunk, double* part) {
    std::vector<double> eta(static_cast<size_t>(T));
    for (int64_t r = 0; r < chunk.n; ++r) {
      if (!chunk.selected[r]) continue;
      const double* row = chunk.x + r * P;
      std::fill(eta.begin(), eta.end(), 0.0);
      for (int32_t i = 0; i < P; ++i) {
        const double xi = row[i];
        const double* a = across.data() + static_cast<size_t>(i) * T;
        for (int32_t k = 0; k < T; ++k) eta[k] += a[k] * xi;
      }
      for (int32_t k = 0; k < T; ++k) {
        double p = 0, q = 0, l = 0;
        LrProbability(eta[k], chunk.y[r], true, p, q, l);
        part[k] += chunk.w[r] * l;
      }
    }
  };
  std::vector<double> ll;
  // The 0 returned here looks like "nothing to remove"; a caller has to read status to tell them
  // apart.
  if (cases.sumChunks(static_cast<size_t>(T), work, ll) != 0) {
    status = kLrScratchFailed;
    return 0;
  }
  status = kLrOk;
  // The record is looked up afresh after the pass, so the pointers taken below do not rest on
  // addresses obtained before it.
  rec = LrModelInUse(wa, model);
  const double LL = Doubles(wa, rec->stats)[kStLL - 1];
  const int32_t* terms = Ints(wa, rec->modelterms);
  std::vector<double> chi(static_cast<size_t>(T)), sig(static_cast<size_t>(T));
  for (int32_t k = 0; k < T; ++k) {
    // With LL = -40 for the fit and -42.5 without the term, the statistic is 5.
    chi[k] = 2.0 * (LL - ll[k]);
    // Zero degrees of freedom leave nothing to test; the missing value makes chooseRemoval pass
    // the term over.
    sig[k] = df[k] > 0 ? host::widen4(host::SIGCHI(chi[k], df[k])) : miss;
  }
  if (!LROPT.summary && host::STINII(terms, T, set, n) > 0) {
    std::vector<RemovedRow> table;
    std::vector<std::string> names;
    for (int32_t k = 0; k < T; ++k) {
      // Names are gathered for all model terms, even those outside the set, so the column width
      // does not depend on which terms may be removed.
      names.push_back(est::TermName(wa, terms[k]));
      if (host::QSTIIN(terms[k], set, n) > 0)
        table.push_back({names.back(), ll[k], chi[k], static_cast<double>(df[k]), sig[k]});
    }
    printRemovedTable(table, names, true);
  }
  rec = LrModelInUse(wa, model);
  const int32_t ld = std::max(1, T);
  // Ties in the conditional significances are settled by the stored Wald R, the same third column
  // LrWaldRemoval uses.
  return chooseRemoval(*rec, Ints(wa, rec->modelterms), sig.data(),
                       Doubles(wa, rec->termwald) + 2 * ld, set, n);
}

// Each row comes from a sub-model, with stepterm naming the term it stands for. The improvement
// chi-square is shown without its sign, and sub-models no longer in use are left out.
void LrPrintRemovedModels(host::WorkArea& wa, int32_t model, int32_t& status) {
  status = kLrModelNotInUse;
  const LrModelRecord* rec = LrModelInUse(wa, model);
  if (!rec) return;
  status = kLrOk;
  std::vector<RemovedRow> table;
  std::vector<std::string> names;
  for (int32_t i = 0; i < rec->nsubs; ++i) {
    const LrModelRecord* sub = LrModelInUse(wa, Ints(wa, rec->subs)[i]);
    if (!sub) continue;
    const double* st = Doubles(wa, sub->stats);
    names.push_back(est::TermName(wa, sub->stepterm));
    table.push_back({names.back(), st[kStLL - 1], std::fabs(st[kStImprovChi - 1]),
                     st[kStImprovDf - 1], st[kStImprovSig - 1]});
  }
  printRemovedTable(table, names, false);
}

// Returns the handle of the chosen sub-model, with its term in the term argument, so the caller
// can go on with a model already fitted. Both are 0 when no significance exceeds POUT, and status
// is then still kLrOk.
int32_t LrLikelihoodRatioRemoval(host::WorkArea& wa, int32_t model, int32_t& term,
                                 int32_t& status) {
  term = 0;
  status = kLrModelNotInUse;
  LrModelRecord* rec = LrModelInUse(wa, model);
  if (!rec) return 0;
  status = kLrOk;
  const double miss = host::CMNGLB.sysmis;
  int32_t best = -1;
  double largest = 0.0;
  int32_t* subs = Ints(wa, rec->subs);
  for (int32_t i = 0; i < rec->nsubs; ++i) {
    const LrModelRecord* sub = LrModelInUse(wa, subs[i]);
    if (!sub || sub->state != kStateFitted) continue;
    const double s = Doubles(wa, sub->stats)[kStImprovSig - 1];
    // There is no tie-break on R here: of equal significances the earlier sub-model wins.
    if (s != miss && s > largest) {
      best = i;
      largest = s;
    }
  }
  if (best < 0 || largest <= LROPT.pout) return 0;
  const int32_t chosen = subs[best];
  term = LrModelInUse(wa, chosen)->stepterm;
  // Closes the gap and keeps the order: handles 11, 12, 13 with the middle one chosen become 11,
  // 13. The record no longer lists the chosen model, so what becomes of it rests with the caller.
  std::copy(subs + best + 1, subs + rec->nsubs, subs + best);
  rec->nsubs -= 1;
  return chosen;
}

}  // namespace lgr
