// The survival-table file: per split group, stratum and event time the baseline survival, its
// standard error and the cumulative hazard, at the covariate means and for every pattern.
#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "coxreg/command/cox_block.h"
#include "coxreg/files/output_files.h"
#include "coxreg/shared/output_line.h"
#include "host/blocks.h"
#include "host/dict.h"
#include "host/files.h"

namespace cox {
namespace {

// exp() is not taken of 709 or more: the value is not representable.
inline constexpr double kExpLimit = 709.0;

struct SeriesNames {
  std::string_view prefix;  // "SUR_", "SE_", "HAZ_"
  std::string_view base;    // label at the baseline
  std::string_view mean;    // label at the covariate means
  std::string_view pattern; // label at pattern p, followed by p
};
constexpr SeriesNames kSeries[] = {
    {"SUR_", "Baseline survival function", "Survival function at the mean",
     "Survival function at pattern "},
    {"SE_", "Baseline standard error of survival", "Std. error of survival at the mean",
     "Std. error of survival at pattern "},
    {"HAZ_", "Baseline cumulative hazard function", "Cumulative hazard function at the mean",
     "Cum. hazard function at pattern "},
};

void defineValue(std::string_view name, std::string_view label) {
  host::VRLBLC(label, static_cast<int32_t>(label.size()));
  host::CMNDIC.prtfmt = host::CMNDIC.wrtfmt = host::DIFENC(5, 6, 4);
  host::CMNDIC.width = 0;
  host::CMNDIC.nvlab = 0;
  host::CMNDIC.vlabref = 0;
  host::CMNDIC.missty = 0;
  std::memset(host::CMADIC.varname, ' ', 8);
  std::memcpy(host::CMADIC.varname, name.data(), std::min<size_t>(name.size(), 8));
  host::DICPUT(0, 0);
}

bool inRange(double x) { return x >= host::CMNMCH.mchlo && x <= host::CMNMCH.mchhi; }

// exp(a) when a is below the limit and the result is in range, else system-missing.
double boundedExp(double a) {
  if (!(a <= kExpLimit)) return host::kSysmis;
  const double e = std::exp(a);
  return inRange(e) ? e : host::kSysmis;
}

// exp(-exp(a)), 0.0 when a is not below the limit.
double survivalAt(double a) { return a <= kExpLimit ? std::exp(-std::exp(a)) : 0.0; }

// SE of survival exp(-exp(c)) with log-scale offset a (a = c - L): exp(a - exp(c) + l).
double survivalError(double a, double c, double halfLogV) {
  if (!(c <= kExpLimit)) return host::kSysmis;
  return boundedExp(a - std::exp(c) + halfLogV);
}

// The pattern count the file's dictionary was made with (by the first split group): every
// record carries exactly that many pattern values, whatever a later group finds.
int32_t tablePatterns = 0;

}  // namespace

void CxTableDictionary(host::WorkArea& wa, int32_t npat) {
  const CoxBlock& b = CXBLK;
  const int32_t active = host::CMNDIC.dicsel;
  int32_t file = 0;
  host::DICRDI(file);
  host::DICRDA(file, host::CMNGLB.splitvar, host::CMNGLB.nsplit,
               host::CMNGLB.nsplit + 3 * npat + 8);
  if (b.stratvar != 0) host::DICRDA(file, &b.stratvar, 1, 1);
  host::DICRDA(file, &b.timevar, 1, 1);
  host::CMNDIC.dicsel = file;
  tablePatterns = npat;
  for (const SeriesNames& s : kSeries) {
    defineValue(std::string(s.prefix) + "0", s.base);
    defineValue(std::string(s.prefix) + "M", s.mean);
    for (int32_t p = 1; p <= npat; ++p) {
      std::array<char, 50> label;
      velkreg::LineStart(label);
      velkreg::LineAppendText(label, s.pattern);
      velkreg::LineAppendInteger(label, p, 0);
      std::array<char, 8> name;
      name.fill(' ');
      int32_t digits = 0;
      host::JOIN(name, s.prefix, p, int32_t(s.prefix.size()) + 1, digits);
      defineValue(std::string_view(name.data(), name.size()), velkreg::LineText(label));
    }
  }
  CxOutfileListing(wa, "Table file", b.tabunit);
  host::DICTRU(0);
  host::CMNDIC.dicsel = active;
}

void CxTableRecords(int32_t npat, const double* xb, double m, const int32_t* batlast,
                    const double* batime, const double* basurv, const double* basse,
                    const double* strval) {
  const CoxBlock& b = CXBLK;
  const auto series = static_cast<size_t>(tablePatterns) + 2;
  std::vector<double> sur(series), se(series), haz(series);
  int32_t previousLast = 0;
  for (int32_t s = 1; s <= b.nstrat; ++s) {
    for (int32_t i = previousLast + 1; i <= batlast[s - 1]; ++i) {
      const double h = basurv[i - 1];
      const double v = basse[i - 1];
      // H of mchbig marks survival that reached 0; a negative or non-finite H or V has no
      // logarithm and gives the defaults (0 survival, missing SE and hazard).
      const bool valid = h != host::CMNMCH.mchbig && std::isfinite(h) && h >= 0.0;
      const bool seValid = valid && v != host::kSysmis && std::isfinite(v) && v >= 0.0;
      const double logH = valid ? std::log(h) : 0.0;   // -inf for H = 0: exp gives the limits
      const double halfLogV = seValid ? std::log(v) / 2.0 : 0.0;
      for (size_t k = 0; k < series; ++k) {
        // k = 0 the baseline (offset m), 1 the means (H itself), 2.. pattern k-1.
        sur[k] = 0.0;
        se[k] = host::kSysmis;
        haz[k] = host::kSysmis;
        if (k >= 2 && int32_t(k) - 2 >= npat) {  // a pattern this group does not have
          sur[k] = host::kSysmis;
          continue;
        }
        if (!valid) continue;
        if (k == 1) {
          sur[k] = std::exp(-h);
          if (seValid) se[k] = boundedExp(halfLogV - h);
          haz[k] = inRange(h) ? h : host::kSysmis;
          continue;
        }
        const double offset = k == 0 ? m : xb[k - 2] + m;
        const double a = offset + logH;
        sur[k] = survivalAt(a);
        if (seValid) se[k] = survivalError(offset, a, halfLogV);
        haz[k] = boundedExp(a);
      }
      if (host::CMNGLB.nsplit > 0)
        host::FBWRIT(b.tabunit, host::CMNGLB.splitval, host::CMNGLB.nsplit, 8, false);
      if (b.stratvar != 0) host::FBWRIT(b.tabunit, &strval[s - 1], 1, 8, false);
      host::FBWRIT(b.tabunit, &batime[i - 1], 1, 8, false);
      host::FBWRIT(b.tabunit, sur.data(), int32_t(series), 8, false);
      host::FBWRIT(b.tabunit, se.data(), int32_t(series), 8, false);
      host::FBWRIT(b.tabunit, haz.data(), int32_t(series), 8, false);
    }
    previousLast = batlast[s - 1];
  }
}

}  // namespace cox
