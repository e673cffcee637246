// The baseline survival table.
#include "coxreg/report/baseline_table.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

#include "coxreg/shared/output_line.h"
#include "host/blocks.h"
#include "host/dict.h"
#include "host/editing.h"
#include "host/kernels.h"
#include "host/listing.h"
#include "host/workarea.h"

namespace cox {
namespace {

using velkreg::LineAppendFill;
using velkreg::LineAppendName;
using velkreg::LineAppendReal;
using velkreg::LineAppendText;
using velkreg::LineEmit;
using velkreg::LineStart;

// Turns the cumulative hazards and variances of each stratum into the printed rows of the baseline
// table. CxBaselineTable fetches the time format and the stratum variable's name from the
// dictionary, then walks the strata by their last-row limits, printing the titles and one row per
// event time. baselineRowValues does the arithmetic of a row and touches no output. Dictionary
// data sits in shared host blocks that DICGET refills, so a format has to be read while its
// variable is current.
constexpr double kExpFloor = -708.0;
// The two limits keep exp inside the range of a double: exp(-708) is about 3.3e-308, still a
// normal number, and exp(709) about 8.2e307, while exp(710) overflows.
constexpr double kExpCeiling = 709.0;
constexpr int32_t kFieldCap = 40;

struct PrintFormat {
  int32_t type = 5, width = 8, decimals = 2;
};

// The print format of the current dictionary entry, its width capped at 40.
PrintFormat currentFormat() {
  PrintFormat f;
  host::DIFDEC(host::CMNDIC.prtfmt, f.type, f.width, f.decimals);
  // Callers edit into buffers of kFieldCap characters, so a wider format would run past their end.
  f.width = std::min(f.width, kFieldCap);
  return f;
}

// The stratum heading: "     NAME = " and the value's label, its string value or its edited
// numeric value.
void stratumHeading(int32_t stratvar, std::string_view name, const host::Cell8& value,
                    std::span<char> line) {
  host::DICGET(stratvar);
  const bool isString = host::CMNDIC.width > 0;
  const int32_t stringWidth = host::CMNDIC.width;
  const PrintFormat f = currentFormat();
  std::array<char, 60> label{};
  host::VLBLST(1, &value, 60, label);
  const int32_t labelLength = host::ICHWDN(std::string_view(label.data(), 60), 60, 32);
  LineStart(line);
  LineAppendFill(line, 5, " ");
  LineAppendText(line, name);
  LineAppendText(line, " = ");
  if (labelLength > 0) {
    LineAppendText(line, std::string_view(label.data(), static_cast<size_t>(labelLength)));
  } else if (isString) {
    LineAppendName(line, std::string_view(value.c, 8), 1, std::min(stringWidth, 8));
  } else {
    std::array<char, kFieldCap> text{};
    const int32_t n = host::OBOCV(value, f.type, f.width, f.decimals, text);
    LineAppendText(line, std::string_view(text.data(), static_cast<size_t>(n)));
  }
  host::DSPLCK(1, 2);
  LineEmit(1, 2, line);
}

}  // namespace

BaselineRow baselineRowValues(double H, double variance, double meanXb) {
  double undefined = 0.0;
  host::PCINMS(undefined);
  const double mchbig = host::CMNMCH.mchbig;
  BaselineRow row{};
  if (H == 0.0) return {0.0, 1.0, undefined, 0.0};
  if (H == mchbig) return {undefined, 0.0, undefined, undefined};
  row.survival = -H > kExpFloor ? std::exp(-H) : 0.0;
  // The standard error is sqrt(variance) * exp(-H), formed as a logarithm so that a tiny product
  // is cut to 0 at the floor. With H = 0.5 and variance 0.04, survival is 0.6065 and the error 0.2
  // * 0.6065 = 0.1213.
  const double v = variance > 0.0 ? 0.5 * std::log(variance) - H : kExpFloor;
  row.se = variance > 0.0 && v > kExpFloor ? std::exp(v) : 0.0;
  const double l = std::log(H) - meanXb;
  // This is H exp(-meanXb): H = 0.5 and meanXb = 0.2 give 0.4094. A result too large for exp
  // becomes the undefined marker, one too small becomes 0.
  row.baselineHazard = l <= kExpFloor ? 0.0 : l < kExpCeiling ? std::exp(l) : undefined;
  row.meanHazard = H;
  return row;
}

void CxBaselineTable(host::WorkArea& wa, int32_t ncovar, const double* beta, const double* xmean,
                     int32_t timevar, int32_t stratvar, int32_t nstrat,
                     const host::Cell8* strval, const int32_t* batlast, const double* batime,
                     const double* basurv, const double* basse) {
  (void)wa;
  const double meanXb = host::DDOT(ncovar, beta, 1, xmean, 1);
  host::DICGET(timevar);
  // Must come before DICGET(stratvar), which makes another entry current.
  const PrintFormat timeFormat = currentFormat();
  const int32_t tw = timeFormat.width;
  // Puts the end of the title "Time" over the end of the time field: a width of 8 gives an indent
  // of 4.
  const int32_t indent = std::max(0, tw - 4);
  std::array<char, 8> nameBuffer{};
  std::string_view name;
  if (stratvar != 0) {
    host::DICGET(stratvar);
    std::copy_n(host::CMADIC.varname, 8, nameBuffer.begin());
    name = std::string_view(nameBuffer.data(),
                            static_cast<size_t>(host::ICHWDC(std::string_view(nameBuffer.data(), 8), 1, 8, 32)));
  }
  std::array<char, 256> line{};
  for (int32_t s = 1; s <= nstrat; ++s) {
    // batlast holds 1-based last rows: with limits 3 and 8, stratum 2 runs from row 4 to row 8.
    const int32_t first = s == 1 ? 1 : batlast[s - 2] + 1;
    const int32_t last = batlast[s - 1];
    const int32_t needed = 5 + (stratvar != 0 ? 2 : 0) + (last - first + 1);
    const int32_t left = host::DSPLRM(1);
    // A stratum that does not fit moves to a new page only when 20 lines or fewer are left;
    // otherwise it starts here and runs on.
    if (left < needed && left <= 20) host::DSPLCK(1, -1);
    if (stratvar != 0) stratumHeading(stratvar, name, strval[s - 1], line);

    LineStart(line);
    LineAppendFill(line, indent + 10, " ");
    LineAppendText(line, "Baseline   ---- At mean of covariates ---");
    host::DSPLCK(1, 5);
    LineEmit(1, 3, line);
    LineStart(line);
    LineAppendFill(line, indent, " ");
    LineAppendText(line, "Time    Cum Hazard   Survival       SE   Cum Hazard");
    LineEmit(1, 1, line);
    LineStart(line);
    LineEmit(1, 1, line);

    for (int32_t j = first; j <= last; ++j) {
      // basurv supplies H, not the survival, and basse the variance, not its root.
      const BaselineRow row = baselineRowValues(basurv[j - 1], basse[j - 1], meanXb);
      std::array<char, kFieldCap> text{};
      host::OBOCV(batime[j - 1], timeFormat.type, tw, timeFormat.decimals, text);
      LineStart(line);
      if (tw < 4) LineAppendFill(line, 4 - tw, " ");
      LineAppendText(line, std::string_view(text.data(), static_cast<size_t>(tw)));
      LineAppendFill(line, 4, " ");
      LineAppendReal(line, row.baselineHazard, 10, 4, 0.001);
      LineAppendText(line, " ");
      LineAppendReal(line, row.survival, 10, 4, 0.001);
      LineAppendText(line, " ");
      LineAppendReal(line, row.se, 8, 4, 0.001);
      LineAppendText(line, " ");
      LineAppendReal(line, row.meanHazard, 12, 4, 0.0);
      host::DSPLCK(1, 1);
      LineEmit(1, 1, line);
    }
  }
}

}  // namespace cox
