// The maximum-likelihood fit of one logistic model: Newton-Raphson on the full information
// matrix from zero, over the estimable parameters only, then one pass over every case for the
// Wald and score statistics, the goodness of fit and the classification tables.
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "host/blocks.h"
#include "host/kernels.h"
#include "host/prob.h"
#include "logistic/command/lr_blocks.h"
#include "logistic/estimation/estimation_support.h"
#include "logistic/estimation/fit_rows.h"
#include "logistic/estimation/lr_models.h"

namespace lgr {

using est::Doubles;
using est::Ints;

namespace {

double marker() {
  double x = 0;
  host::PCINMS(x);
  return x;
}
double sig1(double x, int32_t df) { return host::widen4(host::SIGCHI(x, df)); }

// One fit's shapes and work arrays. Vectors and matrices are compressed to the estimable
// parameters: the m model ones first, then the mc candidate ones; matrices are full and
// column-major.
struct Fit {
  host::WorkArea& wa;
  int32_t model;
  LrModelRecord& rec;
  int32_t P, Q, m = 0, mc = 0, nt, nc;
  std::vector<int32_t> flags;          // P + Q redundancy flags
  std::vector<int32_t> estModel;       // 0-based row places of the m estimable model columns
  std::vector<int32_t> estCand;        // and of the mc estimable candidate columns
  std::vector<double> beta, delta, score, info;
  double ll = 0;
  int32_t reason = 0, iterations = 0;
  double* covar = nullptr;  // P x P, leading dimension ld; compressed m x m until expanded
  int32_t ld;
  std::unique_ptr<LrFitRows> rows;  // the estimable model then candidate columns of the cases

