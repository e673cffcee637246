// The HILOGLINEAR procedure's one data block: parsed options, the factor table and the sizes
// derived from it, the work-area index of every array, the listing buffers and the run flags
// of one command.
//
// It is static storage of the library (hlBlock()); every routine of the procedure reads and
// writes it directly. HlInitialise puts every field back to its default at the start of each
// command, so nothing carries over from one command to the next.
//
// Conventions:
// - Per-factor fields have kHlMaxFactors entries; factor f (1..nfac) is entry [f - 1].
// - Fields ending in x hold a work-area index in 4-byte units (labx: 8-byte units) of a block
//   taken with QNOMEM, 0 while none is held; cells are 4-byte reals unless stated.
// - Cell order: the last factor varies fastest.
#pragma once

#include <array>
#include <cstdint>

namespace hiloglinear {

inline constexpr int32_t kHlMaxFactors = 10;
inline constexpr int32_t kHlLineLength = 256;
// Largest cell count or array the procedure takes: sizes are formed in 64 bits and anything
// beyond this is refused as "no room" instead of wrapping.
inline constexpr int64_t kHlMaxSize = 2147483647 / 8;

struct HlBlock {
  using PerFactor = std::array<int32_t, kHlMaxFactors>;

  // ---- Listing buffers ----
  char line[kHlLineLength];
  char tline[kHlLineLength];
  char heads[4][kHlLineLength];
  int32_t headlen[4] = {};
  bool headcont[4] = {};
  int32_t pos = 0;
  int32_t tpos = 0;

  // ---- Options (criteria reset per split group) ----
  double sysmis = 0;
  double conv = -1.0;   // CONVERGE; -1 = not given (computed per split group)
  double delta = 0.5;   // DELTA added to every cell for the saturated estimates
  double eps = 1.0e-8;  // zero threshold of the result tables
  float pval = 0.05f;   // P for removal
  int32_t maxsteps = 10;
  int32_t iterate = 20;
  int32_t method = 0;    // 0 none, 2 backward; one DESIGN only
  int32_t maxorder = 0;  // 0 none; one DESIGN only
  int32_t ndesign = 0;
  int32_t cmdpos = 0;
  int32_t subcmd = 0;
  int32_t width = 80;
  int32_t estw = -16;

  // ---- Factors and sizes ----
  int32_t nfac = 0;
  PerFactor facvar{};
  PerFactor lomin{};  // minimum - 1: value v lies in level v - lomin
  PerFactor nlev{};   // levels (while the list is read: the maximum)
  int32_t maxlev = 0;
  int32_t maxeff = 0;
  int32_t margsz = 0;
  int32_t ncells = 0;
  int32_t nclass = 0;
  double nused = 0;  // weighted cases of the split group, rounded to a whole number
  int32_t memtot = 0;

  // ---- Work-area arrays ----
  int32_t labx = 0;    // maxlev x nfac labels, 8-byte units
  int32_t fitx = 0;    // fitted counts
  int32_t namex = 0;   // factor names, 8 characters each
  int32_t effx = 0;    // int32: start of each class's observed marginal in margx
  int32_t margx = 0;   // observed marginal tables
  int32_t classx = 0;  // int32 nfac x maxeff: current design's classes
  int32_t maskx = 0;   // int32 maxeff: factors per class (check-only pass)
  int32_t workx = 0;   // fitted marginal of the class being adjusted
  int32_t cwx = 0;     // cell weights
  int32_t obsx = 0;    // observed counts
  int32_t setx = 0;    // int32 2**nfac - 1: effects already counted (degrees of freedom)
  int32_t elimx = 0;   // int32 nfac x maxeff
  int32_t elim2x = 0;  // int32 nfac x maxeff, backward elimination only
  int32_t elim3x = 0;  // int32 nfac x maxeff, backward elimination only
  int32_t stream = 0;

  // ---- Flags ----
  bool cwgiven = false;
  bool err = false;
  bool satur = false;
  bool noest = false;
  bool plnorm = false;
  bool plresid = false;
  bool plany = false;
  bool prassoc = false;
  bool prfreq = true;
  bool prresid = true;
  bool include = false;
  bool bannered = false;
  bool runpass = false;
  bool backreq = false;
  bool checkpass = false;
  bool deltaon = false;
  int32_t cwvar = 0;
  // Set when a CWEIGHT value list was read: the weights then hold for every split group.
  bool cwlist = false;
};

HlBlock& hlBlock();

}  // namespace hiloglinear
