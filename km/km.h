// The routines of the KM procedure. Work-area arrays are passed by their 1-based index (Idx8
// for doubles, Idx4 for 32-bit integers); the per-group sizes are those of kmOptions().
#pragma once

#include <cstdint>
#include <span>

#include "host/workarea.h"

namespace km {

using host::WorkArea;

// ---- Driver and resources ----
void KmRun(WorkArea& wa);  // the whole command
void KmInitialise(WorkArea& wa);
void KmSetUp(WorkArea& wa);
void KmRelease(WorkArea& wa);

// ---- Parsing ----
void KmParseCommand(WorkArea& wa);
void KmParseStatus(WorkArea& wa, bool& seen);
void KmReadValueList(WorkArea& wa, int32_t& tokens, int32_t kind);
void KmCheckStatusOverlap(WorkArea& wa);
void KmFreeStatusLists(WorkArea& wa);
// -1 for an event value of the status variable, 1 for a LOST value, 0 for any other.
double KmStatusClass(WorkArea& wa, const host::Cell8& status);
// Warning 20125, naming the status variable and its event values: no case read had one.
void KmWarnNoEventValue(WorkArea& wa);

// ---- Case passes ----
void KmReadGroup(WorkArea& wa);
void KmCountSaveCases(WorkArea& wa);

// ---- One split group ----
// The group's arrays (work-area indexes; 0 = not taken).
struct KmGroupArrays {
  int32_t counts = 0;      // Idx8: cases, events, lost per (level, stratum)
  int32_t perstratum = 0;  // Idx8: case totals per stratum (tests only)
  int32_t steps = 0;       // Idx8: KmStepTable, later KmPooledTable
  int32_t risk = 0;        // Idx8: KmRiskTable (tests only)
  int32_t plot = 0;        // Idx8: the plot symbols
  int32_t factorvals = 0;  // Idx8: level values per stratum
  int32_t stratavals = 0;  // Idx8
  int32_t stepsgot = 0, riskgot = 0, perstratumgot = 0, countsgot = 0, factorgot = 0,
          stratagot = 0, plotgot = 0;
};
void KmAnalyseGroup(WorkArea& wa);
void KmLevelLabel(WorkArea& wa, const host::Cell8& value, std::span<char> text,
                  int32_t position, int32_t width, int32_t role, bool leftJustify);
void KmFreeGroupArrays(WorkArea& wa, KmGroupArrays& a);

// ---- Product-limit table ----
// Writes each record's status class: -1 event, 0 censored, 1 lost.
void KmClassifyStatus(WorkArea& wa);
void KmScanGroup(WorkArea& wa, KmGroupArrays& a);
void KmLevelCounts(WorkArea& wa, const KmGroupArrays& a);
// Counts are sums of case weights: whole numbers held exactly as doubles (a group's total is
// kept within kMaxWeightTotal when its cases are read).
void KmGetLevelCounts(WorkArea& wa, int32_t counts, int32_t level, int32_t stratum,
                      double& cases, double& events, double& lost);
void KmClearStepTable(WorkArea& wa, int32_t steps);
void KmTableHeadings(std::span<char> headline);
void KmTableRow(WorkArea& wa, const host::Cell8* idvalue, double time,
                const host::Cell8& status, double survival, double stderror, double cumevents,
                double remaining, double caseno, double statusclass);
void KmProductLimitStep(WorkArea& wa, double d, double n, double time, int32_t k, int32_t j,
                        int32_t& i, double& greenwood, int32_t steps, double& survival,
                        double& stderror);

// Positions in the group's tables (Idx8 of an entry's first double).
int32_t KmStepRecord(int32_t steps, int32_t i, int32_t j, int32_t k);
int32_t KmRiskEntry(int32_t risk, int32_t i, int32_t j, int32_t k);
int32_t KmPooledEntry(int32_t pooled, int32_t m, int32_t k);

// ---- Saved variables ----
void KmWriteSaved(WorkArea& wa, int32_t savebuffer);
void KmFillSaveGaps(WorkArea& wa, int32_t savebuffer, int32_t records);
void KmSortSaveRecords(int32_t count, double* records, int32_t width, int32_t key,
                       double* scratch);

// ---- Totals ----
void KmTotalsTable(WorkArea& wa, const KmGroupArrays& a);

// ---- Summary statistics ----
void KmPrintSectionHeading(int32_t nlabels, bool printtable);
void KmPrintSummary(WorkArea& wa, std::span<const char> headline, double cases, double events,
                    double lost, int32_t steps, double laststatus, double largesttime,
                    int32_t level, int32_t stratum);
void KmPrintMedian(WorkArea& wa, int32_t steps, int32_t level, int32_t stratum);
void KmPercentiles(WorkArea& wa, int32_t steps, int32_t level, int32_t stratum, double* values,
                   double* errors);
void KmSortPercentiles();
void KmPrintPercentiles(const double* errors, const double* values);

// The restricted mean of one level and its standard error (from the step records).
struct KmMeanResult {
  double mean = 0, stderror = 0;
};
KmMeanResult KmMeanSurvival(WorkArea& wa, int32_t steps, int32_t level, int32_t stratum,
                            double events, double largesttime);
// The time at which survival reaches q, with its standard error (sysmis when undefined);
// the median asks for the error to be kept when it is exactly 0.
struct KmQuantileResult {
  double time = 0, stderror = 0;
  int32_t record = 0;  // the record of the time
  int32_t last = 0;    // the level's last record
};
KmQuantileResult KmQuantile(WorkArea& wa, int32_t steps, int32_t level, int32_t stratum,
                            double q, bool keepZeroError);

// ---- Tests of equality ----
void KmClearRiskTable(WorkArea& wa, int32_t risk);
void KmAddRiskEntry(WorkArea& wa, double events, double atrisk, double time, int32_t stratum,
                    int32_t level, int32_t& entry, int32_t risk);
void KmBuildPooledTable(WorkArea& wa, int32_t pooled, int32_t risk);
void KmTestsSetUp(WorkArea& wa, const KmGroupArrays& a);
void KmLevelScore(WorkArea& wa, int32_t risk, int32_t pooled, double& score, int32_t level,
                  int32_t stratum, int32_t test);
void KmLevelCovariance(WorkArea& wa, int32_t risk, int32_t pooled, double& accumulator,
                       int32_t l, int32_t j, int32_t stratum, int32_t test, double indicator);
void KmPairScore(WorkArea& wa, int32_t risk, int32_t pooled, double& variance, double& score,
                 int32_t b, int32_t a, int32_t stratum, int32_t test);

struct KmTestArrays {
  double* u = nullptr;
  double* v = nullptr;
  double* work = nullptr;
  int32_t* iwork = nullptr;
  double* pairvalues = nullptr;
  int32_t r = 0;
};
void KmTestEquality(WorkArea& wa, const KmGroupArrays& a, const KmTestArrays& t);
void KmPairwiseValues(WorkArea& wa, const KmGroupArrays& a, double* values, int32_t& count);
// The metric for L levels from the command's values: the given ones, or the default metric
// (note 20103, warnings 20101, 20102); the command's own values are left as parsed.
void KmTrendMetric(double* metric, int32_t levels);
void KmTestHeading(WorkArea& wa, bool first, const double* metric);
void KmPairwiseHeading(WorkArea& wa, std::span<const char> testname, const double* values,
                       int32_t firstcol, int32_t lastcol, bool first);
void KmPrintFactorValue(double value, std::span<char> line, int32_t column, int32_t width);

// ---- Plots ----
void KmPlots(WorkArea& wa, int32_t steps, int32_t stratum, int32_t plot, int32_t factorvals,
             std::span<const char> strataname, std::span<const char> stratumlabel);
void KmPlotSymbols(WorkArea& wa, char* symbols, int32_t stratum, int32_t factorvals);
bool KmSymbolsRepeat(const char* symbols);
void KmPlotTitle(std::span<char> title, int32_t n, int32_t kind);

}  // namespace km
