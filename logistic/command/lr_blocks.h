// The LOGISTIC REGRESSION data blocks and the layouts of the records they point at.
//
// One command keeps its state in three consecutive blocks, each set by its own initialiser at
// the start of LRCTL: the parsed options (LrOptions), the run state of the models
// (LrModelState) and the state of the data passes and of the current split group
// (LrSplitState). Every logistic routine reaches the single instances lgr::LROPT, lgr::LRMOD
// and lgr::LRSPL directly, as the Cox procedure does with its block.
//
// Variable-length data never lives here. Array fields are 1-based work-area indexes kept as
// int32_t cells (the pool services fill them by reference); the comment of each says its unit:
// "Idx4" counts 4-byte cells, "Idx8" 8-byte slots. 0 means nothing is allocated. "List" is a
// host list handle, "vector" a host list turned into a block of handles (LSTMKV: one element
// per split group, in group order). Dictionary indexes are 1-based, 0 = none.
//
// The word layouts of the records (1-based cell numbers) are in lgr::tbl below, so that every
// side of the procedure reads a record the same way.
#pragma once

#include <cstdint>

namespace lgr {

// ---------------------------------------------------------------------------------------------
// Status codes returned by most routines as their last argument (0 when a routine starts).
// ---------------------------------------------------------------------------------------------
inline constexpr int32_t kLrOk = 0;
inline constexpr int32_t kLrNoSelectedCases = -1;  // preparation: no selected case in the group
inline constexpr int32_t kLrExhausted = 1;         // work area or host memory exhausted
inline constexpr int32_t kLrPassFailed = 2;        // case pass could not start / host error in read;
                                                   // contrast builder: reference outside 1..k
inline constexpr int32_t kLrScratchFailed = 3;     // scratch file open/rewind/read failed;
                                                   // contrast builder: SPECIAL rejected
inline constexpr int32_t kLrDepValueUnknown = 4;   // stored dependent value not in the group list
inline constexpr int32_t kLrDepTooMany = 5;        // dependent has more than two values
inline constexpr int32_t kLrDepTooFew = 6;         // dependent has fewer than two values
inline constexpr int32_t kLrModelNotInUse = 7;     // also: coding table wider than the page
inline constexpr int32_t kLrNoRunNumber = 8;       // no free default names for saved variables
inline constexpr int32_t kLrFitPassFailed = 9;     // fit statistics pass / entry choice failed
inline constexpr int32_t kLrNameBuildFailed = 10;  // host name builder failed (saved variable)
inline constexpr int32_t kLrPolyMetric = 11;       // metric does not give one value per category
inline constexpr int32_t kLrSpecialSize = 12;      // SPECIAL codes another number of categories
inline constexpr int32_t kLrSpecialRejected = 13;  // SPECIAL matrix rejected
inline constexpr int32_t kLrTermUnknown = 14;      // term neither in the model nor a candidate
inline constexpr int32_t kLrNoFreeModel = 15;      // no free model number
inline constexpr int32_t kLrModelNotFitted = 16;   // removal tests of a model not fitted
inline constexpr int32_t kLrSaveNameClash = 18;    // two saved variables, one name
inline constexpr int32_t kLrDfbetaNameUsed = 19;   // DfBeta name from a root already exists
inline constexpr int32_t kLrReferenceOutside = 20; // reference category outside the categories
inline constexpr int32_t kLrTooManyCategories = 21; // above SETTING MAXCATEGORIES, reported at once
// 30 to 33: estimation stops, handled inside the estimation side.

// Contrast codes, used everywhere after the parse.
inline constexpr int32_t kCtrNone = 0, kCtrDeviation = 1, kCtrDifference = 2, kCtrSimple = 3,
                         kCtrHelmert = 4, kCtrPolynomial = 5, kCtrRepeated = 6,
                         kCtrIndicator = 7, kCtrSpecial = 8;

// Method codes of a block: method + 10 * statistic; ENTER is 1 (no statistic).
inline constexpr int32_t kMethodEnter = 1, kMethodForward = 2, kMethodBackward = 3;
inline constexpr int32_t kStatWald = 1, kStatLr = 2, kStatCond = 3;

// Variable-table entry types.
inline constexpr int32_t kEntryNumeric = 1, kEntryCategorical = 2, kEntryInteraction = 3;

// SELECT relations.
inline constexpr int32_t kRelLt = 1, kRelGt = 2, kRelEq = 3, kRelLe = 4, kRelGe = 5, kRelNe = 6;

// CASEWISE and SAVE statistic codes (the DFBETA code 10 never stands in the CASEWISE list).
inline constexpr int32_t kStatPred = 1, kStatPgroup = 2, kStatResid = 3, kStatSresid = 4,
                         kStatLever = 5, kStatCook = 6, kStatZresid = 7, kStatDev = 8,
                         kStatLresid = 9, kStatDfbeta = 10;
inline constexpr int32_t kCasewiseListCells = 10;  // room of the CASEWISE list block
inline constexpr int32_t kMaxSaveItems = 9;        // statistics 1..9 besides DFBETA

// Pool levels of the procedure.
inline constexpr int32_t kLevelParse = 1;    // parse and term building only
inline constexpr int32_t kLevelCommand = 2;  // data passes, estimation, casewise pass
inline constexpr int32_t kLevelTemp = 3;     // short-lived temporaries inside one routine

// ---------------------------------------------------------------------------------------------
// LrOptions: the parsed settings (LrSetDefaultOptions, then the parser and the checks).
// ---------------------------------------------------------------------------------------------
struct LrOptions {
  double bcon = 0.001;     // CRITERIA BCON (PCON): convergence limit on the parameter change
  double lcon = 0.0001;    // CRITERIA LCON as a fraction (given in percent, stored * 0.01)
  double epsilon = 1E-8;   // CRITERIA EPSILON
  double pin = 0.05;       // CRITERIA PIN: probability for entry
  double pout = 0.10;      // CRITERIA POUT: probability for removal
  double selvalue = 0.0;   // the value of the SELECT condition (8 bytes: a number)
  double outlier = 0.0;    // CASEWISE OUTLIER value; 0 lists every case
  int32_t depvar = 0;      // dictionary index of the dependent variable
  int32_t nnumeric = 0;    // variable-table entries of type 1
  int32_t ncateg = 0;      // variables in catlist
  int32_t vartable = 0;    // Idx4: nvars LrVariableEntry records (level 2)
  int32_t nvars = 0;       // entries of the variable table
  int32_t termlist = 0;    // Idx4: every term number used by a block, first appearance order
  int32_t nterms = 0;      // term numbers in termlist
  int32_t blocks = 0;      // list: parsed method blocks, the VARIABLES block first (level 1)
  int32_t nblocks = 0;     // parsed blocks, the first included
  int32_t xblocks = 0;     // list: expanded LrMethodBlock records (level 2)
  int32_t catlist = 0;     // Idx4: dictvars cells, the first ncateg the categorical variables
  int32_t contrasts = 0;   // Idx4: one LrContrastSpec per dictionary variable (level 1)
  int32_t dictvars = 0;    // dictionary variables when the command was parsed
  int32_t ncontrasts = 0;  // CONTRAST specifications counted by the parser
  int32_t iterate = 20;    // CRITERIA ITERATE: most Newton-Raphson iterations
  int32_t savelist = 0;    // Idx4: SAVE index block (9 record handles, then their 9 sizes)
  int32_t nsave = 0;       // SAVE records other than DFBETA
  int32_t savedfbeta = 0;  // Idx4: the SAVE record of DFBETA
  int32_t selvar = 0;      // dictionary index of the SELECT variable
  int32_t selrel = 0;      // SELECT relation kRelLt..kRelNe
  bool include = false;    // MISSING INCLUDE: user-missing values count as valid
  int32_t caselist = 0;    // Idx4: CASEWISE statistic codes (kCasewiseListCells cells)
  int32_t ncase = 0;       // codes in caselist
  int32_t idvar = 0;       // dictionary index of the ID variable
  int32_t iter = 0;        // PRINT ITER(n): history every n iterations; 0 = not printed
  bool savedfb = false;    // SAVE DFBETA requested
  bool constant = true;    // the model has a constant
  bool select = false;     // a SELECT condition is in force
  bool casewise = false;   // CASEWISE statistics other than DFBETA are listed
  bool casedfbeta = false; // CASEWISE DFBETA is listed
  bool corr = false;       // PRINT CORR
  bool summary = false;    // PRINT SUMMARY
  bool classplot = false;  // CLASSPLOT
  bool external = false;   // EXTERNAL: a split group's cases are kept in the scratch file
};

// ---------------------------------------------------------------------------------------------
// LrModelState: run state of the models (LrClearModelState zeroes it).
// ---------------------------------------------------------------------------------------------
struct LrModelState {
  double refloglik = 0.0;  // reference ln L (not -2 ln L) of the current step
  double startstat = 0.0;  // total weight of the cases whose LrCaseCode is +1
  double fitstat = 0.0;    // total weight of the split's unselected cases (left by the fit)
  int32_t models = 0;      // Idx4: the LrModelTable
  int32_t modelsize = 0;   // size of the LrModelTable block in 32-bit words
  int32_t nmodels = 0;     // table entries (model numbers 1..nmodels)
  int32_t livemodels = 0;  // entries in use
  int32_t finals = 0;      // Idx4: final model number per split group, 0 = none
  int32_t nfinals = 0;     // final models recorded
  int32_t finalpos = 0;    // read cursor of the final-model list
  int32_t refnparm = 0;    // reference parameter count of the current step
  int32_t histhead = 0;    // Idx4: first LrTermSetHistory node
  int32_t histsize = 0;    // size of that node
};

// A (handle, size) pair of a block.
struct LrBlockRef {
  int32_t handle = 0;
  int32_t size = 0;
};

// ---------------------------------------------------------------------------------------------
// LrSplitState: the data passes and the current split group (LrClearSplitState zeroes it).
// ---------------------------------------------------------------------------------------------
struct LrSplitState {
  int32_t nsplits = 0;      // split groups found by the first data pass
  int32_t split = 0;        // current split group, 1-based
  int32_t splitcases = 0;   // cases of the current split group
  int32_t estcases = 0;     // cases available for estimation in the current group
  int32_t estvars = 0;      // analysis variables left in the group's model after its checks
  int32_t splitterms = 0;   // vector: per group its term-list block (count, then term numbers)
  int32_t valuetables = 0;  // vector: per group its LrValueTable block (13 * nvars cells)
  int32_t deprecords = 0;   // Idx4: dependent-value records, 3 cells per group
  int32_t depcap = 0;       // groups deprecords has room for
  int32_t depcount = 0;     // dependent-value records in use
  int32_t depcodes = 0;     // Idx4: 2 cells per group: list positions of the values coded 0, 1
  int32_t splitcounts = 0;  // vector: per group its case count
  int32_t colvals = 0;      // Idx8: design-row buffer, one double per design column
  int32_t colvalsize = 0;
  // The split case store: five (handle, size, cursor) triples; the cursor is the index of the
  // current case's first element. codes and catvals are Idx4, the other three Idx8.
  int32_t codes = 0, codesize = 0, codepos = 0;        // LrCaseCode per case
  int32_t weights = 0, weightsize = 0, weightpos = 0;  // case weight
  int32_t depvals = 0, depsize = 0, deppos = 0;        // dependent value as stored
  int32_t numvals = 0, numsize = 0, numpos = 0;        // nnumeric values per case
  int32_t catvals = 0, catsize = 0, catpos = 0;        // ncateg category codes per case
  // The design-row reader.
  int32_t rowmode = 0;   // 1 design terms, 2 model terms, 3 dependent only, 4 weight and marks
  int32_t rowmodel = 0;  // model number, 0 = the split's full term list
  int32_t rowcases = 0;  // which cases the pass delivers
  int32_t rowyform = 0;  // 1 dependent as stored, 2 coded 0/1
  int32_t rowsread = 0;  // cases read in the pass so far
  int32_t rowterms = 0;  // Idx4 of the pass's first term number
  int32_t rowntrm = 0;   // terms of the pass
  int32_t rowfirst = 0;  // Idx4 of the first-design-column-per-term list; 0 = value tables
  int32_t nfactors = 0;  // factors of the interaction whose products are being formed
  // Interaction work arrays (GETMEM): limits, counters, coding rows (ints), products (doubles).
  LrBlockRef flimits, fcounters, frows, fproducts;
  // Design cross products of the split: n(n+1)/2, n x n, n and n doubles for n columns.
  LrBlockRef xwork[4];
  int32_t cwvars = 0;     // Idx4: the DfBeta table, four cells per variable-table entry
  int32_t cwvarsize = 0;
  int32_t cwvalue = 0;    // dictionary position of the constant's DfBeta variable
  int32_t grouplabels[2] = {};     // Idx4 of the texts (60 characters each) of the two groups
  int32_t grouplabelsize[2] = {};  // their block sizes
  int32_t grouplabellen[2] = {};   // their text lengths
  LrBlockRef codingtable;  // per-variable category-frequency arrays, while the table prints
  bool onscratch = false;  // the split groups' cases go to the scratch file
};

// The three blocks of one command.
extern LrOptions LROPT;
extern LrModelState LRMOD;
extern LrSplitState LRSPL;

void LrSetDefaultOptions();
void LrClearModelState();
void LrClearSplitState();

// ---------------------------------------------------------------------------------------------
// Record layouts in the work area (1-based cell numbers, 32-bit unless marked).
// ---------------------------------------------------------------------------------------------
namespace tbl {

// Parsed method block (level 1, element of LROPT.blocks): term count, host list of its
// TermBlocks (0 until the first term), method code (0 for the VARIABLES block).
inline constexpr int32_t kBlkCount = 1, kBlkList = 2, kBlkMethod = 3, kBlkCells = 3;

// LrContrastSpec (level 1, one per dictionary variable, dictionary order): contrast code
// (0 none); reference category (DEVIATION, SIMPLE, INDICATOR; 0 not given) or Idx8 of the value
// list (POLYNOMIAL, SPECIAL; after the checks a SPECIAL's list is a GETMEM block holding an
// m x q matrix by columns); elements obtained for the list; values it holds.
inline constexpr int32_t kCsCode = 1, kCsArg = 2, kCsGot = 3, kCsCount = 4, kCsCells = 4;

// LrSaveItem (level 2, 5 cells): statistic code 1..10; naming 1 root given, 2 default root;
// a cell of the saved-variables routines; 8-character root name in cells 4-5.
inline constexpr int32_t kSiCode = 1, kSiNaming = 2, kSiWord = 3, kSiName = 4, kSiCells = 5;
inline constexpr int32_t kSiNamingGiven = 1, kSiNamingDefault = 2;
// SAVE index block (18 cells): cell k the Idx4 of the k-th record, cell 9 + k its size.
inline constexpr int32_t kSaveIndexCells = 18;

// LrVariableEntry (level 2, 9 cells per entry; its 1-based position is the term number).
inline constexpr int32_t kVeLabel = 1;        // Idx4 of the entry's label block
inline constexpr int32_t kVeType = 2;         // kEntryNumeric, kEntryCategorical, kEntryInteraction
inline constexpr int32_t kVeDictvar = 3;      // dictionary index; 0 for an interaction
inline constexpr int32_t kVeContrast = 4;     // categorical: contrast code 1..8
inline constexpr int32_t kVeContrastArg = 5;  // reference (codes 1, 3, 7) or Idx4 of a descriptor
inline constexpr int32_t kVeContrastArgSize = 6;  // 3 POLYNOMIAL, 6 SPECIAL descriptor
inline constexpr int32_t kVeFactorList = 7;   // interaction: Idx4 of count, then factor entries
inline constexpr int32_t kVeFactorSize = 8;   // its size (factors + 1)
inline constexpr int32_t kVeOrdinal = 9;      // position among numeric / categorical entries
inline constexpr int32_t kVeCells = 9;

// Label block (level 2): size in cells, text length, then the blank-padded text.
inline constexpr int32_t kLbSize = 1, kLbLength = 2, kLbText = 3;
inline constexpr int32_t kLbVariableCells = 4;  // a variable's: 8-character name

// POLYNOMIAL descriptor (level 2, 3 cells): n metric values, Idx8 of their copy, n.
inline constexpr int32_t kPdCount = 1, kPdValues = 2, kPdCount2 = 3, kPdCells = 3;
// SPECIAL descriptor (level 2, 6 cells): m rows, m + 1 columns, Idx8 of the values (by
// columns, leading dimension m), their number, two cells the per-split coding fills.
inline constexpr int32_t kSdRows = 1, kSdCols = 2, kSdValues = 3, kSdCount = 4, kSdSplit1 = 5,
                         kSdSplit2 = 6, kSdCells = 6;

// LrMethodBlock (level 2, element of LROPT.xblocks, t + 3 cells): method code, term count t,
// then the t term numbers.
inline constexpr int32_t kMbMethod = 1, kMbCount = 2, kMbTerms = 3;

// LrValueTable (level 2, 13 cells per variable-table entry per split group).
inline constexpr int32_t kVtCodMatrix = 1;   // Idx8 of the group's coding matrix (categorical)
inline constexpr int32_t kVtNcols = 2;       // design columns of the entry in the group
inline constexpr int32_t kVtColList = 3;     // Idx4 of the retained-column list
inline constexpr int32_t kVtColListCap = 4;  // its capacity
inline constexpr int32_t kVtNvalues = 5;     // distinct values held in `values`
inline constexpr int32_t kVtValues = 6;      // Idx8: categorical distinct values; numeric: min, max
inline constexpr int32_t kVtValueCap = 7;    // doubles `values` has room for
inline constexpr int32_t kVtCatMap = 8;      // Idx4: per distinct value its category (0 absent)
inline constexpr int32_t kVtCatMapSize = 9;  // length of catmap
inline constexpr int32_t kVtNcats = 10;      // categories present among the usable cases
inline constexpr int32_t kVtTermName = 11;   // interaction: Idx4 of the group's label copy
inline constexpr int32_t kVtFactors = 12;    // interaction: Idx4 of the group's factor list
inline constexpr int32_t kVtFirstCol = 13;   // first design column in the group (0 none)
inline constexpr int32_t kVtCells = 13;

// Dependent-value record (3 cells per group in LRSPL.deprecords): distinct non-missing values
// seen, Idx8 of their list (first appearance; 8 characters for a string), its capacity.
inline constexpr int32_t kDrCount = 1, kDrValues = 2, kDrCap = 3, kDrCells = 3;
// Dependent coding (2 cells per group in LRSPL.depcodes): list positions coded 0 and 1.
inline constexpr int32_t kDcZero = 1, kDcOne = 2, kDcCells = 2;

// Term-list block of a split group: count, then the term numbers.
inline constexpr int32_t kTlCount = 1, kTlTerms = 2;

}  // namespace tbl

// The Idx4 of cell `field` of entry `entry` (1-based) of a table of `cells`-cell records.
constexpr int32_t RecordCell(int32_t table, int32_t entry, int32_t cells, int32_t field) {
  return table + (entry - 1) * cells + (field - 1);
}

}  // namespace lgr
