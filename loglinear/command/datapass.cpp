// One split group's cases into the cell table, and the group's data reports.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string_view>
#include <vector>

#include "host/blocks.h"
#include "host/cases.h"
#include "host/dict.h"
#include "host/editing.h"
#include "host/errors.h"
#include "host/linebuffer.h"
#include "host/listing.h"
#include "host/tokens.h"
#include "loglinear/command/ll_block.h"
#include "loglinear/command/ll_command.h"
#include "loglinear/command/ll_listing.h"

namespace loglinear {

namespace {

constexpr double kTinyWeight = 2.3283064365386963e-10;  // 2^-32: weight of a case of weight <= 0

// The 1-based variable number var is taken from casepos, the start of the current case's row, so
// the result holds only until the next case is read.
double value(host::WorkArea& wa, int32_t var) {
  return wa.cell(host::Idx8{host::CMNGLB.casepos + var - 1}).d;
}

// The weight of the cases of positive weight at each level of each factor: level l of factor
// f at offset(f) + l - 1. A level is empty when this is 0, however small the weights are; the
// 2^-32 that a case of weight 0 or below adds to its cell does not make its level observed.
struct LevelWeights {
  std::array<int64_t, kLlMaxFactors> offset{};
  std::vector<double> weight;

  // Lays the factors' levels end to end. With factors of 2 and 3 levels the offsets are 0 and 2
  // and the table has 5 entries; level 3 of factor 2 is entry 2 + 3 - 1 = 4.
  void reset() {
    const LlBlock& b = llBlock();
    int64_t n = 0;
    for (int32_t f = 0; f < b.nfac; ++f) {
      offset[static_cast<size_t>(f)] = n;
      n += b.nlev[static_cast<size_t>(f)];
    }
    weight.assign(static_cast<size_t>(n), 0.0);
  }
  double& at(int32_t f, int32_t l) {
    return weight[static_cast<size_t>(offset[static_cast<size_t>(f - 1)] + l - 1)];
  }
};

// Reads cases up to the group break and keeps one total weight per cell, with running weighted
// means for covariates, cell weights and GRESID variables. No case is stored: an accepted case
// updates its cell and is gone. nmiss and nrange are only added to here, so the caller must zero
// them first.
void readCases(host::WorkArea& wa, LevelWeights& levels) {
  LlBlock& b = llBlock();
  b.abort = false;
  b.ncase = 0;
  double wsum = 0;
  levels.reset();
  std::array<int32_t, kLlMaxFactors> caseLevels{};
  auto obs = wa.vec1d(host::Idx8{b.ixobs}, b.ncell);
  std::fill_n(obs.data(), b.ncell, 0.0);
  if (b.ncov > 0) std::fill_n(&wa.f64(host::Idx8{b.ixcov}), int64_t{b.ncell} * b.ncov, 0.0);
  if (b.ngresv > 0) std::fill_n(&wa.f32(host::Idx4{b.ixgres}), int64_t{b.ncell} * b.ngresv, 0.0f);
  // Cell weights of the variable form start afresh for every group; a list holds throughout.
  const bool cwvar = b.hascweight && !b.cweightlist && b.casevar[0] != 0;
  // A cell that gets no case keeps the weight 1. The first case of a cell replaces the 1, because
  // the old mean enters with weight W = 0.
  if (cwvar) std::fill_n(&wa.f64(host::Idx8{b.ixcwt}), b.ncell, 1.0);
  bool reported = false;
  // Cases of a missing, zero or negative weight come to the rules below, not the host's.
  host::setPassWeights(host::PassWeights::All);
  for (;;) {
    host::OBSERV(wa);
    // The end of the file leaves before nwcase is set; LlDataPass tests the same flag and prints
    // nothing for this pass.
    if (host::CMNGLB.eofflag) return;
    if (host::CMNGLB.grpbreak) break;
    host::ATNJMP(wa);
    // After an abort the group is still read up to its break, so that the next group starts at its
    // own first case, but nothing more is accumulated.
    if (b.abort) continue;
    bool missing = false;
    for (int32_t i = b.ncov; i >= 1 && !missing; --i) {
      const int32_t var = wa.i32(host::Idx4{b.ixcvpos + i - 1});
      missing = host::QAMISS(value(wa, var), var, b.include, wa);
    }
    // A missing GRESID value would enter the cell means as a number.
    for (int32_t g = 1; g <= b.ngresv && !missing; ++g) {
      // Slot 0 of casevar is the cell weight variable, so the GRESID variables start at slot 1.
      const int32_t var = b.casevar[static_cast<size_t>(g)];
      missing = host::QAMISS(value(wa, var), var, b.include, wa);
    }
    if (!missing) {
      const host::Cell8* row = &wa.cell(host::Idx8{host::CMNGLB.casepos});
      missing = host::QLMISS(row, b.nfac, b.facvar.data(), b.include, wa);
    }
    if (missing) {
      ++b.nmiss;
      continue;
    }
    int64_t x = 0, by = 0;
    bool out = false;
    for (int32_t f = 0; f < b.nfac; ++f) {
      // loff is one less than the lowest value, which makes levels 1-based. With loff 2, a value
      // of 3.7 is truncated to 3 and becomes level 1. The test below is written as a negation so
      // that a NaN also counts as out of range.
      const double v = std::trunc(value(wa, b.facvar[static_cast<size_t>(f)])) -
                       b.loff[static_cast<size_t>(f)];
      const int32_t nl = b.nlev[static_cast<size_t>(f)];
      if (!(v >= 1 && v <= nl)) {
        out = true;
        break;
      }
      // The first nfacx factors build x and the others build by, the last factor of each varying
      // fastest. Two x factors of 2 and 3 levels at levels 2 and 3 give x = 1, then 1 * 3 + 2 = 5;
      // with ncellby 1 the cell is 5 + 0 + 1 = 6.
      int64_t& idx = f < b.nfacx ? x : by;
      idx = idx * nl + static_cast<int64_t>(v) - 1;
      caseLevels[static_cast<size_t>(f)] = static_cast<int32_t>(v);
    }
    if (out) {
      ++b.nrange;
      continue;
    }
    const auto k = static_cast<int32_t>(x * b.ncellby + by + 1);
    double w = 1.0;
    bool positive = true;
    if (host::CMNGLB.wgtvar != 0) {
      w = host::CMNGLB.casewt;
      // The weight is tested with false, not b.include. One missing weight aborts the group, and
      // reported keeps the message to one for the whole pass, shared with the cell weight test
      // below.
      if (host::QAMISS(w, host::CMNGLB.wgtvar, false, wa)) {
        if (!reported) host::ERROR(12756, 1, 3);
        reported = true;
        b.abort = true;
        continue;
      }
      positive = w > 0;
      if (!positive) w = kTinyWeight;
    }
    // W is the cell's weight before this case and W2 after it; obs(k) must not be updated until
    // the means below have used both. With W = 2, a mean of 5, and a new value 8 of weight 1, the
    // mean becomes (10 + 8) / 3 = 6.
    const double W = obs(k), W2 = W + w;
    double cw = 0;
    if (cwvar) {
      cw = value(wa, b.casevar[0]);
      // This test comes before any total or mean is touched, so a refused case leaves the cell as
      // it was.
      if (host::QAMISS(cw, b.casevar[0], b.include, wa)) {
        if (!reported) host::ERROR(12757, 1, 3);
        reported = true;
        b.abort = true;
        continue;
      }
    }
    wsum += w;
    for (int32_t i = b.ncov; i >= 1; --i) {
      double& m = wa.f64(host::Idx8{b.ixcov + (i - 1) * b.ncell + k - 1});
      m = (W * m + w * value(wa, wa.i32(host::Idx4{b.ixcvpos + i - 1}))) / W2;
    }
    if (cwvar) {
      double& m = wa.f64(host::Idx8{b.ixcwt + k - 1});
      m = (W * m + w * cw) / W2;
    }
    for (int32_t g = 1; g <= b.ngresv; ++g) {
      float& m = wa.f32(host::Idx4{b.ixgres + (g - 1) * b.ncell + k - 1});
      m = W2 == 0 ? 0.0f
                  : static_cast<float>((W * m + w * value(wa, b.casevar[static_cast<size_t>(g)])) / W2);
    }
    ++b.ncase;
    if (positive)
      for (int32_t f = 1; f <= b.nfac; ++f) levels.at(f, caseLevels[static_cast<size_t>(f - 1)]) += w;
    obs(k) = W2;
    // Without covariates, a cell holding just one case of weight 0 or below goes back to exactly
    // 0, and the next case then replaces its means. With covariates the small weight stays, so the
    // covariate means of such a case keep a share.
    if (obs(k) == kTinyWeight && b.ncov == 0) obs(k) = 0;
  }
  if (b.ncase == 0) b.abort = true;
  // The sum is rounded half up: 12.5 is reported as 13.
  b.nwcase = std::floor(wsum + 0.5);
}

void printLine(std::string_view text) {
  LlBlock& b = llBlock();
  host::PSBSET(b.line, b.linelen);
  host::PSBH(text, static_cast<int32_t>(text.size()));
  host::PSBEND();
  host::PRTSTR(b.line, b.linelen);
}

// A count (a whole number, of cases or of weights) 10 wide; exponent form when it is longer.
void countLine(double n, std::string_view text) {
  LlBlock& b = llBlock();
  host::PSBSET(b.line, b.linelen);
  host::PSBX(1);
  char field[10];
  host::ENCDCC(n, field, 1, 10, 0, 0.0);
  host::PSBH({field, 10}, 10);
  host::PSBH(text, static_cast<int32_t>(text.size()));
  host::PSBEND();
  host::PRTSTR(b.line, b.linelen);
}

// Lists the factor levels without observations; true when there is one.
bool emptyCategories(host::WorkArea& wa, LevelWeights& levels) {
  LlBlock& b = llBlock();
  bool first = true;
  for (int32_t f = 1; f <= b.nfac; ++f) {
    for (int32_t l = 1; l <= b.nlev[static_cast<size_t>(f - 1)]; ++l) {
      if (levels.at(f, l) > 0) continue;
      // The error and the headings wait for the first empty level, so a group without one prints
      // nothing here.
      if (first) {
        host::ERROR(12755, 1, 2);
        first = false;
        LlPageBreakIfShort(3);
        printLine("MISSING CATEGORIES");
        host::PRTBLK(1);
        printLine("VARIABLE    VALUE");
        host::PRTBLK(1);
      }
      host::PSBSET(b.line, b.linelen);
      host::PSBH(LlFactorName(wa, f), 8);
      host::PSBX(1);
      char field[8];
      // Adding loff turns the level back into the value found in the data: level 1 with loff 2
      // prints as 3.
      host::ENCDIC(b.loff[static_cast<size_t>(f - 1)] + l, field, 1, 8);
      host::PSBH({field, 8}, 8);
      host::PSBX(1);
      if (host::INAMCP(LlLevelLabel(wa, f, l), {field, 8}, 8) != 0) host::PSBH(LlLevelLabel(wa, f, l), 8);
      host::PSBEND();
      host::PRTSTR(b.line, b.linelen);
    }
  }
  return !first;
}

}  // namespace

// Tabulates the group first, then puts the command's settings back to their defaults and prints
// the reports. The order matters: the reports need the counts, and the empty-level check needs the
// level weights of the pass.
void LlDataPass(host::WorkArea& wa) {
  LlBlock& b = llBlock();
  b.nrange = b.nmiss = 0;
  b.ncell2 = b.ncell;
  LevelWeights levels;
  readCases(wa, levels);
  if (host::CMNGLB.errflag || host::CMNGLB.eofflag) return;
  host::DPHEAD(wa);
  host::PRTBLK(1);
  LlReserveLines(1);
  LlBanner();
  if (b.ncase == 0) {
    host::PRTBLK(1);
    printLine("*** NO cases accepted in this subfile. Processing skipped.");
    return;
  }
  // Settings left by an earlier group's designs must not carry over, so the defaults are restored
  // and the token stream is set back to restart; LlNext then loads the first token for whoever
  // parses next.
  b.delta = 0.5;
  b.iterate = 20;
  b.converge = 0.001;
  b.ndesigns = b.commanddesigns;  // the count of the first pass, whatever groups were skipped
  b.designno = 0;
  host::SSETPT(wa, b.TokenStream, b.restart - 1);
  LlNext(wa);
  for (int32_t f = 1; f <= b.nfac; ++f) {
    int32_t& p = b.cparm[static_cast<size_t>(f - 1)];
    // The contrast storage is given back before its pointer is cleared, otherwise the block would
    // be lost.
    if (p > 0) LlGive(p);
    p = 0;
    b.ctype[static_cast<size_t>(f - 1)] = kLlDeviation;
  }
  b.noest = b.prfreq = b.prresid = true;
  b.cweight = b.prdesign = b.effects = b.plotany = b.prcov = b.plotres = b.plotnorm =
      b.dsnseen = false;
  for (int32_t f = 1; f <= b.nfac; ++f) LlLevelSelections(wa, f);

  host::PRTBLK(1);
  printLine("DATA   Information");
  host::PRTBLK(1);
  countLine(b.ncase, " unweighted cases accepted.");
  countLine(b.nrange, " cases rejected because of out-of-range factor values.");
  countLine(b.nmiss, " cases rejected because of missing data.");
  countLine(b.nwcase, " weighted cases will be used in the analysis.");

  host::PRTBLK(2);
  LlReserveLines(9);
  printLine("FACTOR Information");
  host::PRTBLK(1);
  printLine("   Factor  Level  Label");
  LlReserveLines(3);
  for (int32_t f = 1; f <= b.nfac; ++f) {
    host::PSBSET(b.line, b.linelen);
    host::PSBX(3);
    host::PSBH(LlFactorName(wa, f), 8);
    char field[5];
    host::ENCDIC(b.nlev[static_cast<size_t>(f - 1)], field, 1, 5);
    host::PSBH({field, 5}, 5);
    host::PSBX(2);
    // VARLAB takes no variable number, so DICGET must select the factor first.
    host::DICGET(wa, b.facvar[static_cast<size_t>(f - 1)]);
    char label[32];
    int32_t len = 0;
    std::memset(label, ' ', sizeof label);
    host::VARLAB(label, 32, len);
    // The length is clamped because label holds 32 characters, whatever length VARLAB reports.
    host::PSBH({label, 32}, std::clamp(len, 0, 32));
    host::PSBEND();
    host::PRTSTR(b.line, b.linelen);
    LlReserveLines(1);
  }
  // An empty level ends the group here: abort is set and the design section is not printed.
  if (emptyCategories(wa, levels)) {
    b.abort = true;
    return;
  }
  host::PRTBLK(2);
  printLine("DESIGN Information");
  host::PRTBLK(1);
  host::PSBSET(b.line, b.linelen);
  char field[4];
  host::ENCDIC(b.ndesigns, field, 1, 4);
  host::PSBH({field, 4}, 4);
  // The lengths 13 and 15 count the leading blank and must change with the texts.
  host::PSBH(b.ndesigns < 2 ? " Design/Model" : " Designs/Models", b.ndesigns < 2 ? 13 : 15);
  host::PSBH(" will be processed.", 19);
  host::PSBEND();
  host::PRTSTR(b.line, b.linelen);
  host::PRTBLK(1);
  LlReserveLines(6);
  LlSeparatorLine();
}

}  // namespace loglinear
