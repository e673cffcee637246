// The KM procedure's one data block: the parsed command, its tables and the run state, kept
// for the length of one command.
#pragma once

#include <cstdint>

namespace km {

// One variable role of the command (factor, ID, strata, status).
struct KmVariableRole {
  int32_t var = 0;         // dictionary index, 0 = role not given
  int32_t labelwidth = 0;  // column width for its labelled values
  int32_t cells = 1;       // ID only: 8-byte cells one value takes
  int32_t fmtwidth = 0, fmtdecimals = 0, fmttype = 0;  // print format (numeric only)
  int32_t nlabels = 0;     // value labels, 0 none
  int32_t width = 0;       // -1 numeric, else the string width
};

inline constexpr int32_t kMaxListValues = 100;  // percentiles and trend metric values
// The largest total of case weights in one split group: every whole number up to 2^53 is
// exact in a double, so the counts, their sums and differences stay exact below it.
inline constexpr double kMaxWeightTotal = 9007199254740992.0;

struct KmOptions {
  char savenames[4][8];  // SURVIVAL, HAZARD, SE, CUMEVENT
  int32_t tokens = 0;
  int32_t savecases = 0;
  bool hasfactor = false, hasstrata = false;
  bool plotsurvival = false, plotlogsurv = false, plothazard = false;
  bool printtable = true, printmean = true, pctrequested = false;
  bool logrank = false, breslow = false, tarone = false;
  bool overallpooled = false, overallstrata = false, pairwisepooled = false,
       pairwisestrata = false;
  bool compare = false;  // as parsed; the group's own copy is groupcompare
  bool trend = false, haslost = false, hasid = false;
  bool save = false;
  bool savesurvival = false, savehazard = false, savese = false, savecumevent = false;
  int32_t savebuffer = 0;  // Idx8 of the SAVE records, 0 none
  int32_t savecursor = 0;
  int32_t timevar = 0;
  KmVariableRole factorrole, idrole, stratarole, statusrole;
  int32_t npct = 0;
  int32_t ntrend = 0;
  double trendmetric[kMaxListValues] = {};
  double pctvalue[kMaxListValues] = {};
  double caseno = 0.0;
  int32_t eventvals = 0, neventvals = 0;
  int32_t eventranges = 0, neventranges = 0;
  int32_t lostvals = 0, nlostvals = 0;
  int32_t lostranges = 0, nlostranges = 0;
  int32_t eventvalsgot = 0, eventrangesgot = 0, lostvalsgot = 0, lostrangesgot = 0;
  int32_t readref = 0;  // Idx4 of the group's reading position, 0 none
  int32_t matrix = 0;
  int32_t nrows = 0;
  int32_t rowbuffer = 0;  // Idx8
  int32_t rowwidth = 0;
  int32_t nlevels = 0, nstrata = 0, capacity = 0;
  int32_t columns[8][2] = {};  // start, width
  int32_t timeslots = 0;
  int32_t timewidth = 0, timedecimals = 0, timetype = 0;

  // Run state beyond the command's own fields.
  bool groupcompare = false;  // tests for the current split group (one group cannot turn
                              // off the tests of the next)
  bool negtimereported = false;
  bool eventread = false;  // some case read had an event value
};

KmOptions& kmOptions();

// Column of each cell of a case record in the temporary matrix (0 = not present).
struct KmRecordLayout {
  int32_t strata = 0, factor = 0, time = 0, status = 0, id = 0, caseno = 0, weight = 0;
  int32_t statusclass = 0;  // the data cell after the row
};
KmRecordLayout kmLayout();

}  // namespace km
