// The coefficient file: one numeric variable per design column after the split variables, one
// record per split group holding the group's split values and its coefficients.
#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "coxreg/command/cox_block.h"
#include "coxreg/estimation.h"
#include "coxreg/files/output_files.h"
#include "coxreg/fit/term_table.h"
#include "coxreg/shared/output_line.h"
#include "host/blocks.h"
#include "host/dict.h"
#include "host/files.h"
#include "host/workarea.h"

namespace cox {
namespace {

inline constexpr int32_t kCoefficientLabelWidth = 40;

int32_t decimalDigits(int32_t m) {
  int32_t digits = 1;
  for (; m >= 10; m /= 10) ++digits;
  return digits;
}

// The stem of a term's names before any clash: "INT_" for an interaction, else the
// variable's name cut so that stem and the largest column number fit in 8 characters.
std::string termStem(int32_t variable, int32_t nvar, int32_t columns) {
  if (nvar > 1) return "INT_";
  const int32_t room = std::max(2, 7 - decimalDigits(columns));
  host::DICGET(variable);
  std::string_view name(host::CMADIC.varname, 8);
  name = name.substr(0, std::min(name.find(' '), name.size()));
  return std::string(name.substr(0, std::min<size_t>(room, name.size()))) + "_";
}

// Defines the numeric variable `name` with `label` in the selected (file) dictionary.
void defineCoefficient(const std::array<char, 8>& name, std::string_view label) {
  host::VRLBLC(label, static_cast<int32_t>(label.size()));
  host::CMNDIC.prtfmt = host::CMNDIC.wrtfmt = host::DIFENC(5, 8, 5);
  host::CMNDIC.width = 0;
  host::CMNDIC.nvlab = 0;
  host::CMNDIC.vlabref = 0;
  host::CMNDIC.missty = 0;
  std::memcpy(host::CMADIC.varname, name.data(), 8);
  host::DICPUT(0, 0);
}

}  // namespace

void CxCoefficientDictionary(host::WorkArea& wa, int32_t* termTable) {
  const CoxBlock& b = CXBLK;
  const int32_t active = host::CMNDIC.dicsel;
  int32_t file = 0;
  host::DICRDI(file);
  host::DICRDA(file, host::CMNGLB.splitvar, host::CMNGLB.nsplit, b.ncovar + host::CMNGLB.nsplit);
  for (int32_t t = 1; t <= b.ntrm; ++t) {
    const int32_t columns = termLastColumn(termTable, t) - termFirstColumn(termTable, t) + 1;
    host::CMNDIC.dicsel = active;
    std::string stem = termStem(wa.i32(host::Idx4{termVariableIndex(termTable, t)}),
                                termVariableCount(termTable, t), columns);
    host::CMNDIC.dicsel = file;
    for (int32_t c = 1; host::DICSC2(stem, int32_t(stem.size()), columns); ++c)
      stem = "V" + std::to_string(c) + "_";
    for (int32_t k = 0; k < columns; ++k) {
      host::CMNDIC.dicsel = active;
      std::array<char, kCoefficientLabelWidth + 2> label;
      CxCategoryTermLabel(wa, t, termTable, kCoefficientLabelWidth, k, label, true);
      std::array<char, 8> name;
      name.fill(' ');
      int32_t digits = 0;
      host::JOIN(name, stem, k + 1, int32_t(stem.size()) + 1, digits);
      host::CMNDIC.dicsel = file;
      defineCoefficient(name, velkreg::LineText(label));
    }
  }
  host::CMNDIC.dicsel = file;
  CxOutfileListing(wa, "Coefficients file", b.coefunit);
  host::DICTRU(0);
  host::CMNDIC.dicsel = active;
}

void CxCoefficientRecord(const double* beta) {
  const CoxBlock& b = CXBLK;
  if (host::CMNGLB.nsplit + b.ncovar == 0) return;  // an empty file takes no records
  if (host::CMNGLB.nsplit > 0)
    host::FBWRIT(b.coefunit, host::CMNGLB.splitval, host::CMNGLB.nsplit, 8, false);
  if (b.ncovar > 0) host::FBWRIT(b.coefunit, beta, b.ncovar, 8, false);
}

}  // namespace cox
