// The statistics of the saturated-model tests, the partial associations, the saturated
// model's parameter estimates and backward elimination, apart from their printing.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "hiloglinear/fit/hl_ipf.h"

namespace host {
class WorkArea;
}

namespace hiloglinear {

// Everything a fit needs besides the classes.
struct HlFitContext {
  int32_t nfac = 0;
  std::span<const int32_t> nlev;
  std::span<const double> observed;
  float criterion = 0.25f;
  int32_t iterate = 20;
  host::WorkArea* wa = nullptr;
};

// One fitted model: its statistics and its fitted table (left empty by the analyses below,
// which fit many models and read only their statistics).
struct HlModelFit {
  HlChiPair chi;
  int32_t df = 0;
  int32_t nzero = 0;  // cells fitted as exactly 0
  HlIpfResult ipf;
  std::vector<double> fitted;
};

// Fits the classes from the starting table start (its size gives the cells).
HlModelFit HlFitModel(const HlFitContext& c, std::span<const int32_t> classes, int32_t nclass,
                      std::span<const double> start);

// The model of all effects of order r of the nfac factors, as a class list.
std::vector<int32_t> HlOrderClasses(int32_t nfac, int32_t r, int32_t& nclass);

// Models j = 1..nfac of all effects of order nfac - j, fitted from a table of ones.
std::vector<HlModelFit> HlOrderFits(const HlFitContext& c);

// One effect of the partial-association table.
struct HlPartial {
  std::vector<int32_t> effect;  // nfac entries
  int32_t df = 0;
  double chisq = 0.0;
  float p = 0.0f;
  int32_t cycles = 0;
};
// Effects of order nfac - 1 first, main effects last; orders[j - 1] are the order fits.
std::vector<HlPartial> HlPartialAssociations(const HlFitContext& c,
                                             const std::vector<HlModelFit>& orders, double eps);

// The saturated model's estimates of one effect with deviation coding, from cells that
// already hold DELTA: per parameter (last factor fastest) coefficient, standard error, Z and
// the 95% bounds; missing where the variance is not positive.
struct HlEstimate {
  double coef = 0, se = 0, z = 0, lower = 0, upper = 0;
  bool defined = false;
};
std::vector<HlEstimate> HlEffectEstimates(std::span<const int32_t> nlev, int32_t nfac,
                                          std::span<const int32_t> effect,
                                          std::span<const double> observed, float delta);

// Backward elimination: every candidate examined and the outcome of every pass.
struct HlCandidate {
  std::vector<int32_t> effect;  // the class offered for deletion
  int32_t ddf = 0;
  double dlr = 0.0, dpearson = 0.0;
  float pdlr = 0, pdpearson = 0, plr = 0, ppearson = 0;
  int32_t cycles = 0;
};
struct HlStep {
  std::vector<HlCandidate> candidates;
  std::vector<int32_t> best;  // best model of the pass
  int32_t nbest = 0;
  HlChiPair chi;
  int32_t df = 0;
};
struct HlElimination {
  std::vector<HlStep> steps;  // passes 1, 2, ...
  std::vector<int32_t> classes;  // final model
  int32_t nclass = 0;
  HlChiPair chi;
  int32_t df = 0;
  bool refit = false;
};
// From the model classes (nclass of them, with its statistics); candidates are fitted from
// start (ones for the saturated model, else the cell weights).
HlElimination HlBackwardEliminate(const HlFitContext& c, std::vector<int32_t> classes,
                                  int32_t nclass, HlChiPair chi, int32_t df, float pval,
                                  int32_t maxsteps, std::span<const double> start);

}  // namespace hiloglinear
