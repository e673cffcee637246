// The risk-set sums of a sorted case store over chunks of cases. The cases of each stratum
// are split into fixed chunks that end where an event time closes, so no tie is cut. A case's
// risk set is every case before it in the store, so a chunk's sums are the sums of the chunks
// before it (its offset) plus its own running sums, and everything a chunk adds to the score
// and information is linear in the offset once the total weight S0 of each risk set is known:
//   sweep 1  each chunk's largest predictor and its S0 total (the linear predictor alone);
//   serial   the S0 offset and reference of every chunk, in chunk order;
//   sweep 2  each chunk's contributions from its own sums, plus the coefficients of its offset;
//   serial   the S1 and S2 offsets, and every chunk's part added in chunk order.
// The chunks depend on the data alone, so the result does not depend on how they are run. With
// one chunk per stratum this is the serial pass: sweep 1 has nothing to do.
#pragma once

#include <algorithm>
#include <cmath>
#include <span>
#include <vector>

#include "coxreg/fit/risk_set_kernels.h"
#include "coxreg/fit/risk_sets.h"

namespace cox::chunked {

inline constexpr double kLowest = kLowestPredictor;

struct Chunk {
  int32_t first, last;  // cases, 1-based
  bool opens, closes;   // the first or last chunk of its stratum
};

inline std::vector<Chunk> splitCases(const int32_t* cstat, int32_t nstrat, const int32_t* strlast,
                              int32_t chunkCases) {
  std::vector<Chunk> chunks;
  int32_t k = 1;
  for (int32_t s = 0; s < nstrat; ++s) {
    const int32_t last = strlast[s];
    bool opens = true;
    while (k <= last) {
      int32_t end = int32_t(std::min<int64_t>(last, int64_t(k) + chunkCases - 1));
      while (end < last && cstat[end - 1] != 2) ++end;
      chunks.push_back({k, end, opens, end == last});
      opens = false;
      k = end + 1;
    }
  }
  return chunks;
}

// What pass 1 finds in a chunk: its largest predictor, and its S0 relative to exp(ref).
struct ChunkWeight {
  double top = kLowest;
  double ref = kLowest;
  double s0 = 0.0;
};

// The offset a chunk starts from: S0 relative to exp(ref), ref the largest predictor before.
struct ChunkOffset {
  double ref = kLowest;
  double s0 = 0.0;
};

// The scalars pass 2 leaves for a chunk. With u_g = exp(offset ref - ref at event time g) and
// S0_g the whole risk set's weight: a1 = sum d u / S0, a2 = sum d u^2 / S0^2.
struct ChunkScalars {
  double loglik = 0.0;
  double a1 = 0.0, a2 = 0.0;
  double s0 = 0.0, ref = kLowest;  // the chunk's own sums at its end
  bool mono = true;
};

// Per chunk: score, momdiag, B = sum d u S1own / S0^2, S1own at the end (m each), then the
// information and S2own at the end (tri each).
struct ChunkVectors {
  int32_t m;
  int64_t tri;
  std::vector<double> cells;
  ChunkVectors(int32_t m, int64_t tri, size_t nchunks, bool full)
      : m(m), tri(tri), cells(full ? nchunks * size_t(4 * m + 2 * tri) : 0) {}
  double* of(int64_t c) { return cells.data() + c * (4 * m + 2 * tri); }
  struct View {
    double *score, *momdiag, *b, *s1, *info, *s2;
  };
  // A chunk's vectors laid out from p.
  static View at(double* p, int32_t m, int64_t tri) {
    return {p, p + m, p + 2 * m, p + 3 * m, p + 4 * m, p + 4 * m + tri};
  }
  View view(int64_t c) { return at(of(c), m, tri); }
};

// The sweeps keep a chunk's sums in locals and store them once at its end: the chunks' results
// lie side by side, and sums stored there case by case would share cache lines with the chunks
// the other threads are summing.
template <class Cases>
void chunkWeight(const Cases& cases, const ModelColumns& model, const Chunk& chunk,
                 ChunkWeight& result) {
  ChunkWeight w = result;
  CaseBlock block(model.mcols);
  for (int32_t k = chunk.first; k <= chunk.last; ++k) {
    if (!block.holds(k))
      block.read(cases, model, k, std::min(chunk.last, k + CaseBlock::kCases - 1));
    const double eta = block.eta(k);
    w.top = std::max(w.top, eta);
    if (eta > w.ref + kRescaleJump) {
      if (w.ref != kLowest) w.s0 *= std::exp(w.ref - eta);
      w.ref = eta;
    }
    w.s0 += block.weight(k) * std::exp(eta - w.ref);
  }
  result = w;
}

// Pass 2 over one chunk: the loop of the serial pass, with each risk set's S0 taken as the
// offset's (scaled by u) plus the chunk's own.
template <bool Full, class Cases>
void chunkSums(const Cases& cases, const ModelColumns& model, const Chunk& chunk,
               const ChunkOffset& offset, ChunkScalars& result, ChunkVectors::View vectors,
               std::vector<double>& e) {
  const int32_t m = model.mcols;
  const int64_t tri = int64_t(m) * (m + 1) / 2;
  ChunkScalars out = result;
  std::vector<double> own;  // the chunk's vectors (Full)
  ChunkVectors::View v{};
  if constexpr (Full) {
    own.assign(vectors.score, vectors.score + 4 * m + 2 * tri);
    v = ChunkVectors::at(own.data(), m, tri);
  }
  CaseBlock block(m);
  const AddCaseFunction addOne = addCaseFor(m);
  double* s1 = v.s1;
  double* s2 = v.s2;
  double s0 = 0.0, ref = offset.ref, u = chunk.opens ? 0.0 : 1.0;
  double m1 = offset.ref, m2 = kLowest;
  int32_t k = chunk.first;
  while (k <= chunk.last) {
    double d = 0.0, dsum = 0.0;
    if constexpr (Full) std::fill(e.begin(), e.end(), 0.0);
    for (;;) {
      if (!block.holds(k))
        block.read(cases, model, k, std::min(chunk.last, k + CaseBlock::kCases - 1));
      const double* xg = block.x(k);
      const double eta = block.eta(k);
      const double weight = block.weight(k);
      const int32_t status = block.status(k);
      if (eta > ref + kRescaleJump) {
        if (ref != kLowest) {
          const double f = std::exp(ref - eta);
          s0 *= f;
          u *= f;
          if constexpr (Full) {
            for (int32_t j = 0; j < m; ++j) s1[j] *= f;
            for (int64_t j = 0; j < tri; ++j) s2[j] *= f;
          }
        }
        ref = eta;
      }
      const double r = weight * std::exp(eta - ref);
      s0 += r;
      if constexpr (Full) addOne(m, r, xg, s1, s2);
      if (status == 0) {
        m1 = std::max(m1, eta);
      } else {
        if (eta < m1) out.mono = false;
        m2 = std::max(m2, eta);
        if (status == 2) m1 = std::max(m1, m2);
        d += weight;
        dsum += weight * eta;
        if constexpr (Full)
          for (int32_t j = 0; j < m; ++j) e[j] += weight * xg[j];
      }
      ++k;
      if (status == 2 || k > chunk.last) break;
    }
    const double whole = offset.s0 * u + s0;
    if (d <= 0.0 || whole <= 0.0) continue;
    out.loglik += dsum - d * (std::log(whole) + ref);
    if constexpr (Full) {
      const double du = d * u / whole;
      out.a1 += du;
      out.a2 += du * u / whole;
      const double* p = s2;
      double* info = v.info;
      for (int32_t j = 0; j < m; ++j) {
        const double aj = s1[j] / whole;
        v.score[j] += e[j] - d * aj;
        v.b[j] += du * aj;
        for (int32_t l = 0; l < j; ++l) *info++ += d * (*p++ / whole - aj * (s1[l] / whole));
        const double sjj = *p++;
        *info++ += d * (sjj / whole - aj * aj);
        v.momdiag[j] += d * sjj / whole;
      }
    }
  }
  out.s0 = s0;
  out.ref = ref;
  result = out;
  if constexpr (Full) std::copy(own.begin(), own.end(), vectors.score);
}

// What one model's pass keeps between the sweeps.
struct ModelPass {
  std::vector<ChunkWeight> weights;
  std::vector<ChunkOffset> offsets;
  std::vector<ChunkScalars> scalars;
  ChunkVectors vectors;
  ModelPass(const PassModel& p, size_t nchunks)
      : weights(nchunks),
        offsets(nchunks),
        scalars(nchunks),
        vectors(p.model.mcols, int64_t(p.model.mcols) * (p.model.mcols + 1) / 2, nchunks,
                p.out != nullptr) {}
};

// The S0 offset of every chunk from the chunks before it (the last chunk of a stratum passes
// on nothing).
inline void carryWeights(const std::vector<Chunk>& chunks, ModelPass& pass) {
  for (size_t c = 0; c + 1 < chunks.size(); ++c) {
    if (chunks[c].closes) continue;
    const ChunkOffset& in = pass.offsets[c];
    const ChunkWeight& w = pass.weights[c];
    ChunkOffset& next = pass.offsets[c + 1];
    next.ref = std::max(in.ref, w.top);
    next.s0 = in.s0 * std::exp(in.ref - next.ref) + w.s0 * std::exp(w.ref - next.ref);
  }
}

// Every chunk's part in chunk order; S1 and S2 offsets carried as S0's were.
template <bool Full>
void combineChunks(const std::vector<Chunk>& chunks, ModelPass& pass, const PassModel& p) {
  const int32_t m = p.model.mcols;
  const int64_t tri = int64_t(m) * (m + 1) / 2;
  const RiskSetOutputs* out = p.out;
  double loglik = 0.0;
  bool mono = true;
  std::vector<double> o1(Full ? size_t(m) : 0), o2(Full ? size_t(tri) : 0);
  if constexpr (Full) {
    std::fill_n(out->score, m, 0.0);
    std::fill_n(out->infotri, tri, 0.0);
    std::fill_n(out->momdiag, m, 0.0);
  }
  const int64_t n = int64_t(chunks.size());
  for (int64_t c = 0; c < n; ++c) {
    const ChunkScalars& s = pass.scalars[c];
    loglik += s.loglik;
    mono = mono && s.mono;
    if constexpr (Full) {
      const ChunkVectors::View v = pass.vectors.view(c);
      const bool offset = !chunks[c].opens;
      double* info = out->infotri;
      const double* p2 = o2.data();
      for (int32_t j = 0; j < m; ++j) {
        const double oj = offset ? o1[j] : 0.0;
        out->score[j] += offset ? v.score[j] - s.a1 * oj : v.score[j];
        const double* vinfo = v.info + int64_t(j) * (j + 1) / 2;
        for (int32_t l = 0; l <= j; ++l, ++p2) {
          double add = vinfo[l];
          if (offset)
            add += s.a1 * *p2 - (s.a2 * oj * o1[l] + oj * v.b[l] + v.b[j] * o1[l]);
          *info++ += add;
        }
        const double ojj = offset ? o2[size_t(j + 1) * (j + 2) / 2 - 1] : 0.0;
        out->momdiag[j] += offset ? v.momdiag[j] + s.a1 * ojj : v.momdiag[j];
      }
      if (!chunks[c].closes) {
        const double ref = pass.offsets[c + 1].ref;
        const double kept = offset ? std::exp(pass.offsets[c].ref - ref) : 0.0;
        const double own = std::exp(s.ref - ref);
        for (int32_t j = 0; j < m; ++j) o1[j] = o1[j] * kept + v.s1[j] * own;
        for (int64_t j = 0; j < tri; ++j) o2[j] = o2[j] * kept + v.s2[j] * own;
      }
    }
  }
  *p.loglik = loglik;
  if constexpr (Full) {
    *out->loglik = loglik;
    *out->monoflag = mono;
  }
}

// Runner: run(nchunks, work) calls work(c) for every chunk, checkpoint() runs between the
// sweeps on the caller's thread. cstat may be null when every stratum is one chunk.
// Several models are evaluated in one pass: each chunk is read from memory once and every
// model's sweep runs over it while it is in the cache. Each model's arithmetic is its own
// pass's, in the same order, so its result does not depend on the models beside it.
template <class Cases, class Runner>
void chunkedPasses(const Runner& runner, const Cases& cases, const int32_t* cstat,
                   int32_t nstrat, const int32_t* strlast, std::span<const PassModel> models,
                   int32_t chunkCases) {
  const std::vector<Chunk> chunks = splitCases(cstat, nstrat, strlast, chunkCases);
  const int64_t n = int64_t(chunks.size());
  std::vector<ModelPass> passes;
  passes.reserve(models.size());
  for (const PassModel& p : models) passes.emplace_back(p, chunks.size());

  runner.run(n, [&](int64_t c) {
    if (chunks[c].closes) return;
    for (size_t r = 0; r < models.size(); ++r)
      chunkWeight(cases, models[r].model, chunks[c], passes[r].weights[c]);
  });
  runner.checkpoint();
  for (ModelPass& pass : passes) carryWeights(chunks, pass);

  runner.run(n, [&](int64_t c) {
    std::vector<double> e;
    for (size_t r = 0; r < models.size(); ++r) {
      const PassModel& p = models[r];
      ModelPass& pass = passes[r];
      if (p.out) {
        e.assign(size_t(p.model.mcols), 0.0);
        chunkSums<true>(cases, p.model, chunks[c], pass.offsets[c], pass.scalars[c],
                        pass.vectors.view(c), e);
      } else {
        chunkSums<false>(cases, p.model, chunks[c], pass.offsets[c], pass.scalars[c],
                         ChunkVectors::View{}, e);
      }
    }
  });
  runner.checkpoint();

  for (size_t r = 0; r < models.size(); ++r) {
    if (models[r].out)
      combineChunks<true>(chunks, passes[r], models[r]);
    else
      combineChunks<false>(chunks, passes[r], models[r]);
  }
}

}  // namespace cox::chunked
