// The LOGLINEAR procedure's one data block: parsed options, the factor table and the sizes
// derived from it, the shape of the design being fitted, the work-area index of every array,
// the listing buffers, the token-stream cell and the run flags of one command.
//
// It is static storage of the library (llBlock()); every routine of the procedure reads and
// writes it directly. LlInitialise puts every field back to its default at the start of each
// command, so nothing carries over from one command to the next.
//
// Conventions:
// - Per-factor fields have kLlMaxFactors entries; factor f (1..nfac) is entry [f - 1].
// - A work-area index is the 1-based index the host's allocator returned, counted in the
//   unit of the taking call (8 for blocks of doubles, 4 for 32-bit and 4-byte real blocks);
//   0 while no block is held. Take and give back blocks with LlTake / LlGive so that each
//   block is freed once, with the unit, size and count it was taken with.
// - Cell order: the last factor varies fastest; with BY, response cell i of population p is
//   cell (i - 1) * ncellby + p.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "host/workarea.h"

namespace loglinear {

inline constexpr int32_t kLlMaxFactors = 10;
inline constexpr int32_t kLlLineLength = 256;
inline constexpr int32_t kLlMaxGresidVars = 10;
inline constexpr int32_t kLlMaxCovariates = 200;
// Largest workspace, cell count or block size the procedure accepts: sizes are computed in 64
// bits and anything beyond this is refused as "no room" rather than wrapped.
inline constexpr int64_t kLlMaxSize = 2147483647;

// Contrast codes (ctype).
enum LlContrast : int32_t {
  kLlDeviation = 1,
  kLlSpecial = 2,
  kLlPolynomial = 3,
  kLlDifference = 4,
  kLlHelmert = 5,
  kLlSimple = 6,
  kLlRepeated = 7,
  kLlBasisSpecial = 8,
};

// One block the procedure holds, as it was taken (so that it is given back with the same
// unit, element size and count whatever the fields that sized it say later), and the field
// that holds its index. The field, not the index, names the block: an index counts in the
// block's unit, so a 4-byte block and an 8-byte block can have the same index.
struct LlHeldBlock {
  const int32_t* owner = nullptr;
  int32_t index = 0;
  int32_t unit = 0;
  int32_t size = 0;
  int32_t count = 0;
};
inline constexpr int32_t kLlMaxHeldBlocks = 96;

struct LlBlock {
  using PerFactor = std::array<int32_t, kLlMaxFactors>;

  // ---- Listing buffers ----
  char line[kLlLineLength];   // the line being composed (PSB services), printed with PRTSTR
  char line2[kLlLineLength];  // a second line composed beside `line`
  char edit[24];              // a number edited before it is copied into a line
  char lines[4][kLlLineLength];  // title block: 1 title, 2-3 sub-titles, 4 column heading

