// Layouts of the COXREG model tables in the work area: the cell numbers (1-based, 32-bit
// ints unless marked real) that the parser, the post-parse checks and the later stages share.
// The constants live in cox::tbl so that they never collide with a reader's own helpers.
#pragma once

#include <cstdint>

namespace cox::tbl {

// TermBlock (level 1): cell 1 n, cells 2..n+1 the dictionary indexes in the order written.
// Two blocks name the same term when n and every value agree (A BY B differs from B BY A).
//
// CxBlockRecord (level 1, one element of blklist): cell 1 TermBlocks on its list, cell 2 the
// handle of its TermBlock list (0 none yet), cell 3 the method code (0 for VARIABLES).
// Method code = method + 10 * criterion; method 1 ENTER, 2 FSTEP, 3 BSTEP; criterion
// 1 WALD, 2 LR, 3 COND. The default block the checks add has code 1; ENTER has 31.
inline constexpr int32_t kRecCount = 1, kRecList = 2, kRecMethod = 3, kRecCells = 3;
inline constexpr int32_t kMethodEnter = 1, kMethodForward = 2, kMethodBackward = 3;
inline constexpr int32_t kCritWald = 1, kCritLr = 2, kCritCond = 3;
//
// CxTermTable (level 2, ntrm entries of 5): run start (Idx4 into the CxTermVariableList),
// n variables, last design column, degrees of freedom in the current fit, hidden flag.
// Hidden terms come first, then model terms by their number of variables.
inline constexpr int32_t kTermCells = 5;
inline constexpr int32_t kTermRun = 1, kTermNvar = 2, kTermLastCol = 3, kTermDf = 4,
                         kTermHidden = 5;
//
// CxTermVariableList (level 2): per term a run of 2n cells, the dictionary indexes, then per
// variable its number of design columns (0 until the design-column pass).
//
// CxMethodTable (level 2, nblock entries of 2; entry k is block record k+1): method code,
// handle of an integer set over 1..ntrm holding the record's term numbers.
inline constexpr int32_t kMethodCells = 2;
inline constexpr int32_t kMethodCode = 1, kMethodTerms = 2;
//
// CxContrastTable (level 1, ctrnvar entries of 3, dictionary order): contrast code;
// reference category (DEVIATION, SIMPLE, INDICATOR; 0 none written) or Idx8 of the real
// value list at level 5 (POLYNOMIAL, SPECIAL); number of values in that list.
inline constexpr int32_t kContrastCells = 3;
inline constexpr int32_t kCtrNone = 0, kCtrDeviation = 1, kCtrDifference = 2, kCtrSimple = 3,
                         kCtrHelmert = 4, kCtrPolynomial = 5, kCtrRepeated = 6,
                         kCtrIndicator = 7, kCtrSpecial = 8;
//
// CxCategoricalTable (level 2, ncatv entries of 6, increasing dictionary index): variable;
// category/coding table handle (0 after parsing); number of categories (0); contrast code;
// reference or value list (contrast cell 2); number of values (contrast cell 3).
inline constexpr int32_t kCatCells = 6;
inline constexpr int32_t kCatVar = 1, kCatTable = 2, kCatCount = 3, kCatContrast = 4,
                         kCatParam = 5, kCatNvalues = 6;
//
// CxMissingList (level 2, nmiss cells): STRATA variable (the time variable without STRATA),
// time variable, status variable, then the model variables in increasing dictionary index.
//
// CxPatternList (host list at level 2, handle ptllst): per element a block of n+3 cells:
// n pairs; BY variable (after the checks: its term number; 0 none); Idx8 of n real values at
// level 2 (strings as their first 8 characters; 0 when n is 0); then the n variables (after
// the checks: their term numbers).
inline constexpr int32_t kPatCount = 1, kPatBy = 2, kPatValues = 3, kPatFirstVar = 4;

}  // namespace cox::tbl
