// The Cox regression data block: the one record every COXREG routine reads and writes.
//
// It holds the options the parser reads from the command, the handles and counts of the model
// tables, the work-area indexes of the current split group's case store, the baseline arrays
// and a few run flags. It lives for one COXREG command: the parser stores the defaults when a
// command starts (CxSetBlockDefaults) and nothing is reset when it ends.
//
// Variable-length data never lives here. Array fields are 1-based work-area indexes kept as
// int32_t cells (the pool services fill them by reference); the comment of each says its unit:
// "Idx4" counts 4-byte cells, "Idx8" 8-byte slots. 0 means nothing is allocated. Handles are
// host list or integer-set handles. Dictionary indexes are 1-based, 0 = none.
//
// The single instance is cox::CXBLK, defined in cox_block.cpp; every routine reaches it
// directly rather than through arguments. The layouts of the tables it names are in
// model_tables.h.
#pragma once

#include <cstdint>

namespace cox {

inline constexpr int32_t kMaxSaveRequests = 8;
inline constexpr int32_t kSaveRootLength = 9;  // a root name's field length, blank-padded

// SAVE request types (savetype entries).
inline constexpr int32_t kSaveSurvival = 1, kSaveSe = 2, kSaveHazard = 3, kSaveResidual = 4,
                         kSaveLml = 5, kSavePresid = 6, kSaveXbeta = 7, kSaveDfbeta = 8;

// PLOT flags (plotflag entries, 0-based).
inline constexpr int32_t kPlotSurvival = 0, kPlotHazard = 1, kPlotLml = 2;

struct CoxBlock {
  // --- Scratch-file case store ---
  int32_t recbuf = 0;  // Idx8: recl doubles, one CxScratchRecord
  int32_t fsumv1 = 0;  // Idx8: ncovar doubles, risk-set sums work space
  int32_t fsumtr = 0;  // Idx8: packed lower triangle ncovar*(ncovar+1)/2 doubles
  int32_t fsumv2 = 0;  // Idx8: ncovar doubles, risk-set sums work space
  int32_t frecs = 0;   // records the scratch file has been extended to
  int32_t recl = 0;    // record length in doubles: ncovar+5, or ncovar+7 with SAVE
  int32_t recno = 0;   // record counter of the scratch file and its sort exits

  // --- Time-dependent case store ---
  int32_t tdvals = 0;   // Idx8: tdrows x ncovar doubles
  int32_t tdrowix = 0;  // Idx4: ncases ints
  int32_t tdrows = 0;   // the current group's entry of grptdrows
  int32_t tdmax = 0;    // Idx4: array the categorical pre-pass hands to the loader
  int32_t ntdc = 0;     // design columns of the time-dependent covariates
  int32_t tdclist = 0;  // Idx4: the ntdc design-column numbers
  int32_t grptm = 0;    // Idx4: one temporary-matrix handle per split group (event times)
  int32_t tdsum1 = 0;   // Idx8: ncases doubles
  int32_t tdsum2 = 0;   // Idx8: ncases doubles
  int32_t tdsum3 = 0;   // Idx8: ncovar doubles

  // --- Memory case store (the time-dependent store uses the same arrays) ---
  int32_t cstat = 0;   // Idx4: per case its status code
  int32_t cwgt = 0;    // Idx8: per case its weight
  int32_t cdata = 0;   // Idx8: ncovar+1 rows by ncases columns (design values, then time)
  int32_t cseq = 0;    // Idx4: per case its sequence number
  int32_t msumv1 = 0;  // Idx8: memory-store counterpart of fsumv1
  int32_t msumtr = 0;  // Idx8: memory-store counterpart of fsumtr
  int32_t msumv2 = 0;  // Idx8: memory-store counterpart of fsumv2

  // --- SAVE root names, in request order; parallel to savetype and saveflag ---
  char saveroot[kMaxSaveRequests][kSaveRootLength] = {};

  // --- Model specification ---
  int32_t timevar = 0;  // dictionary index of the survival-time variable
  int32_t blklist = 0;  // list handle: block records, VARIABLES block first, then one per
                        // METHOD/ENTER/FSTEP/STEP/BSTEP subcommand
  int32_t nblkin = 0;   // block records in blklist
  int32_t methtab = 0;  // Idx4: the CxMethodTable
  int32_t nblock = 0;   // entries of the CxMethodTable
  int32_t varset = 0;   // set handle over the dictionary: the categorical covariates
  int32_t ctrtab = 0;   // Idx4: the CxContrastTable, three ints per dictionary variable
  int32_t ctrnvar = 0;  // dictionary variables the CxContrastTable covers
  int32_t nctr = 0;     // CONTRAST subcommands that named a contrast (a variable counts once)
  int32_t maxiter = 0;  // CRITERIA ITERATE
  int32_t token = 0;    // the parser's token-stream cell
  int32_t statvar = 0;  // dictionary index of the STATUS variable
  // STATUS value specification.
  int32_t stnevent = 0;  // leading ranges that are event values (the rest are LOST values)
  int32_t stnrange = 0;  // value ranges stored
  int32_t strange = 0;   // Idx8: (lower, upper) pairs; 8 characters per cell for a string
  int32_t stratvar = 0;  // dictionary index of the STRATA variable, 0 = no strata
  int32_t tvar = 0;      // dictionary index of T_, 0 = none (nonzero: time-dependent mode)
  int32_t ncatv = 0;     // categorical covariates (entries of the CxCategoricalTable)
  int32_t cattab = 0;    // Idx4: the CxCategoricalTable
  int32_t trmtab = 0;    // Idx4: the CxTermTable
  int32_t ntrm = 0;      // terms of the CxTermTable, hidden terms included
  int32_t misslist = 0;  // Idx4: the CxMissingList
  int32_t nmiss = 0;     // length of the CxMissingList (covariate variables + 3)
  int32_t nmissx = 0;    // leading entries to test before the T_ program runs