  // ---- Numbers and options ----
  double tol = 1.0e-8;        // aliasing tolerance of the Newton-Raphson fit
  double sysmis = 0.0;        // the host's system-missing value
  double converge = 0.001;    // CRITERIA CONVERGE (reset per group)
  double delta = 0.5;         // CRITERIA DELTA: added to every cell of a saturated fit
  double eps = 1.0e-8;        // zero threshold; a cell weight <= eps is a structural zero
  PerFactor cparm{};          // -reference category (DEVIATION, SIMPLE); index of the typed
                              // matrix (SPECIAL, BASIS SPECIAL) or metric (POLYNOMIAL); else 0
  int32_t restart = 0;        // tokpos of the first token after the variable specification
  int32_t designno = 0;       // DESIGN/MODEL subcommands met so far in this parse
  int32_t subcmd = 0;         // index (1..12) of the subcommand being parsed
  int32_t gresnext = 1;       // GRESID variables go into casevar from entry gresnext + 1
  int32_t gresroom = 10;      // GRESID variables that may still be named
  PerFactor loff{};           // factor minimum - 1: level k stands for value loff + k
  PerFactor ctype{};          // contrast code (LlContrast), 1 by default
  PerFactor nlev{};           // while the list is read the maximum, then the level count
  PerFactor deff1{};          // design-row expansion: first column of the coding block
  PerFactor deff2{};          // design-row expansion: current column
  int32_t deffn = 1;          // design-row expansion: columns produced so far for the cell
  int32_t nterm = 0;          // factor entries per ixfmask row: nfac, or 1 for one cell
  PerFactor deff3{};          // design-row expansion: last column
  PerFactor cvpos{};          // scratch: duplicate marks, level selection in the part being
                              // read, the coding block supplying a factor's column
  int32_t nposs = 0;          // rows of ixfmask in use (effect parts of the design)
  int32_t ncell = 0;          // number of cells: product of all nlev
  int32_t ncellx = 1;         // response cells per population (factors before BY)
  int32_t ncellby = 1;        // populations (cells of the BY factors)
  int32_t nparsat = 1;        // product of (nlev - 1), at least 1
  int32_t width = 80;         // output width: page width or WIDTH (80..255)
  int32_t eight = 8;          // the constant 8 (a field width handed by reference)
  int32_t ndesigns = 0;       // designs of the command, for DESIGN Information
  int32_t maxfac = 10;        // room left for factors
  int32_t maxlev = -1;        // largest nlev
  int32_t maxcov = kLlMaxCovariates;  // most covariates in the WITH list
  int32_t maxcol = 0;         // largest ncol over the designs
  int32_t veclen = 0;         // length of ixvec; from the first design on, the leading
                              // dimension of the design matrix: max(ncell, ncov + 1)
  int32_t iterate = 20;       // CRITERIA ITERATE (reset per group)
  int32_t ncell2 = 0;         // cells as the design and report code reads them (== ncell)
  int32_t four = 4;           // the constant 4
  int32_t nlist = 0;          // variables in the WITH list
  int32_t maxpar = 0;         // largest ncol + 1 over the designs
  int32_t maxest = 0;         // largest column count of one effect (>= nparsat), +1 once the
                              // arrays are taken; rows of the estimate table
  int32_t ncol = 0;           // design columns (parameters) of the current design
  int32_t nfac = 0;           // factors, 1..10
  int32_t nfacx = 0;          // factors before BY
  int32_t nfacby = 0;         // factors after BY
  int32_t nfac2 = 0;          // copy of nfac for per-factor loops
  int32_t nrange = 0;         // cases of the group rejected for an out-of-range factor value
  int32_t nmiss = 0;          // cases of the group rejected for missing data
  int32_t neff = 0;           // effects of the current design
  int32_t maxeff = 0;         // largest neff over the designs
  int32_t ncov = 0;           // cell covariates (WITH list)
  double nwcase = 0;          // weighted accepted cases: weight sum + 0.5, truncated
  int32_t ncase = 0;          // unweighted accepted cases of the group
  int32_t colw2 = -16;        // column width of the estimates printer (sign ignored)
  int32_t ngresv = 0;         // GRESID variables
  int32_t ngresc = 0;         // GRESID coefficient vectors
  int32_t linelen = 0;        // current position in line
  int32_t line2len = 0;       // current position in line2
  std::array<int32_t, 4> linelens{};  // used lengths of the title lines; 0 = not in use

  // ---- Flags ----
  bool cweight = false;    // CWEIGHT gave cell weights (reset per group)
  bool abort = false;      // a fault was found: every phase tests it and leaves
  bool false_ = false;     // the constant false
  bool dsnseen = false;    // a DESIGN has been met in this parse (reset per group)
  bool gresid = false;     // the command has GRESID; its scratch file is open
  bool noest = true;       // parameter estimates are not printed (reset per group)
  bool narrow = false;     // output width below 116: narrow layouts
  bool plotnorm = false;   // PLOT NORMPROB (reset per group)
  bool plotres = false;    // PLOT RESID (reset per group)
  bool plotany = false;    // some plot was requested (reset per group)
  bool prfreq = true;      // PRINT FREQ (reset per group)
  bool prcov = false;      // PRINT COR or COV (reset per group)
  bool prdesign = false;   // PRINT DESIGN (reset per group)
  bool prresid = true;     // PRINT RESID (reset per group)
  bool include = false;    // MISSING=INCLUDE: user-missing values count as valid
  bool effects = false;    // the current DESIGN has an effect list (reset per group)
  bool newpage = false;    // a page has just begun with the banner, nothing printed since
  bool true_ = true;       // the constant true
  bool reread = false;     // subcommands are being re-read for a split group
  bool listend = false;    // DESIGN parser: the effect list has ended
  bool ineffect = false;   // DESIGN parser: an effect is being read
  std::array<bool, 4> lineflag{};  // " (Cont.)" has been appended to title line k

