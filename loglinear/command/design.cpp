// The DESIGN subcommand: the default design with every effect the factors allow, or an
// effect list, turned into the design's effect and factor-mask tables.
#include <algorithm>
#include <array>
#include <cmath>

#include "host/blocks.h"
#include "host/errors.h"
#include "host/tokens.h"
#include "loglinear/command/ll_block.h"
#include "loglinear/command/ll_command.h"

namespace loglinear {

namespace {

// k is 1-based: entry 1 lies at base itself.
int32_t& i32(host::WorkArea& wa, int32_t base, int32_t k) { return wa.i32(host::Idx4{base + k - 1}); }

// Entry j (1-based) of factor-mask row r.
int32_t& maskEntry(host::WorkArea& wa, int32_t r, int32_t j) {
  const LlBlock& b = llBlock();
  // A row has nterm + 1 entries, the last for the covariate code. With nterm 3, entry 1 of row 2
  // is entry 5 of the block. Changing nterm therefore moves the rows, so it must be set before any
  // are written.
  return i32(wa, b.ixfmask, (r - 1) * (b.nterm + 1) + j);
}

// Rows of the factor-mask block: it was taken for (nfac + 1) x ncell entries.
int32_t maskRows() {
  const LlBlock& b = llBlock();
  // With 3 factors, 12 cells and nterm 3 this gives 4 * 12 / 4 = 12 rows.
  return (b.nfac + 1) * b.ncell / (b.nterm + 1);
}

// Columns that factor f contributes under selection v: v = 1 is the whole factor, v = n + 1 its
// n-th selection. A 0 makes the parser refuse the selection.
int32_t selectionColumns(host::WorkArea& wa, int32_t f, int32_t v) {
  const LlBlock& b = llBlock();
  return i32(wa, b.lvl2, (v - 1) * kLlMaxFactors + f);
}

bool joining() {
  const int32_t c = host::CMNSYM.tokcode;
  return host::CMNSYM.tokclass == host::kTokWord &&
         (c == host::kCodeBY || c == host::kCodeStar || c == 32);
}

bool partSeparator() {
  return host::CMNSYM.tokclass == host::kTokWord && host::CMNSYM.tokcode == host::kCodePlus;
}

}  // namespace

// Clears the effect tables and mask row 1, then fills in the saturated design unless b.effects is
// set; in that case the cleared tables are left for an effect list.
void LlDefaultDesign(host::WorkArea& wa) {
  LlBlock& b = llBlock();
  b.nterm = b.nfac;
  i32(wa, b.ixefa, 1) = 0;
  i32(wa, b.ixefc, 1) = 1;
  for (int32_t e = 1; e <= b.maxeff; ++e) i32(wa, b.ixefd, e) = 0;
  b.deffn = 1;
  for (int32_t j = 1; j <= b.nterm + 1; ++j) maskEntry(wa, 1, j) = 0;
  if (b.effects) return;
  i32(wa, b.ixefd, 1) = 1;
  if (b.ncell2 != 1) {
    LlSaturatedEffects(wa);
    // Counts the factor subsets that hold at least one of the first nfacx factors. With 3 factors,
    // one of them a by factor, 8 - 2 = 6.
    b.neff = (1 << b.nfac) - (1 << b.nfacby);
  } else {
    b.neff = b.ncol = b.nposs = b.nterm = 1;
  }
}

void LlSaturatedEffects(host::WorkArea& wa) {
  LlBlock& b = llBlock();
  b.nterm = b.nfac;
  b.nposs = b.ncol = 0;
  int32_t e = 0;
  for (int32_t k = 1; k <= b.nfac; ++k) {
    // Every k-subset of the factors in lexicographic order, as an index vector.
    std::array<int32_t, kLlMaxFactors> pick{};
    for (int32_t i = 0; i < k; ++i) pick[static_cast<size_t>(i)] = i + 1;
    for (;;) {
      // The indexes ascend, so the first one alone tells whether the subset has a factor among the
      // first nfacx. The other tests keep the writes inside the effect and mask tables.
      if (pick[0] <= b.nfacx && e < b.maxeff && b.nposs < maskRows()) {
        ++e;
        int32_t cols = 1, mask = 0;
        for (int32_t i = 0; i < k; ++i) {
          const int32_t f = pick[static_cast<size_t>(i)];
          // Factors of 3 and 4 levels give 2 * 3 = 6 columns. Factors 1 and 3 set bits 0 and 2, a
          // mask of 5.
          cols *= b.nlev[static_cast<size_t>(f - 1)] - 1;
          mask |= 1 << (f - 1);
        }
        b.ncol += cols;
        i32(wa, b.ixefd, e) = cols;
        i32(wa, b.ixefc, e) = e == 1 ? 1 : i32(wa, b.ixefc, e - 1) + i32(wa, b.ixefd, e - 1);
        i32(wa, b.ixefa, e) = mask;
        ++b.nposs;
        for (int32_t f = 1; f <= b.nterm; ++f) maskEntry(wa, b.nposs, f) = (mask >> (f - 1)) & 1;
        maskEntry(wa, b.nposs, b.nterm + 1) = 0;
      }
      // Finds the rightmost index that can still grow. With 4 factors and pairs, {1, 4} has its
      // last index at the limit, so the first moves to 2 and the next is reset to 3: {2, 3}. When
      // none can grow, this size is finished.
      int32_t i = k - 1;
      while (i >= 0 && pick[static_cast<size_t>(i)] == b.nfac - (k - 1 - i)) --i;
      if (i < 0) break;
      ++pick[static_cast<size_t>(i)];
      for (int32_t j = i + 1; j < k; ++j) pick[static_cast<size_t>(j)] = pick[static_cast<size_t>(j - 1)] + 1;
    }
  }
}

// Runs in two modes. Without b.reread it only checks the syntax and sizes the design; with it, the
// effect and mask tables are written too. A design that outgrows the tables sets skip, while a
// syntax error sets abort.
void LlParseDesignEffects(host::WorkArea& wa, bool& skip) {
  LlBlock& b = llBlock();
  skip = false;
  if (host::CMNSYM.tokcode == host::kCodeEQ) LlNext(wa);
  b.ncol = 0;
  // neff is the number of the effect being read, so it runs one ahead until the decrement at the
  // end; an empty list ends with 0.
  b.neff = 1;
  b.nposs = 0;
  if (b.reread) {
    b.nterm = b.nfac;
    i32(wa, b.ixefd, 1) = 0;
  }
  b.cvpos.fill(0);
  int32_t covcode = 0;  // the part's covariate code, copied into its mask row
  auto failWith = [&](int32_t n) {
    b.abort = true;
    host::ERROR(n, 3, 3);
    LlSkipSubcommand(wa);
  };
  while (!LlSubcommandEnded()) {
    const int32_t first = host::CMNSYM.tokpos;
    int64_t effectCols = 0;
    for (;;) {  // parts of the effect
      int64_t partCols = 1;
      for (;;) {  // elements of the part
        int32_t idx = 0;
        const auto text = host::tokenText();
        if (host::CMNSYM.tokclass == host::kTokWord &&
            host::QMTQI8(text, {wa.bytes(host::Idx4{b.ixvars}), 80}, b.nfac, idx)) {
          const auto f = static_cast<size_t>(idx - 1);
          int32_t v = 1;
          LlNext(wa);
          if (host::CMNSYM.tokclass == host::kTokWord && host::CMNSYM.tokcode == host::kCodeLParen) {
            LlNext(wa);
            const double x = host::CMNSYM.tokval;
            const bool num = host::CMNSYM.tokclass == host::kTokNumber;
            // The number is rounded to the nearest whole one: 2.6 selects 3, stored as v = 4.
            const double n = num ? std::trunc(x + 0.5) : 0;
            if (!num || !(n >= 1 && n <= b.nlev[f]) ||
                selectionColumns(wa, idx, static_cast<int32_t>(n) + 1) == 0)
              return failWith(12739);
            LlNext(wa);
            if (host::CMNSYM.tokcode != host::kCodeRParen) return failWith(12739);
            LlNext(wa);
            v = static_cast<int32_t>(n) + 1;
          }
          // cvpos holds the current part's selections and is cleared after it, so a factor may
          // recur in another part but not twice in one.
          if (b.cvpos[f] != 0) return failWith(12741);
          b.cvpos[f] = v;
          partCols *= selectionColumns(wa, idx, v);
        } else {
          if (b.ncov == 0 || host::CMNSYM.tokclass != host::kTokWord ||
              !host::QMTQI8(text, {wa.bytes(host::Idx4{b.ixcvaux}), static_cast<size_t>(8 * b.ncov)},
                            b.ncov, idx))
            return failWith(12738);
          if (covcode != 0) return failWith(12742);
          // A covariate leaves partCols alone: by itself it takes one column, and joined to a
          // factor of 2 columns it takes 2. The second covariate gets code 2003.
          covcode = 2001 + idx;
          LlNext(wa);
        }
        if (!joining()) break;
        LlNext(wa);
        if (LlSubcommandEnded()) return failWith(12740);
      }
      // Parts joined by plus add their columns to one effect, with a mask row for each: parts of 2
      // and 3 columns make an effect of 5.
      effectCols += partCols;
      if (b.reread) {
        // Room for rows and columns is checked at every part: one effect of many parts must
        // not run past the tables.
        if (b.nposs + 1 > maskRows() || b.ncol + effectCols > b.ncell2) {
          skip = true;
          LlSkipSubcommand(wa);
          b.neff = std::max(b.neff - 1, 0);
          return;
        }
        ++b.nposs;
        for (int32_t f = 1; f <= b.nterm; ++f)
          maskEntry(wa, b.nposs, f) = b.cvpos[static_cast<size_t>(f - 1)];
        maskEntry(wa, b.nposs, b.nterm + 1) = covcode;
      }
      b.cvpos.fill(0);
      covcode = 0;
      if (!partSeparator()) break;
      LlNext(wa);
    }
    // The sum is formed in 64 bits and capped, since the sizing pass has no table limit to stop it
    // before it overflows.
    b.ncol = static_cast<int32_t>(std::min<int64_t>(b.ncol + effectCols, kLlMaxSize));
    if (!b.reread) {
      b.maxest = std::max<int32_t>(b.maxest, static_cast<int32_t>(std::min<int64_t>(effectCols, kLlMaxSize)));
    } else {
      if (b.neff > b.maxeff) {
        skip = true;
        LlSkipSubcommand(wa);
        b.neff = std::max(b.neff - 1, 0);
        return;
      }
      // This adds to the entry, so it must start at 0: entry 1 is cleared at the top and the next
      // one below. The start column of effect 1 is not written here; LlDefaultDesign stores 1
      // there.
      i32(wa, b.ixefd, b.neff) += static_cast<int32_t>(effectCols);
      if (b.neff > 1)
        i32(wa, b.ixefc, b.neff) = i32(wa, b.ixefc, b.neff - 1) + i32(wa, b.ixefd, b.neff - 1);
      // Here ixefa holds the token position where the effect begins and ixefb its length, whereas
      // LlSaturatedEffects stores a factor bit mask in ixefa.
      i32(wa, b.ixefa, b.neff) = first;
      i32(wa, b.ixefb, b.neff) = host::CMNSYM.tokpos - first;
      if (b.neff < b.maxeff) i32(wa, b.ixefd, b.neff + 1) = 0;
    }
    ++b.neff;
  }
  --b.neff;
}

}  // namespace loglinear