  // --- Split groups and the current group's cases ---
  int32_t ngroup = 0;    // split-file groups found by the category pre-pass
  int32_t grpcases = 0;  // Idx4: per split group its number of valid cases
  int32_t ncases = 0;    // cases of the current group in the case store
  int32_t ncovar = 0;    // design columns (length of the coefficient vector)
  int32_t ncasrd = 0;    // cases read so far; a case's value of it is its sequence number
  int32_t trmwid0 = 0;   // widest term label without the category suffix
  int32_t trmwid = 0;    // widest design-column label
  int32_t trmwidind = 0; // widest design-column label as the coefficient tables print it
                         // (the columns of a multi-column term indented by 3)
  int32_t nstrat = 0;    // strata of the current group (1 without STRATA)
  int32_t strlast = 0;   // Idx4: per stratum the position of its last case
  int32_t strval = 0;    // Idx8: per stratum its STRATA value
  int32_t ntime = 0;     // baseline time points over all strata
  int32_t ntime2 = 0;    // most events tied at one time in one stratum
  int32_t xmean = 0;     // Idx8: the ncovar covariate means
  int32_t ovfcol = 0;    // the design column whose risk-set sums overflowed (0: none found)

  // --- Patterns, saved values and baseline arrays ---
  int32_t ptllst = 0;     // list handle of the PATTERN elements, 0 = no PATTERN
  int32_t patx = 0;       // PATTERN elements stored
  int32_t grptdrows = 0;  // Idx4: one int per split group (time-dependent mode)
  int32_t nsave = 0;      // SAVE requests, 0..8
  int32_t savetype[kMaxSaveRequests] = {};  // kSaveSurvival ... kSaveDfbeta
  int32_t svnvar = 0;     // doubles saved per case
  int32_t basurv = 0;     // Idx8: baseline cumulative hazard at the means per time point
  int32_t basse = 0;      // Idx8: its variance per time point
  int32_t batlast = 0;    // Idx4: per stratum the position of its last time point
  int32_t batime = 0;     // Idx8: the baseline time points
  int32_t nhidcol = 0;    // design columns of the hidden terms, which come first
  int32_t coefunit = 0;   // file unit of OUTFILE COEFF, 0 = none
  int32_t tabunit = 0;    // file unit of OUTFILE TABLE, 0 = none

  // --- Criteria ---
  double bcon = 0.0;     // CRITERIA BCON (PCON): convergence limit on the coefficients' change
  double lcon = 0.0;     // CRITERIA LCON as a fraction (percentage * 0.01)
  double toler = 0.0;    // CRITERIA TOLER: tolerance limit of a design column
  double pin = 0.0;      // CRITERIA PIN: entry limit of the stepwise methods
  double pout = 0.0;     // CRITERIA POUT: removal limit of the stepwise methods
  double cilevel = 0.0;  // PRINT CI level as a fraction; -1 = no confidence interval

  // --- Flags ---
  bool prtcorr = false;   // print the correlation matrix of the coefficients
  bool prtsumm = false;   // PRINT SUMMARY
  bool prtdef = false;    // default printing in effect (no output depends on it)
  bool prtall = false;    // PRINT ALL in effect (no output depends on it)
  bool prtbase = false;   // print the baseline survival table
  bool external = false;  // EXTERNAL: the cases go to the scratch-file store
  bool inclmiss = false;  // MISSING INCLUDE: user-missing values count as valid
  bool plotflag[3] = {};  // PLOT SURVIVAL, HAZARD, LML
  bool wantsurv = false;  // baseline functions must be computed
  bool wantse = false;    // the variance of the baseline function must be computed too
  bool saveflag[kMaxSaveRequests] = {};  // per SAVE request: its root name is the default
  bool fitfail = false;   // a fit of the current group failed to converge or was singular
};

// The library's one data block. All zero before the first command.
extern CoxBlock CXBLK;

// Stores every default a COXREG command starts from (the table handles are made by the parser
// afterwards). Options of an earlier command never carry over.
void CxSetBlockDefaults();

}  // namespace cox