  // ---- Variables and work-area blocks ----
  PerFactor facvar{};                // dictionary index of each factor variable
  std::array<int32_t, 1 + kLlMaxGresidVars> casevar{};  // [0] CWEIGHT variable (0 none),
                                                        // [1..10] GRESID variables
  bool deltaon = false;    // DELTA was added to the cells of the current fit
  int32_t covpos = 0;      // Idx4 just after the covariates' indexes in ixcvpos
  int32_t ixlabel = 0;     // Idx8: maxlev x nfac 8-character level labels (column f = factor)
  int32_t ixcov = 0;       // Idx8: ncell x ncov doubles, (k, i) at (i - 1) * ncell + k
  int32_t ixfit1 = 0;      // Idx8: information, then covariance matrix, packed (per design)
  int32_t ixcwt = 0;       // Idx8: ncell cell weights; one double when none are given
  int32_t ixcvar = 0;      // Idx4: ncov 8-character covariate names, two cells each
  int32_t ixdm = 0;        // Idx8: the design matrix (per design)
  int32_t ixfit2 = 0;      // Idx8: ncol doubles: score vector and Newton step (per design)
  int32_t ixcvpos = 0;     // Idx4: 2 x ncov + 1 cells: covariates' dictionary indexes, then
                           // the covariate codes of the DESIGN parts
  int32_t ixcvaux = 0;     // Idx4: 2 x ncov cells: covariate names searched by DESIGN
  int32_t ixefa = 0;       // Idx4: maxeff: per effect its first tokpos, or its factor mask
  int32_t ixefb = 0;       // Idx4: maxeff: per effect the token positions it spans
  int32_t ixfit3 = 0;      // Idx8: ncol doubles: parameter estimates (per design)
  int32_t ixfit4 = 0;      // Idx8: 5 x maxest doubles: the estimate table (per design)
  int32_t ixexp = 0;       // Idx8: ncell expected (fitted) counts
  int32_t ixvars = 0;      // Idx4: 20 cells: the 8-character names of the factors
  int32_t ixgbuf = 0;      // Idx4: ncell 4-byte reals: GRESID coefficient buffer
  int32_t ixlvl = 0;       // Idx4: level selections, first half: first contrast column of
                           // selection v of factor f at ixlvl + (v - 1) * 10 + (f - 1)
  int32_t lvl2 = 0;        // Idx4 of the second half: number of columns of each selection
  int32_t ixefc = 0;       // Idx4: maxeff + 1: per effect its first design column
  int32_t ixefd = 0;       // Idx4: maxeff: per effect its number of columns
  int32_t ixfmask = 0;     // Idx4: (nfac + 1) x ncell: factor-mask rows of the effect parts;
                           // row r entry j at ixfmask + (r - 1) * (nterm + 1) + (j - 1)
  int32_t ixadjres = 0;    // Idx8: ncell adjusted residuals
  int32_t ixgname = 0;     // Idx4: 20 cells: the 8-character names of the GRESID variables
  int32_t ixgres = 0;      // Idx4: ncell x ngresv 4-byte reals: GRESID variables' cell means
  int32_t ixfit5 = 0;      // Idx8: ncellby x ncol: per population the fitted column means
  int32_t ixmargx = 0;     // Idx8: ncellx fitted totals of the response cells
  int32_t ixmargby = 0;    // Idx8: ncellby fitted totals of the populations
  int32_t ixvec = 0;       // Idx8: veclen + 2 doubles: general work vector
  int32_t ixcovsum = 0;    // Idx8: ncov doubles: covariate work vector
  int32_t ixcon = 0;       // Idx8: nfac + 1 matrices of maxlev x maxlev doubles; matrix f
                           // (1-based) holds the coding of factor f, column-major
  int32_t ixobs = 0;       // Idx8: ncell observed (weighted) cell counts
  int32_t TokenStream = 0; // the command's token-stream cell
  int32_t total = 0;       // workspace estimate in bytes, handed to MEMPSB

  // ---- Run state kept beyond the fields above, so that every exit is sound ----
  bool passopen = false;       // OBPINI succeeded: OBPEND is owed exactly once
  bool hascweight = false;     // the command has a CWEIGHT subcommand (any group)
  bool cweightlist = false;    // the last CWEIGHT read gave a value list
  int32_t commanddesigns = 0;  // designs of the command, counted by the first pass
  bool designready = false;    // the last re-read stopped at a design to be fitted
  int64_t total64 = 0;         // the workspace estimate without 32-bit wrap-around
  std::array<LlHeldBlock, kLlMaxHeldBlocks> held{};  // every block taken and not yet freed
};

// The block of the running command.
LlBlock& llBlock();

// Every field to its default (the start of LlInitialise; tests use it too).
void LlResetBlock();

// Takes count elements of size bytes (unit 4 or 8 for the index) from host memory with
// QNOMEM and records the block; false (index 0) when refused or too large.
bool LlTake(int32_t& index, int32_t unit, int32_t size, int64_t count);
// Gives back the block that LlTake put into this same field, with its own unit, size and
// count; index := 0. Index 0 is ignored.
void LlGive(int32_t& index);
// The element count the block held in this field was taken with (0 when it holds none).
int32_t LlTakenCount(const int32_t& index);
// Gives back every block still held (the clean-up's last step).
void LlGiveAll();

// The 8-character name of factor f (1-based) and the label of its level l, from the
// variable list and the level-label table of the work area.
std::string_view LlFactorName(host::WorkArea& wa, int32_t f);
std::string_view LlLevelLabel(host::WorkArea& wa, int32_t f, int32_t l);

}  // namespace loglinear
