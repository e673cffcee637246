// The DfBeta table, the naming and defining of the SAVE variables, and the values each case
// stores in them.
#include "logistic/cases/saved_variables.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

#include "host/blocks.h"
#include "host/dict.h"
#include "host/editing.h"
#include "host/listing.h"
#include "host/lists.h"
#include "host/pool.h"
#include "host/rowprint.h"
#include "logistic/command/lr_blocks.h"
#include "logistic/command/lr_support.h"
#include "logistic/command/lr_terms.h"
#include "logistic/estimation/lr_models.h"

namespace lgr {
namespace {

using host::Idx4;
using host::Idx8;

// Turns the SAVE requests into new dictionary variables and fills them for each case.
// LrBuildDfbetaTable walks the final model of each split group and marks the parameters that occur
// in any of them, so groups with different models share one set of DfBeta variables.
// LrDefineSavedVariables then gets the names, adds the variables and writes their dictionary
// positions over the marks, into the save records and into LRSPL.cwvalue. LrStoreSavedValues uses
// those positions as addresses in the case, so the order must be build, define, store.
constexpr int32_t kTextWidth = 120;

// Returns a reference because GETMEM and FREMEM are handed the table cell itself as the home of a
// block's handle or size. Entries and fields both count from 1.
int32_t& dfbetaWord(host::WorkArea& wa, int32_t e, int32_t f) {
  return wa.i32(Idx4{RecordCell(LRSPL.cwvars, e, tbl::kDbCells, f)});
}
int32_t groupValueTables(host::WorkArea& wa, int32_t g) {
  return wa.i32(Idx4{LRSPL.valuetables + g - 1});
}
int32_t saveRecord(host::WorkArea& wa, int32_t k) { return wa.i32(Idx4{LROPT.savelist + k - 1}); }
int32_t recordWord(host::WorkArea& wa, int32_t record, int32_t f) {
  return wa.i32(Idx4{record + f - 1});
}

// Calls visit(entry, position) for each parameter of each group's final model in turn, with
// the group's value tables.
template <class Visit>
void forEachFinalParameter(host::WorkArea& wa, Visit visit) {
  // The walk moves the shared cursor LRMOD.finalpos, so it must not run inside another walk of the
  // final models; it leaves the cursor past the last group.
  LrResetFinalModels();
  for (int32_t g = 1; g <= LRSPL.nsplits; ++g) {
    const int32_t model = LrNextFinalModel(wa);
    int32_t count = 0, list = 0, firstcols = 0;
    LrModelTermList(model, 2, count, list, firstcols, wa);
    const int32_t vt = groupValueTables(wa, g);
    for (int32_t t = 0; t < count; ++t) {
      const int32_t e = wa.i32(Idx4{list + t});
      if (LrEntryCell(wa, e, tbl::kVeType) == kEntryNumeric) {
        visit(e, 1);
        continue;
      }
      // The column list holds the positions this group kept, which may have gaps: a list of 1, 3
      // visits positions 1 and 3 and passes over 2.
      const int32_t ncols = LrValueCell(wa, vt, e, tbl::kVtNcols);
      const int32_t collist = LrValueCell(wa, vt, e, tbl::kVtColList);
      for (int32_t j = 0; j < ncols; ++j) visit(e, wa.i32(Idx4{collist + j}));
    }
  }
}

// Names are packed 8 bytes apart with no terminator, so name i starts at byte 8 * i.
void setName(char* names, int32_t i, const char* name8) { std::memcpy(names + 8 * i, name8, 8); }

}  // namespace

void LrResetFinalModels() { LRMOD.finalpos = 1; }

// Each successful call moves the cursor on by one. With two split groups, the third call after a
// reset returns 0 and leaves the cursor where it is.
int32_t LrNextFinalModel(host::WorkArea& wa) {
  if (LRMOD.finals == 0 || LRMOD.finalpos < 1 || LRMOD.finalpos > LRSPL.nsplits) return 0;
  return wa.i32(Idx4{LRMOD.finals + LRMOD.finalpos++ - 1});
}

bool LrModelFitted(int32_t model, host::WorkArea& wa) {
  const LrModelRecord* rec = LrModelInUse(wa, model);
  return rec != nullptr && rec->state == kStateFitted;
}

void LrFreeDfbetaTable(host::WorkArea& wa) {
  LrSplitState& s = LRSPL;
  if (s.cwvars == 0) return;
  // The mark blocks go first, since their handles and sizes are kept in the table released after
  // them.
  for (int32_t e = 1; e <= LROPT.nvars; ++e)
    host::FREMEM(dfbetaWord(wa, e, tbl::kDbMarks), 4, 4, dfbetaWord(wa, e, tbl::kDbMarksSize), wa);
  host::FREMEM(s.cwvars, 4, 4, s.cwvarsize, wa);
  s.cwvars = s.cwvarsize = 0;
}

// Works in two passes over the final models, because the size of an entry's mark block is known
// only after every group has been seen. If one group keeps position 1 of an entry and another
// keeps position 3, the first pass records 3 and the second sets marks 1 and 3. Any table from an
// earlier build is released first.
void LrBuildDfbetaTable(host::WorkArea& wa, int32_t& status) {
  status = 0;
  LrSplitState& s = LRSPL;
  LrFreeDfbetaTable(wa);
  host::GETMEM(s.cwvars, 4, tbl::kDbCells * LROPT.nvars, 4, s.cwvarsize, wa);
  if (s.cwvarsize < tbl::kDbCells * LROPT.nvars) {
    host::FREMEM(s.cwvars, 4, 4, s.cwvarsize, wa);
    // The zero handle is what the other functions read as "no table", so it must not keep a block
    // that fell short.
    s.cwvars = s.cwvarsize = 0;
    status = kLrExhausted;
    return;
  }
  forEachFinalParameter(wa, [&](int32_t e, int32_t position) {
    int32_t& n = dfbetaWord(wa, e, tbl::kDbPositions);
    n = std::max(n, position);
  });
  for (int32_t e = 1; e <= LROPT.nvars; ++e) {
    const int32_t n = dfbetaWord(wa, e, tbl::kDbPositions);
    // An entry that no final model uses gets no mark block; later loops run up to its position
    // count and so never touch its marks.
    if (n <= 0) continue;
    host::GETMEM(dfbetaWord(wa, e, tbl::kDbMarks), 4, n, 4, dfbetaWord(wa, e, tbl::kDbMarksSize),
                 wa);
    if (dfbetaWord(wa, e, tbl::kDbMarksSize) < n) {
      // Also gives back the mark blocks already taken for earlier entries.
      LrFreeDfbetaTable(wa);
      status = kLrExhausted;
      return;
    }
  }
  forEachFinalParameter(wa, [&](int32_t e, int32_t position) {
    wa.i32(Idx4{dfbetaWord(wa, e, tbl::kDbMarks) + position - 1}) = 1;
  });
  // Counts after all marks are set, so a parameter shared by several groups counts once.
  for (int32_t e = 1; e <= LROPT.nvars; ++e) {
    int32_t marked = 0;
    for (int32_t p = 1; p <= dfbetaWord(wa, e, tbl::kDbPositions); ++p)
      marked += wa.i32(Idx4{dfbetaWord(wa, e, tbl::kDbMarks) + p - 1}) != 0;
    dfbetaWord(wa, e, tbl::kDbMarked) = marked;
  }
}

// The DfBeta of the constant is not in this count; callers handle it apart through LROPT.constant.
int32_t LrDfbetaCount(host::WorkArea& wa) {
  if (LRSPL.cwvars == 0) return 0;
  int32_t n = 0;
  for (int32_t e = 1; e <= LROPT.nvars; ++e) n += dfbetaWord(wa, e, tbl::kDbMarked);
  return n;
}

void LrSavedLabel(int32_t code, char* text, int32_t& length) {
  static constexpr std::string_view kLabels[] = {
      "Predicted Value", "Predicted Group", "Residual",
      "Studentized Residual", "Leverage", "Cook's Distance",
      "Standardized Residual", "Deviance", "Logit Residual"};
  // The text is padded with blanks and has no terminator, so it must travel with its length. A
  // code outside 1..9 gives blanks and length 0.
  std::memset(text, ' ', kTextWidth);
  length = 0;
  if (code < 1 || code > 9) return;
  const std::string_view label = kLabels[code - 1];
  std::memcpy(text, label.data(), label.size());
  length = int32_t(label.size());
}

void LrDfbetaLabel(int32_t entry, int32_t position, char* text, int32_t& length,
                   int32_t valueTables, host::WorkArea& wa) {
  std::memset(text, ' ', kTextWidth);
  if (entry == 0) {
    std::memcpy(text, "Dfbeta for the constant", 23);
    length = 23;
    return;
  }
  std::memcpy(text, "Dfbeta for ", 11);
  // Columns count from 1: the prefix fills 11 characters, so the parameter's label starts at
  // column 12.
  int32_t column = 12;
  bool done = false;
  const int32_t type = LrEntryCell(wa, entry, tbl::kVeType);
  if (type == kEntryInteraction)
    LrTermLabel(entry, position, valueTables, text, kTextWidth, column, false, done, wa);
  else
    LrCategoryLabel(entry, type == kEntryNumeric ? 0 : position, valueTables, text, kTextWidth,
                    column, true, done, wa);
  if (done) {
    length = host::ICHWDN(std::string_view(text, kTextWidth), kTextWidth, ' ');
  } else {
    // Clears whatever part of an unfinished label was written, leaving the prefix alone; its
    // length of 11 includes the closing blank.
    std::memset(text + 11, ' ', kTextWidth - 11);
    length = 11;
  }
}

// Tries run numbers 1 to 999 until no new name is in the dictionary. One clash discards the whole
// set and starts again with the next run, so all default names of a command carry the same run
// number. The names come out as the save list, then the constant's DfBeta, then the other DfBetas,
// and nnew must equal their number.
void LrNameSavedVariables(int32_t nnew, char* names, host::WorkArea& wa, int32_t& status) {
  status = 0;
  for (int32_t run = 1;; ++run) {
    if (run > 999) {
      status = kLrNoRunNumber;
      return;
    }
    bool retry = false;
    int32_t i = 0;
    for (int32_t k = 1; k <= LROPT.nsave && !retry; ++k) {
      const int32_t record = saveRecord(wa, k);
      const char* root = wa.bytes(Idx4{record + tbl::kSiName - 1});
      char name[8];
      std::memcpy(name, root, 8);
      if (recordWord(wa, record, tbl::kSiNaming) == tbl::kSiNamingDefault) {
        bool error = false;
        host::NVNAME(std::string_view(root, 8), 3, -1, run, name, error);
        if (error) {
          status = kLrNameBuildFailed;
          return;
        }
      }
      if (host::DICSCH(std::string_view(name, 8)) != 0) retry = true;
      setName(names, i++, name);
    }
    if (!retry && LROPT.savedfb) {
      const int32_t record = LROPT.savedfbeta;
      const char* root = wa.bytes(Idx4{record + tbl::kSiName - 1});
      const bool given = recordWord(wa, record, tbl::kSiNaming) == tbl::kSiNamingGiven;
      // A given root is cut to six characters, leaving at least two of the eight for the parameter
      // number; a default root uses its first three and takes the run number as well.
      const int32_t rootLength =
          given ? std::min(host::ICHWDN(std::string_view(root, 8), 8, ' '), 6) : 3;
      const int32_t second = given ? -1 : run;
      // Returns false to stop the naming, for two different reasons: status is set for a final
      // failure, while retry alone asks for the next run.
      auto build = [&](int32_t first) {
        char name[8];
        std::memset(name, ' ', 8);
        bool error = false;
        host::NVNAME(std::string_view(root, 8), rootLength, first, second, name, error);
        if (error) {
          status = kLrNameBuildFailed;
          return false;
        }
        if (host::DICSCH(std::string_view(name, 8)) != 0) {
          // A name from a given root has no run number in it, so another run would build the same
          // name again; the clash is therefore final.
          if (given) {
            status = kLrDfbetaNameUsed;
            return false;
          }
          retry = true;
          return false;
        }
        setName(names, i++, name);
        return true;
      };
      // The constant takes number 0 and the marked parameters 1, 2 and so on, which keeps the
      // numbers of the others the same with or without a constant.
      bool going = !LROPT.constant || build(0);
      for (int32_t n = 1; going && n <= LrDfbetaCount(wa); ++n) going = build(n);
      if (status != 0) return;
    }
    if (retry) continue;
    // The dictionary search cannot see clashes among the new names themselves, as none of them has
    // been added yet, so each is compared with those before it.
    for (int32_t a = 1; a < nnew; ++a)
      if (host::IW8NXI(std::string_view(names + 8 * a, 8), names, a)) {
        status = kLrSaveNameClash;
        return;
      }
    return;
  }
}

void LrDefineSavedVariables(int32_t nnew, host::WorkArea& wa, int32_t& status) {
  status = 0;
  std::vector<char> names(size_t(8 * std::max(nnew, 1)), ' ');
  LrNameSavedVariables(nnew, names.data(), wa, status);
  if (status != 0) return;
  int32_t position = host::DICGNV() + 1;
  host::PUTSKP(1);
  host::PUTCPG(nnew + 3);
  host::PUT2SI("", 0, true, nnew, " new variables have been created.", 33, false, 0);
  host::PUT3SA("Name", 4, 3, 0, "Contents", 8, 16, 0, "", 0, 1, 0);
  host::PUTSKP(1);
  int32_t i = 0;
  // Takes the next name in the order LrNameSavedVariables wrote them, so the calls below must
  // follow that same order or names and labels would part. The caller must have filled CMNDIC with
  // the format first; the result is the position given to the variable.
  auto add = [&](std::string_view label, int32_t length) {
    const std::string_view name(names.data() + 8 * i++, 8);
    std::memcpy(host::CMADIC.varname, name.data(), 8);
    host::PUT3SA(name, 8, 3, 0, label, length, 16, 0, "", 0, 1, 0);
    host::VRLBLC(label, length);
    host::DICPUT(position, 0, wa);
    return position++;
  };
  // CMNDIC is shared and may still hold the dependent variable's width, labels and missing values
  // from DICGET, so every field is set anew for a plain number.
  auto numericFormat = [] {
    host::CMNDIC.width = 0;
    host::CMNDIC.nvlab = 0;
    host::CMNDIC.vlabref = 0;
    host::CMNDIC.missty = 0;
    host::CMNDIC.dmiss[0] = host::CMNDIC.dmiss[1] = host::CMNDIC.dmiss[2] = 0.0;
    host::CMNDIC.prtfmt = host::CMNDIC.wrtfmt = host::DIFENC(5, 11, 5);
  };
  char text[kTextWidth];
  int32_t length = 0;
  for (int32_t k = 1; k <= LROPT.nsave; ++k) {
    const int32_t record = saveRecord(wa, k);
    const int32_t code = recordWord(wa, record, tbl::kSiCode);
    // The predicted group is stored as one of the dependent variable's own values, so it takes
    // over that variable's description.
    if (code == kStatPgroup) {
      host::DICGET(LROPT.depvar);
      // A case slot is one 8-byte double, so a dependent variable of width 20, say, gives a new
      // variable of width 8 with the same format type and decimals.
      if (host::CMNDIC.width > 8) {
        int32_t type = 0, width = 0, decimals = 0;
        host::DIFDEC(host::CMNDIC.prtfmt, type, width, decimals);
        host::CMNDIC.width = 8;
        host::CMNDIC.prtfmt = host::CMNDIC.wrtfmt = host::DIFENC(type, 8, decimals);
      }
    } else {
      numericFormat();
    }
    LrSavedLabel(code, text, length);
    wa.i32(Idx4{record + tbl::kSiWord - 1}) = add(std::string_view(text, kTextWidth), length);
  }
  if (!LROPT.savedfb) return;
  // Before any group is current the split number can be below 1; the labels then come from the
  // first group's value tables.
  const int32_t vt = groupValueTables(wa, std::max(LRSPL.split, 1));
  if (LROPT.constant) {
    numericFormat();
    LrDfbetaLabel(0, 0, text, length, vt, wa);
    LRSPL.cwvalue = add(std::string_view(text, kTextWidth), length);
  }
  for (int32_t e = 1; e <= LROPT.nvars && LRSPL.cwvars != 0; ++e) {
    for (int32_t p = 1; p <= dfbetaWord(wa, e, tbl::kDbPositions); ++p) {
      // The mark changes meaning here, from "used" to the variable's position. With 21 as the next
      // position, marks 1, 0, 1 become 21, 0, 22.
      int32_t& mark = wa.i32(Idx4{dfbetaWord(wa, e, tbl::kDbMarks) + p - 1});
      if (mark != 1) continue;
      numericFormat();
      LrDfbetaLabel(e, p, text, length, vt, wa);
      mark = add(std::string_view(text, kTextWidth), length);
    }
  }
}

// The model must be the final model of the current group, because only parameters of final models
// have a variable behind their mark.
void LrStoreSavedValues(int32_t model, const double* statistics, const double* dfbeta,
                        host::WorkArea& wa) {
  auto slot = [&](int32_t position) -> double& {
    return wa.f64(Idx8{host::CMNGLB.casepos + position - 1});
  };
  for (int32_t k = 1; k <= LROPT.nsave; ++k) {
    const int32_t record = saveRecord(wa, k);
    const int32_t code = recordWord(wa, record, tbl::kSiCode);
    const int32_t position = recordWord(wa, record, tbl::kSiWord);
    double value = statistics[code - 1];
    // The statistic holds 0 or 1 for the group, which is replaced with the actual dependent value;
    // a system-missing result is stored unchanged.
    if (code == kStatPgroup && value != host::CMNGLB.sysmis) {
      double values[2] = {0, 0};
      LrDependentValues(values, wa);
      value = values[value == 0.0 ? 0 : 1];
    }
    slot(position) = value;
  }
  if (!LROPT.savedfb || LRSPL.cwvars == 0) return;
  // The dfbeta values lie close together in the order of this model's terms, with the constant
  // first, and m runs through them without gaps. The marks spread them over the shared variables:
  // with marks 21, 22, 23 and a column list of 1, 3, two successive values go to positions 21 and
  // 23.
  int32_t m = 0;
  if (LROPT.constant) slot(LRSPL.cwvalue) = dfbeta[m++];
  int32_t count = 0, list = 0, firstcols = 0;
  LrModelTermList(model, 2, count, list, firstcols, wa);
  const int32_t vt = groupValueTables(wa, LRSPL.split);
  for (int32_t t = 0; t < count; ++t) {
    const int32_t e = wa.i32(Idx4{list + t});
    const int32_t marks = dfbetaWord(wa, e, tbl::kDbMarks);
    if (LrEntryCell(wa, e, tbl::kVeType) == kEntryNumeric) {
      slot(wa.i32(Idx4{marks})) = dfbeta[m++];
      continue;
    }
    const int32_t ncols = LrValueCell(wa, vt, e, tbl::kVtNcols);
    const int32_t collist = LrValueCell(wa, vt, e, tbl::kVtColList);
    for (int32_t j = 0; j < ncols; ++j)
      slot(wa.i32(Idx4{marks + wa.i32(Idx4{collist + j}) - 1})) = dfbeta[m++];
  }
}

}  // namespace lgr