  Fit(host::WorkArea& w, int32_t mdl, LrModelRecord& r)
      : wa(w), model(mdl), rec(r), P(r.nparms), Q(r.ncandparms), nt(r.nmodelterms),
        nc(r.ncands), flags(static_cast<size_t>(r.nparms + r.ncandparms), 0),
        ld(std::max(1, r.nparms)) {
    if (const int32_t* f = Ints(wa, r.redund)) std::copy_n(f, P + Q, flags.begin());
    for (int32_t i = 0; i < P; ++i)
      if (!flags[i]) estModel.push_back(i);
    for (int32_t i = P; i < P + Q; ++i)
      if (!flags[i]) estCand.push_back(i);
    m = static_cast<int32_t>(estModel.size());
    mc = static_cast<int32_t>(estCand.size());
    std::vector<int32_t> columns(estModel);
    columns.insert(columns.end(), estCand.begin(), estCand.end());
    // The rows stay in memory unless the cases themselves were sent to the scratch file.
    rows = std::make_unique<LrFitRows>(wa, model, P + Q, std::move(columns), !LRSPL.onscratch);
  }
  double& cov(int32_t i, int32_t j) { return covar[static_cast<int64_t>(j) * ld + i]; }
};

// The sums over cases are taken kSpan cases at a time, from columns copied out of the rows,
// with four running sums per dot product: the loops then keep the processor's lanes busy.
constexpr int32_t kSpan = 64;

double dot(const double* a, const double* b, int32_t n) {
  double s0 = 0, s1 = 0, s2 = 0, s3 = 0;
  int32_t c = 0;
  for (; c + 4 <= n; c += 4) {
    s0 += a[c] * b[c];
    s1 += a[c + 1] * b[c + 1];
    s2 += a[c + 2] * b[c + 2];
    s3 += a[c + 3] * b[c + 3];
  }
  for (; c < n; ++c) s0 += a[c] * b[c];
  return (s0 + s1) + (s2 + s3);
}

// scaled := a times w, element by element.
void scale(const double* a, const double* w, int32_t n, double* scaled) {
  for (int32_t c = 0; c < n; ++c) scaled[c] = a[c] * w[c];
}

// The cases of a chunk (or its selected ones), kSpan at a time: visit(x, y, w, selected, k)
// for each, which says whether it took the case as number k of the span (0, 1 ...); then
// span(count) once the span is full or the chunk ends.
template <class Visit, class Span>
void bySpans(const LrFitChunk& chunk, int32_t width, bool selectedOnly, Visit visit, Span span) {
  int32_t count = 0;
  for (int64_t r = 0; r < chunk.n; ++r) {
    if (selectedOnly && !chunk.selected[r]) continue;
    if (!visit(chunk.x + r * width, chunk.y[r], chunk.w[r], chunk.selected[r] != 0, count))
      continue;
    if (++count == kSpan) {
      span(count);
      count = 0;
    }
  }
  if (count > 0) span(count);
}

// Log likelihood, score and information of the model terms at beta over the selected usable
// cases. Status 3 from the reader; 9 when every case is predicted within 1E-8 (or there is
// none): a perfect fit.
int32_t accumulate(Fit& f) {
  const int32_t m = f.m, width = f.rows->width();
  const double* beta = f.beta.data();
  // Per chunk: the log likelihood, the count of cases not predicted within 1E-8, the score
  // and the upper triangle of the information.
  const size_t partSize = 2 + static_cast<size_t>(m) + static_cast<size_t>(m) * m;
  auto work = [m, width, beta](const LrFitChunk& chunk, double* part) {
    double* score = part + 2;
    double* info = score + m;
    std::vector<double> cols(static_cast<size_t>(m) * kSpan), res(kSpan), vw(kSpan),
        scaled(kSpan);
    auto column = [&](int32_t i) { return cols.data() + static_cast<size_t>(i) * kSpan; };
    auto visit = [&](const double* x, double y, double w, bool, int32_t k) {
      double eta = 0;
      for (int32_t i = 0; i < m; ++i) eta += x[i] * beta[i];
      double p = 0, q = 0, l = 0;
      LrProbability(eta, y, true, p, q, l);
      part[0] += w * l;
      const double v = p * q;
      if (!(v <= 1E-8)) part[1] += 1;
      res[k] = (y - p) * w;
      vw[k] = v * w;
      for (int32_t i = 0; i < m; ++i) column(i)[k] = x[i];
      return true;
    };
    auto span = [&](int32_t n) {
      for (int32_t i = 0; i < m; ++i) {
        score[i] += dot(res.data(), column(i), n);
        scale(column(i), vw.data(), n, scaled.data());
        double* col = info + static_cast<int64_t>(i) * m;
        for (int32_t j = i; j < m; ++j) col[j] += dot(scaled.data(), column(j), n);
      }
    };
    bySpans(chunk, width, true, visit, span);
  };
  std::vector<double> total;
  if (f.rows->sumChunks(partSize, work, total) != 0) return kLrScratchFailed;
  f.ll = total[0];
  std::copy_n(total.begin() + 2, m, f.score.begin());
  double* info = f.info.data();
  std::copy_n(total.begin() + 2 + m, static_cast<size_t>(m) * m, info);
  for (int32_t i = 0; i < m; ++i)
    for (int32_t j = i + 1; j < m; ++j) info[static_cast<int64_t>(j) * m + i] = info[static_cast<int64_t>(i) * m + j];
  return total[1] == 0 ? kLrFitPassFailed : kLrOk;
}

void recordHistory(Fit& f, double ll) {
  const int32_t it = f.iterations;
  if (LROPT.iter <= 0 || it > LROPT.iterate || (it - 1) % LROPT.iter != 0 || f.rec.history <= 0)
    return;
  const int32_t j = (it - 1) / LROPT.iter;
  const int32_t rows = f.rec.histrows;
  if (j + 1 > rows) return;
  double* h = Doubles(f.wa, f.rec.history);
  const double mk = marker();
  h[j] = it;
  h[rows + j] = ll;
  for (int32_t i = 0; i < f.P; ++i) h[static_cast<int64_t>(i + 2) * rows + j] = mk;
  for (int32_t i = 0; i < f.m; ++i)
    h[static_cast<int64_t>(f.estModel[i] + 2) * rows + j] = f.beta[i];
}

// The Newton-Raphson iterations. On success the compressed covariance stands in covar.
int32_t newtonRaphson(Fit& f) {
  const double mk = marker();
  f.iterations = 0;
  std::fill(f.covar, f.covar + static_cast<int64_t>(f.P) * f.ld, mk);
  if (f.P <= 0 || f.m <= 0) {
    f.reason = kReasonNoParameters;
    // No estimable parameter: every case has probability 0.5.
    f.ll = LRMOD.startstat * std::log(0.5);
    return kLrOk;
  }
  f.reason = 0;
  const int32_t m = f.m;
  f.beta.assign(static_cast<size_t>(m), 0.0);
  f.delta.assign(static_cast<size_t>(m), 0.0);
  f.score.assign(static_cast<size_t>(m), 0.0);
  f.info.assign(static_cast<size_t>(m) * m, 0.0);
  std::vector<int32_t> iwork(static_cast<size_t>(m));
  std::vector<double> dwork(static_cast<size_t>(m));
  int32_t s = accumulate(f);
  if (s == kLrScratchFailed) return s;
  bool perfect = s == kLrFitPassFailed;
  double llold = f.ll;
  while (!perfect) {
    f.delta = f.score;
    int32_t ierr = 0;
    host::LSISLV(f.info.data(), m, m, f.delta.data(), iwork.data(), dwork.data(), ierr);
    if (ierr != 0) {
      f.reason = kReasonSingular;
      return kLrSingularFit;
    }
    f.iterations += 1;
    for (int32_t i = 0; i < m; ++i) f.beta[i] += f.delta[i];
    s = accumulate(f);
    if (s == kLrScratchFailed) return s;
    if (s == kLrFitPassFailed) break;
    recordHistory(f, f.ll);
    const bool bconMet =
        LROPT.bcon > 0 && std::all_of(f.delta.begin(), f.delta.end(),
                                      [](double d) { return std::fabs(d) <= LROPT.bcon; });
    if (bconMet) {
      f.reason = kReasonBcon;
    } else if (LROPT.lcon > 0 && std::fabs(f.ll - llold) <= LROPT.lcon * std::fabs(llold)) {
      f.reason = kReasonLcon;
    } else if (std::fabs(f.ll) <= 1E-8) {
      perfect = true;
      break;
    } else if (f.iterations >= LROPT.iterate) {
      f.reason = kReasonIterations;
    }
    if (f.reason != 0) break;
    llold = f.ll;
  }
  if (perfect || s == kLrFitPassFailed) {
    f.reason = kReasonPerfectFit;
    return kLrOk;
  }
  for (int32_t j = 0; j < m; ++j)
    for (int32_t i = 0; i < m; ++i) f.cov(i, j) = f.info[static_cast<int64_t>(j) * m + i];
  int32_t ierr = 0;
  double o1 = 0, o2 = 0;
  host::YSIINV(f.covar, f.ld, m, 1, ierr, o1, o2, iwork.data(), dwork.data());
  if (ierr == 0) host::CHKCOV(f.ld, f.covar, m, ierr);
  if (ierr != 0) {
    f.reason = kReasonSingular;
    return kLrSingularFit;
  }
  return kLrOk;
}

double rStatistic(double chi, int32_t df) {
  if (chi <= 2.0 * df) return 0.0;
  return std::sqrt((chi - 2.0 * df) / (-2.0 * LRMOD.refloglik));
}

// B, S.E., Wald, Sig and R per parameter and the Wald statistic of every model term.
void parameterWald(Fit& f) {
  if (f.P < 1 || f.m < 1) return;
  const double mk = marker();
  const bool perfect = f.reason == kReasonPerfectFit;
  double* ps = Doubles(f.wa, f.rec.parmstats);
  auto at = [&](int32_t i, int32_t col) -> double& { return ps[static_cast<int64_t>(col) * f.P + i]; };
  for (int32_t i = 0; i < f.m; ++i) {
    for (int32_t c = 0; c < 5; ++c) at(i, c) = mk;
    const double b = f.beta[i];
    at(i, 0) = b;
    if (perfect) continue;
    const double v = f.cov(i, i), wald = b * b / v;
    at(i, 1) = std::sqrt(v);
    at(i, 2) = wald;
    at(i, 3) = sig1(wald, 1);
    at(i, 4) = wald <= 2 ? 0.0 : std::copysign(rStatistic(wald, 1), b);
  }
  double* tw = Doubles(f.wa, f.rec.termwald);
  const int32_t ldt = std::max(1, f.nt);
  const int32_t* first = Ints(f.wa, f.rec.firstcols);
  const int32_t* dfs = Ints(f.wa, f.rec.dfs);
  for (int32_t t = 0; t < f.nt; ++t) {
    for (int32_t c = 0; c < 3; ++c) tw[c * ldt + t] = mk;
    if (perfect) continue;
    const int32_t dt = dfs[t];
    const int32_t kt = dt - est::FlagsSet(f.flags.data(), first[t], dt);
    if (kt == 0) continue;
    const int32_t pos = first[t] - 1 - est::FlagsSet(f.flags.data(), 1, first[t] - 1);
    double wald = 0;
    if (kt == 1) {
      wald = f.beta[pos] * f.beta[pos] / f.cov(pos, pos);
    } else {
      std::vector<double> sub(static_cast<size_t>(kt) * kt);
      for (int32_t j = 0; j < kt; ++j)
        for (int32_t i = 0; i < kt; ++i) sub[j * kt + i] = f.cov(pos + i, pos + j);
      int32_t ierr = 0;
      double o1 = 0, o2 = 0;
      host::YSIINV(sub.data(), kt, kt, 1, ierr, o1, o2, nullptr, nullptr);
      if (ierr != 0) continue;  // the term's row stays not estimated
      for (int32_t j = 0; j < kt; ++j)
        for (int32_t i = 0; i < kt; ++i)
          wald += f.beta[pos + i] * sub[j * kt + i] * f.beta[pos + j];
    }
    tw[t] = wald;
    tw[ldt + t] = sig1(wald, kt);
    tw[2 * ldt + t] = rStatistic(wald, kt);
  }
  host::CMPRMX(mk, true, 21, f.flags.data(), f.flags.data(), f.P, 5, ps, f.P, f.m, 5, ps, f.P);
}

// The pass over every case after convergence, and the candidates' score statistics.
int32_t fitStatistics(Fit& f) {
  const double mk = marker();
  double* st = Doubles(f.wa, f.rec.stats);
  if (LRMOD.refloglik >= 0) return 1;
  // After a perfect fit the covariance holds only the marker: there are no correlations.
  if (LROPT.corr && f.m > 0 && f.reason != kReasonPerfectFit) {
    double* cr = Doubles(f.wa, f.rec.correl);
    int32_t ierr = 0;
    host::COVCOR(f.ld, f.covar, f.m, f.ld, cr, ierr);
    if (ierr != 0) return 2;
    host::CMPRMX(mk, true, 23, f.flags.data(), f.flags.data(), f.P, f.P, cr, f.ld, f.m, f.m,
                 cr, f.ld);
  }
  if (f.m > 0) parameterWald(f);
  const int32_t m = f.m, mc = f.mc;
  std::vector<double> candscore(static_cast<size_t>(mc), 0.0),
      cross(static_cast<size_t>(m) * mc, 0.0), candinfo(static_cast<size_t>(mc) * mc, 0.0);
  double* sel = Doubles(f.wa, f.rec.classsel);
  double* unsel = Doubles(f.wa, f.rec.classunsel);
  const bool perfect = f.reason == kReasonPerfectFit;
  // Per chunk: the goodness of fit, the two classification tables, the candidates' scores,
  // their cross information with the model's parameters and their own information (lower
  // triangle).
  const size_t partSize = 9 + static_cast<size_t>(mc) * (1 + m + mc);
  const int32_t width = f.rows->width();
  const double* beta = f.beta.data();
  auto work = [m, mc, width, beta, perfect](const LrFitChunk& chunk, double* part) {
    double* candscore = part + 9;
    double* cross = candscore + mc;
    double* candinfo = cross + static_cast<int64_t>(m) * mc;
    // The span's model columns, then its candidate columns, of the selected cases.
    std::vector<double> cols(static_cast<size_t>(m + mc) * kSpan), res(kSpan), vw(kSpan),
        scaled(kSpan);
    auto column = [&](int32_t i) { return cols.data() + static_cast<size_t>(i) * kSpan; };
    auto visit = [&](const double* x, double y, double w, bool selected, int32_t k) {
      double p = 0.5, q = 0.5;
      if (m > 0) {
        double eta = 0, l = 0;
        for (int32_t i = 0; i < m; ++i) eta += x[i] * beta[i];
        LrProbability(eta, y, false, p, q, l);
      }
      double v = p * q;
      if (perfect) {
        p = p >= 0.5 ? 1.0 : 0.0;
        q = 1 - p;
        v = 0;
      }
      const bool coded = y == 0.0 || y == 1.0;
      const int32_t cell = coded ? static_cast<int32_t>(y) + 2 * static_cast<int32_t>(p + 0.5) : 0;
      if (!selected) {
        if (coded) part[5 + cell] += w;
        return false;
      }
      if (coded) part[1 + cell] += w;
      const double r = y - p;
      if (v != 0) part[0] += w * r * r / v;
      if (mc == 0) return false;
      res[k] = r * w;
      vw[k] = v * w;
      for (int32_t i = 0; i < m + mc; ++i) column(i)[k] = x[i];
      return true;
    };
    auto span = [&](int32_t n) {
      for (int32_t j = 0; j < mc; ++j) {
        const double* xj = column(m + j);
        candscore[j] += dot(res.data(), xj, n);
        scale(xj, vw.data(), n, scaled.data());
        for (int32_t i = 0; i < m; ++i)
          cross[static_cast<int64_t>(j) * m + i] += dot(scaled.data(), column(i), n);
        for (int32_t k = 0; k <= j; ++k)
          candinfo[static_cast<int64_t>(k) * mc + j] += dot(scaled.data(), column(m + k), n);
      }
    };
    bySpans(chunk, width, false, visit, span);
  };
  std::vector<double> total;
  if (f.rows->sumChunks(partSize, work, total) != 0) return 3;
  LRMOD.fitstat = f.rows->unselectedWeight();
  st[kStGoodness - 1] = total[0];
  std::copy_n(total.begin() + 1, 4, sel);
  std::copy_n(total.begin() + 5, 4, unsel);
  std::copy_n(total.begin() + 9, mc, candscore.begin());
  std::copy_n(total.begin() + 9 + mc, static_cast<size_t>(m) * mc, cross.begin());
  std::copy_n(total.begin() + 9 + mc + static_cast<size_t>(m) * mc, static_cast<size_t>(mc) * mc,
              candinfo.begin());
  for (int32_t j = 0; j < mc; ++j)
    for (int32_t k = j + 1; k < mc; ++k)
      candinfo[static_cast<int64_t>(k) * mc + j] = candinfo[static_cast<int64_t>(j) * mc + k];
  int32_t result = 0;
  // The efficient information of the candidates, given the model's parameters.
  std::vector<double> effinfo(candinfo), effinv;
  bool effinvOk = false;
  if (mc > 0 && !perfect) {
    if (m > 0) {
      std::vector<double> adj(static_cast<size_t>(mc) * mc);
      host::LMATBA(m, cross.data(), m, mc, f.ld, f.covar, mc, adj.data());
      for (size_t i = 0; i < adj.size(); ++i) effinfo[i] -= adj[i];
    }
    effinv = effinfo;
    int32_t ierr = 0;
    double o1 = 0, o2 = 0;
    host::LSINVT(effinv.data(), mc, mc, 1, 1E-8, ierr, o1, o2, nullptr, nullptr);
    effinvOk = ierr == 0;
    if (!effinvOk) result = 4;
  }
  if (f.Q > 0) {
    // Score statistics per candidate parameter and per candidate term.
    double* cp = Doubles(f.wa, f.rec.candparms);
    double* ct = Doubles(f.wa, f.rec.candterms);
    std::fill_n(cp, 3 * f.Q, mk);
    if (ct) std::fill_n(ct, 3 * std::max(0, f.nc), mk);
    st[kStResidChi - 1] = mk;
    if (mc >= 1 && !perfect) {
      for (int32_t j = 0; j < mc; ++j) {
        const double e = effinfo[static_cast<int64_t>(j) * mc + j];
        if (e == 0) continue;
        const double score = std::max(0.0, candscore[j] * candscore[j] / e);
        cp[j] = score;
        cp[f.Q + j] = sig1(score, 1);
        cp[2 * f.Q + j] = rStatistic(score, 1);
      }
      const int32_t* first = Ints(f.wa, f.rec.firstcols);
      const int32_t* dfs = Ints(f.wa, f.rec.dfs);
      for (int32_t t = 0; t < f.nc; ++t) {
        const int32_t dt = dfs[f.nt + t];
        const int32_t pos = first[f.nt + t] - f.P;  // 1-based among the candidate parameters
        const int32_t kt = dt - est::FlagsSet(f.flags.data(), f.P + pos, dt);
        if (kt == 0) continue;
        const int32_t c0 = pos - 1 - est::FlagsSet(f.flags.data(), f.P + 1, pos - 1);
        double score = 0;
        if (kt == 1) {
          const double e = effinfo[static_cast<int64_t>(c0) * mc + c0];
          if (e == 0) continue;
          score = candscore[c0] * candscore[c0] / e;
        } else {
          std::vector<double> sub(static_cast<size_t>(kt) * kt);
          for (int32_t j = 0; j < kt; ++j)
            for (int32_t i = 0; i < kt; ++i)
              sub[j * kt + i] = effinfo[static_cast<int64_t>(c0 + j) * mc + c0 + i];
          int32_t ierr = 0;
          double o1 = 0, o2 = 0;
          host::YSIINV(sub.data(), kt, kt, 1, ierr, o1, o2, nullptr, nullptr);
          if (ierr != 0) continue;
          for (int32_t j = 0; j < kt; ++j)
            for (int32_t i = 0; i < kt; ++i)
              score += candscore[c0 + i] * sub[j * kt + i] * candscore[c0 + j];
        }
        if (score < 0) continue;
        ct[t] = score;
        ct[f.nc + t] = sig1(score, kt);
        ct[2 * f.nc + t] = rStatistic(score, kt);
      }
      host::CMPRMX(mk, true, 21, f.flags.data() + f.P, f.flags.data() + f.P, f.Q, 3, cp, f.Q,
                   mc, 3, cp, f.Q);
      if (effinvOk) {
        double resid = 0;
        for (int32_t j = 0; j < mc; ++j)
          for (int32_t i = 0; i < mc; ++i)
            resid += candscore[i] * effinv[static_cast<int64_t>(j) * mc + i] * candscore[j];
        st[kStResidChi - 1] = resid < 0 ? mk : resid;
      }
    }
  }
  host::CMPRMX(mk, true, 23, f.flags.data(), f.flags.data(), f.P, f.P, f.covar, f.ld, f.m, f.m,
               f.covar, f.ld);
  return result;
}

double upperTail(double x, double df) { return 1.0 - host::PRBCHI(x, df); }

void fillStatistics(Fit& f) {
  const double miss = host::CMNGLB.sysmis;
  double* st = Doubles(f.wa, f.rec.stats);
  auto S = [&](int32_t k) -> double& { return st[k - 1]; };
  const double W = LRMOD.startstat;
  const int32_t k = f.P - f.rec.nredund;
  S(kStLL) = f.ll;
  S(kStLLDf) = W - k;
  S(kStLLSig) = S(kStLLDf) > 0 ? upperTail(-2 * f.ll, S(kStLLDf)) : miss;
  S(kStModelChi) = 2 * (f.ll - LRMOD.refloglik);
  S(kStModelDf) = std::abs(k - LRMOD.refnparm);
  S(kStModelSig) = S(kStModelDf) > 0 ? upperTail(std::fabs(S(kStModelChi)), S(kStModelDf)) : miss;
  S(kStImprovChi) = 2 * (f.ll - S(kStParentLL));
  S(kStImprovDf) = std::abs(k - f.rec.parentparms);
  S(kStImprovSig) =
      S(kStImprovDf) > 0 ? upperTail(std::fabs(S(kStImprovChi)), S(kStImprovDf)) : miss;
  S(kStGoodnessDf) = W - k;
  S(kStGoodnessSig) = S(kStGoodnessDf) > 0 ? upperTail(S(kStGoodness), S(kStGoodnessDf)) : miss;
  S(kStResidDf) = f.Q - f.rec.ncandredund;
  S(kStResidSig) = S(kStResidDf) > 0 && S(kStResidChi) != miss
                       ? upperTail(S(kStResidChi), S(kStResidDf))
                       : miss;
}

// The record's result arrays; false when one falls short (what was taken stays with it).
bool takeResults(Fit& f) {
  LrModelRecord& r = f.rec;
  host::WorkArea& wa = f.wa;
  bool ok = est::TakeDoubles(wa, 5 * f.P, r.parmstats, r.parmstatsize) &&
            est::TakeDoubles(wa, 3 * f.nt, r.termwald, r.termwaldsize) &&
            est::TakeDoubles(wa, 3 * f.Q, r.candparms, r.candparmsize) &&
            est::TakeDoubles(wa, 3 * f.nc, r.candterms, r.candtermsize) &&
            est::TakeDoubles(wa, f.P * f.P, r.covar, r.covarsize);
  if (ok && LROPT.corr) ok = est::TakeDoubles(wa, f.P * f.P, r.correl, r.correlsize);
  if (ok && LROPT.iter > 0) {
    r.histrows = LROPT.iterate / LROPT.iter + 1;
    ok = est::TakeDoubles(wa, (f.P + 2) * r.histrows, r.history, r.historysize);
  }
  ok = ok && est::TakeDoubles(wa, 4, r.classsel, r.classselsize) &&
       est::TakeDoubles(wa, 4, r.classunsel, r.classunselsize);
  return ok;
}

}  // namespace

void LrFitModel(host::WorkArea& wa, int32_t model, int32_t& status) {
  status = kLrModelNotInUse;
  LrModelRecord* rec = LrModelInUse(wa, model);
  if (!rec) return;
  status = kLrOk;
  if (rec->state != kStateBuilt) return;
  if (rec->nparms - rec->nredund >= LRSPL.estcases) {
    rec->state = kStateFitFailed;
    status = kLrTooFewCases;
    return;
  }
  Fit f(wa, model, *rec);
  if (!takeResults(f)) {
    status = kLrExhausted;
    return;
  }
  // A model without parameters has no covariance block: give the fit somewhere to write.
  std::vector<double> nocovar(1);
  f.covar = rec->covar > 0 ? Doubles(wa, rec->covar) : nocovar.data();
  rec->state = kStateFitFailed;
  status = newtonRaphson(f);
  rec->reason = f.reason;
  rec->iterations = f.iterations;
  if (status > 0) return;
  Doubles(wa, rec->stats)[kStLL - 1] = f.ll;
  const int32_t s = fitStatistics(f);
  if (s == 3) {
    status = kLrScratchFailed;
  } else if (s > 0 && s != 4) {
    status = kLrFitPassFailed;
  }
  fillStatistics(f);
  if (status <= 0) rec->state = kStateFitted;
}

}  // namespace lgr
