// Order models, partial associations, saturated estimates and backward elimination.
#include "hiloglinear/fit/hl_analysis.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "host/errors.h"
#include "host/parallel.h"
#include "host/prob.h"
#include "hiloglinear/fit/hl_model.h"

namespace hiloglinear {

HlModelFit HlFitModel(const HlFitContext& c, std::span<const int32_t> classes, int32_t nclass,
                      std::span<const double> start) {
  HlModelFit m;
  m.fitted.assign(start.begin(), start.end());
  const int64_t margins = std::max<int64_t>(HlMarginalSizeSum(c.nfac, nclass, c.nlev, classes), 1);
  std::vector<int32_t> starts(std::max(nclass, 1));
  std::vector<double> marg(margins), work(start.size());
  m.ipf = HlFitIpf(c.nfac, c.nlev, nclass, classes, {c.observed, m.fitted, starts, marg, work},
                   c.criterion, c.iterate, c.wa);
  m.chi = HlChiSquares(c.observed, m.fitted);
  std::vector<int32_t> setx((1 << c.nfac) - 1);
  const HlDf d = HlDegreesOfFreedom(c.nfac, c.nlev, nclass, int64_t(start.size()), classes,
                                    setx, m.fitted);
  m.df = d.df;
  m.nzero = d.nzero;
  return m;
}

namespace {

// A model to fit: its classes and their number.
struct ModelClasses {
  std::vector<int32_t> classes;
  int32_t nclass = 0;
};

// Fits the models from start on the worker threads, each on its own, keeping their figures
// but not their fitted tables (a pass may hold hundreds of models of a large table). Once an
// interrupt is pending the models not yet begun are passed over, and it is reported when the
// batch ends.
std::vector<HlModelFit> fitModels(const HlFitContext& c, const std::vector<ModelClasses>& models,
                                  std::span<const double> start) {
  std::vector<HlModelFit> fits(models.size());
  HlFitContext quiet = c;
  quiet.wa = nullptr;  // the workers call no host service
  host::parallelChunks(int64_t(models.size()), [&](int64_t i) {
    if (c.wa && host::interruptRequested()) return;
    HlModelFit& f = fits[size_t(i)];
    f = HlFitModel(quiet, models[size_t(i)].classes, models[size_t(i)].nclass, start);
    std::vector<double>().swap(f.fitted);
  });
  if (c.wa) host::ATNJMP(*c.wa);
  return fits;
}

}  // namespace

std::vector<int32_t> HlOrderClasses(int32_t nfac, int32_t r, int32_t& nclass) {
  std::vector<int32_t> list(nfac), out(size_t(nfac) * HlBinomial(nfac, nfac / 2) + nfac, 0);
  for (int32_t f = 0; f < nfac; ++f) list[f] = f + 1;
  nclass = 0;
  if (r == nfac) {
    std::copy(list.begin(), list.end(), out.begin());
    nclass = 1;
  } else if (r >= 1) {
    nclass = HlEnumerateEffects(nfac, 0, {}, out, list, nfac - r - 1);
  }
  return out;
}

std::vector<HlModelFit> HlOrderFits(const HlFitContext& c) {
  const std::vector<double> ones(c.observed.size(), 1.0);
  std::vector<ModelClasses> models(size_t(c.nfac));
  for (int32_t j = 1; j <= c.nfac; ++j) {
    ModelClasses& m = models[size_t(j - 1)];
    m.classes = HlOrderClasses(c.nfac, c.nfac - j, m.nclass);
  }
  return fitModels(c, models, ones);
}

std::vector<HlPartial> HlPartialAssociations(const HlFitContext& c,
                                             const std::vector<HlModelFit>& orders, double eps) {
  std::vector<HlPartial> out;
  std::vector<ModelClasses> models;
  std::vector<int32_t> orderOf;  // k of each partial
  const std::vector<double> ones(c.observed.size(), 1.0);
  for (int32_t k = 1; k <= c.nfac; ++k) {
    int32_t n = 0;
    const auto all = HlOrderClasses(c.nfac, c.nfac - k, n);
    if (n == 0 || c.nfac - k < 1) break;
    for (int32_t e = 1; e <= n; ++e) {
      ModelClasses rest{all, n - 1};
      HlPartial p;
      p.effect.assign(c.nfac, 0);
      HlRemoveClass(e, c.nfac, n, p.effect, rest.classes);
      out.push_back(p);
      models.push_back(std::move(rest));
      orderOf.push_back(k);
    }
  }
  const std::vector<HlModelFit> fits = fitModels(c, models, ones);
  for (size_t i = 0; i < out.size(); ++i) {
    HlPartial& p = out[i];
    const HlModelFit& f = fits[i];
    p.chisq = f.chi.lr - orders[size_t(orderOf[i] - 1)].chi.lr;
    if (p.chisq < eps) p.chisq = 0.0;
    p.df = 1;
    for (int32_t j = 0; j < c.nfac && p.effect[j]; ++j) p.df *= c.nlev[p.effect[j] - 1] - 1;
    p.p = host::SIGCHI(p.chisq, p.df);
    p.cycles = f.ipf.cycles;
  }
  return out;
}

namespace {

// Along axis `axis` of a table with last axis fastest, replaces each line M(1..k) over that
// axis by a M(j) + b (M(1) + ... + M(k)) for j = 1..k-1.
std::vector<double> contrastAxis(const std::vector<double>& m, std::vector<int64_t>& dims,
                                 size_t axis, double a, double b) {
  int64_t outer = 1, inner = 1;
  for (size_t g = 0; g < axis; ++g) outer *= dims[g];
  for (size_t g = axis + 1; g < dims.size(); ++g) inner *= dims[g];
  const int64_t k = dims[axis];
  std::vector<double> out(size_t(outer * (k - 1) * inner));
  for (int64_t o = 0; o < outer; ++o)
    for (int64_t i = 0; i < inner; ++i) {
      double total = 0.0;
      for (int64_t l = 0; l < k; ++l) total += m[size_t((o * k + l) * inner + i)];
      for (int64_t j = 0; j < k - 1; ++j)
        out[size_t((o * (k - 1) + j) * inner + i)] = a * m[size_t((o * k + j) * inner + i)] + b * total;
    }
  dims[axis] = k - 1;
  return out;
}

}  // namespace

// A deviation-coded parameter's weight of a cell is the product over the effect's factors of
// (k - 1 at the parameter's level, -1 elsewhere), so its sums over the cells are those over
// the effect's marginal table, taken one factor at a time: linear in the number of cells.
std::vector<HlEstimate> HlEffectEstimates(std::span<const int32_t> nlev, int32_t nfac,
                                          std::span<const int32_t> effect,
                                          std::span<const double> observed, float delta) {
  const int32_t order = HlClassOrder(effect, nfac);
  std::vector<int64_t> dims(order);
  int64_t nparam = 1, msize = 1;
  for (int32_t i = 0; i < order; ++i) {
    dims[i] = nlev[effect[i] - 1];
    nparam *= dims[i] - 1;
    msize *= dims[i];
  }
  std::vector<int64_t> stride(order);
  for (int32_t i = order - 1, st = 1; i >= 0; st *= static_cast<int32_t>(dims[i]), --i) stride[i] = st;
  const double ncells = double(observed.size());
  // Marginal sums of log x and 1/x over the effect's factors.
  std::vector<double> sumLog(size_t(msize), 0.0), sumInv(size_t(msize), 0.0);
  // The cells in order, the last factor fastest; each factor's step in the marginal table.
  std::vector<int64_t> step(nfac, 0);
  for (int32_t f = 0; f < order; ++f) step[effect[f] - 1] = stride[f];
  std::vector<int32_t> lv(nfac, 0);
  int64_t at = 0;
  for (size_t i = 0; i < observed.size(); ++i) {
    const double x = std::max(observed[i], double(delta));
    sumLog[size_t(at)] += std::log(x);
    sumInv[size_t(at)] += 1.0 / x;
    for (int32_t f = nfac - 1; f >= 0; --f) {
      at += step[f];
      if (++lv[f] < nlev[f]) break;
      at -= step[f] * nlev[f];
      lv[f] = 0;
    }
  }
  std::vector<int64_t> dimsInv = dims;
  for (int32_t f = 0; f < order; ++f) {
    const double km1 = double(dims[f] - 1);
    sumLog = contrastAxis(sumLog, dims, size_t(f), km1 + 1.0, -1.0);
    sumInv = contrastAxis(sumInv, dimsInv, size_t(f), km1 * km1 - 1.0, 1.0);
  }
  std::vector<HlEstimate> out(nparam);
  for (int64_t p = 1; p <= nparam; ++p) {
    const double sc = sumLog[size_t(p - 1)], sv = sumInv[size_t(p - 1)];
    HlEstimate& e = out[p - 1];
    e.coef = sc / ncells;
    const double var = sv / ncells / ncells;
    if (var > 0) {
      const double z95 = static_cast<double>(1.96f);
      e.defined = true;
      e.se = std::sqrt(var);
      e.z = e.coef / e.se;
      e.lower = e.coef - z95 * e.se;
      e.upper = e.coef + z95 * e.se;
    }
  }
  return out;
}

HlElimination HlBackwardEliminate(const HlFitContext& c, std::vector<int32_t> classes,
                                  int32_t nclass, HlChiPair chi, int32_t df, float pval,
                                  int32_t maxsteps, std::span<const double> start) {
  HlElimination r;
  const int32_t nfac = c.nfac;
  const size_t rowsTotal = classes.size();
  for (int32_t s = 1; s <= maxsteps; ++s) {
    float crit = pval - 1.0e-4f;
    HlStep step;
    step.best = classes;
    step.nbest = nclass;
    step.chi = chi;
    step.df = df;
    // Every candidate of the pass is fitted at once; the pass weighs them in order and may
    // stop before the last, whose fits are then not used.
    std::vector<ModelClasses> models;
    std::vector<HlCandidate> offered;
    for (int32_t k = 1; k <= nclass; ++k) {
      ModelClasses cand{classes, 0};
      std::vector<int32_t> faces(rowsTotal + nfac, 0);
      HlCandidate cd;
      cd.effect.assign(nfac, 0);
      HlRemoveClass(k, nfac, nclass, cd.effect, cand.classes);
      int32_t nf = HlEnumerateEffects(nfac, nclass - 1, cand.classes, faces, cd.effect, 0);
      cand.nclass = nclass - 1 + nf;
      if (size_t(cand.nclass) * nfac > cand.classes.size())
        cand.classes.resize(size_t(cand.nclass) * nfac, 0);
      HlAppendClasses(cand.classes, faces, nfac, nclass, cand.nclass);
      models.push_back(std::move(cand));
      offered.push_back(std::move(cd));
    }
    const std::vector<HlModelFit> fits = fitModels(c, models, start);
    for (size_t k = 0; k < models.size(); ++k) {
      const HlModelFit& f = fits[k];
      const int32_t ncand = models[k].nclass;
      HlCandidate& cd = offered[k];
      r.refit = true;
      cd.cycles = f.ipf.cycles;
      cd.ddf = f.df - df;
      cd.dlr = std::max(f.chi.lr - chi.lr, 0.0);
      cd.dpearson = std::max(f.chi.pearson - chi.pearson, 0.0);
      cd.plr = host::SIGCHI(f.chi.lr, f.df);
      cd.ppearson = host::SIGCHI(f.chi.pearson, f.df);
      cd.pdlr = host::SIGCHI(cd.dlr, cd.ddf);
      cd.pdpearson = host::SIGCHI(cd.dpearson, cd.ddf);
      if (cd.pdlr > crit) {
        step.best = models[k].classes;
        step.best.resize(rowsTotal, 0);
        step.nbest = ncand;
        step.chi = f.chi;
        step.df = f.df;
        crit = cd.pdlr;
      }
      step.candidates.push_back(cd);
      if (crit >= 1.0f) break;
    }
    const bool adopt = !(pval > crit) && !step.candidates.empty();
    r.steps.push_back(step);
    if (!adopt) break;
    classes = step.best;
    nclass = step.nbest;
    chi = step.chi;
    df = step.df;
  }
  r.classes = classes;
  r.nclass = nclass;
  r.chi = chi;
  r.df = df;
  return r;
}

}  // namespace hiloglinear
