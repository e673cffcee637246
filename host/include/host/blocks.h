// The shared data blocks: one instance each, read and written by the host and the
// procedures. Field order keeps the positions the procedures read by offset.
#pragma once

#include <cfloat>
#include <cstdint>

#include "host/workarea.h"

namespace host {

inline constexpr double kSysmis = -DBL_MAX;  // the 8-byte system-missing value
inline constexpr float kSysmis4 = -FLT_MAX;  // the 4-byte one
inline constexpr int32_t kMaxSplitVars = 8;
inline constexpr int32_t kPagingOff = 9999999;  // page length meaning "no paging"

// Global state.
struct CmnGlb {
  bool errflag = false;   // an error was reported in this command
  bool norun = false;     // stop after parsing
  bool eofflag = false;   // end of data
  bool grpbreak = false;  // end of a split group
  bool passflag = false;  // recorded, not read
  bool passopt = false;   // recorded, not read
  double sysmis = kSysmis;
  float sysmis4 = kSysmis4;
  int32_t casepos = 0;  // Idx8 of the first slot of the current case
  double casewt = 1.0;
  int32_t caseseq = 0;  // 1-based position of the current case in the active file
  int32_t wgtvar = 0;   // dictionary index of the weight variable, 0 none
  int32_t nsplit = 0;
  int32_t splitvar[kMaxSplitVars] = {};
  Cell8 splitval[kMaxSplitVars] = {};
  int32_t grpno = 0;
  int32_t newvarmax = 0;  // new variables this command may add
  int32_t newvals = 0;    // recorded, not read
  bool usermis = false;   // user-missing default: false exclude, true include
  int32_t pagewidth = 80;
  int32_t pagelength = kPagingOff;
  int32_t linesleft = kPagingOff;
  int32_t listunit = 1;
  int32_t iodawk = 0;  // unit of the direct-access work file
  int32_t seqfcb = 0;  // unit of the sequential scratch file
};

// The current token.
struct CmnSym {
  double tokval = 0.0;
  int32_t tokclass = 1;  // 1 end of command, 2 word or symbol, 3 number, 4 quoted string
  int32_t toklen = 0;
  int32_t tokcode = 0;
  int32_t tokpos = 0;
};
struct CmaSym {
  char toktext[255];  // blank-padded
};

// Token classes and codes.
inline constexpr int32_t kTokEnd = 1, kTokWord = 2, kTokNumber = 3, kTokString = 4;
inline constexpr int32_t kCodeName = 0, kCodeLT = 1, kCodeGT = 2, kCodeEQ = 3, kCodeLE = 4,
                         kCodeGE = 5, kCodeNE = 6, kCodePlus = 8, kCodeMinus = 9,
                         kCodeStar = 10, kCodeSlash = 11, kCodeLParen = 13, kCodeRParen = 14,
                         kCodeAmp = 15, kCodeBar = 16, kCodeTilde = 17, kCodeTO = 30,
                         kCodeWITH = 31, kCodeBY = 34, kCodeALL = 35, kCodeAND = 36,
                         kCodeOR = 37, kCodeNOT = 38;

// The current dictionary entry and the selection.
struct CmnDic {
  double dmiss[3] = {0, 0, 0};  // user-missing values
  int32_t width = 0;            // 0 numeric, 1..255 string, -1 continuation
  int32_t prtfmt = 0;
  int32_t wrtfmt = 0;
  int32_t missty = 0;  // 0 none, 1..3 discrete values, -2 range, -3 range and one value
  int32_t nvlab = 0;
  int32_t vlabref = 0;  // the variable's value-label set (for VLBGDE)
  int32_t varlab = 0;   // the label cell VRLBLC fills
  int32_t nvars = 0;    // entries of the selected dictionary
  int32_t dicsel = 0;   // 0 the active dictionary, else a file-dictionary handle
  int32_t dicextra = 0; // variables of the selected dictionary, continuations not counted
};
struct CmaDic {
  char varname[8];
};

// Machine constants.
struct CmnMch {
  double mchlow = -DBL_MAX;
  double mchhigh = DBL_MAX;
  double mchtiny = DBL_MIN;
  double mcheps = DBL_EPSILON;
  double mchbig = DBL_MAX;
  double mchlo = -1.0e300;
  double mchhi = 1.0e300;
  float fltlow = -FLT_MAX;
  float flthigh = FLT_MAX;
};

// Locale: decimal point, digit-grouping code (0 none), list-separator code.
// Cell 1's first byte is the decimal point (little-endian), so it reads as a character too.
struct CmnLoc {
  int32_t cells[3] = {'.', 0, ','};
};

// The chart state visible to the procedures.
struct CmnXy {
  int32_t chart = 0;
};

// Shared text lines and their lengths.
inline constexpr int32_t kPrlLines = 8, kPrlWidth = 255;
struct CmnPrl {
  char line[kPrlLines][kPrlWidth];
};
struct CmnPrc {
  int32_t len[kPrlLines] = {};
};

// Frame characters of character plots.
struct CmnBox {
  char ch[11] = {'-', '|', '+', '+', '+', '+', '+', '+', '+', '+', '+'};
};

// Current-file state saved and restored around writing an output file's dictionary.
struct CmnFil {
  int32_t filmode = 0;
};
struct CmaFil {
  char fillabel[64];
};

// Cells of the direct-access work file.
struct CmnIo {
  int32_t count = 2;    // cells that follow
  int32_t ciomod = 0;   // 0 not open, 2 output system file, 4 create, 5 update
  int32_t ciorecl = 0;  // record length in bytes
  char iofname[255];
};

// Settings handed to the sort.
struct CmnSys {
  int32_t sortopt = 0;
};

extern CmnGlb CMNGLB;
extern CmnSym CMNSYM;
extern CmaSym CMASYM;
extern CmnDic CMNDIC;
extern CmaDic CMADIC;
extern CmnMch CMNMCH;
extern CmnLoc CMNLOC;
extern CmnXy CMNXY;
extern CmnPrl CMNPRL;
extern CmnPrc CMNPRC;
extern CmnBox CMNBOX;
extern CmnFil CMNFIL;
extern CmaFil CMAFIL;
extern CmnIo CMNIO;
extern CmnSys CMNSYS;

// Widens a single-precision result: sysmis4 becomes sysmis, any other value is widened.
inline double widen4(float x) { return x == kSysmis4 ? kSysmis : static_cast<double>(x); }

}  // namespace host
