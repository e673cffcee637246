// The new variables of SAVE: their names (from the roots of the requests), their dictionary
// entries with labels and formats, and the listing of what was added.
#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <string_view>

#include "coxreg/command/cox_block.h"
#include "coxreg/estimation.h"
#include "coxreg/files/save_merge.h"
#include "coxreg/fit/term_table.h"
#include "coxreg/shared/output_line.h"
#include "host/blocks.h"
#include "host/dict.h"
#include "host/errors.h"
#include "host/listing.h"
#include "host/lists.h"
#include "host/workarea.h"

namespace cox {
namespace {

// These four numbers are positive so that CxAddSavedVariables passes them to host::ERROR. The
// negative kAlreadyReported stops that caller just the same but prints no second message.
inline constexpr int32_t kMsgNoName = 18905;
inline constexpr int32_t kMsgUserNameTaken = 18906;
inline constexpr int32_t kMsgDuplicateNames = 18907;
inline constexpr int32_t kMsgAttemptsExhausted = 18908;
inline constexpr int32_t kMaxAttempts = 999;
inline constexpr int32_t kAlreadyReported = -1;
inline constexpr int32_t kLabelRoom = 120;

// Label text of each SAVE type (1-based), up to the "/".
constexpr std::string_view kSaveLabels[] = {
    "",
    "Survival Function/",
    "Standard Error of Survival Function/",
    "Cumulative Hazard Function/",
    "Residual/",
    "Log(-Log(Survival Function))/",
    "Partial Residual for /",
    "X'Beta/",
    "Dfbeta for /",
};

// Types that give one new variable per visible design column; the other types give a single
// variable per request. nameAll and cxnvdi both branch on this, so their counts agree only while
// they share it.
bool perColumn(int32_t type) { return type == kSavePresid || type == kSaveDfbeta; }

// The root of request k (0-based) up to its first blank.
std::string_view rootOf(int32_t k) {
  // The root is a fixed-length field without a guaranteed terminator. The search set is passed
  // with its length of 2 so that the zero byte counts as a stop character too, and a root that
  // fills the field yields npos, which min turns into the full size.
  std::string_view root(CXBLK.saveroot[k], kSaveRootLength);
  return root.substr(0, std::min(root.find_first_of(" \0", 0, 2), root.size()));
}

std::string_view labelPrefix(int32_t type) {
  std::string_view entry = kSaveLabels[type];
  // Cutting at the slash keeps a blank in front of it, so "Dfbeta for /" gives "Dfbeta for " and
  // the column label can be appended directly.
  return entry.substr(0, entry.find('/'));
}

// Entries are numbered from 1 and are 8 blank-padded bytes with no terminator: entry 3 starts at
// byte 16. Readers must pass the length 8 explicitly.
char* slot(char* names, int32_t i) { return names + 8 * (i - 1); }
const char* slot(const char* names, int32_t i) { return names + 8 * (i - 1); }

// One attempt at naming every new variable. Returns true when all were named; false with
// status set (stop) or with status 0 (a default name is taken: try the next attempt).
bool nameAll(char* names, int32_t attempt, int32_t& count, int32_t& status, std::string& shown) {
  const CoxBlock& b = CXBLK;
  // Each attempt starts over at entry 1 and overwrites what a failed attempt left in the table.
  count = 0;
  for (int32_t k = 0; k < b.nsave; ++k) {
    const std::string_view root = rootOf(k);
    const auto r = static_cast<int32_t>(root.size());
    const bool byDefault = b.saveflag[k];
    const bool multi = perColumn(b.savetype[k]);
    // Hidden columns get no variable: with 6 columns of which 2 are hidden, a per-column request
    // makes 4 names, numbered 1 to 4.
    const int32_t values = multi ? b.ncovar - b.nhidcol : 1;
    for (int32_t v = 1; v <= values; ++v) {
      std::array<char, 8> name;
      name.fill(' ');
      if (byDefault) {
        bool failed = false;
        host::SVNAME(root, r, multi ? v : -1, attempt, name, failed);
        if (failed) {
          status = kMsgNoName;
          shown = std::string(root.substr(0, 8));
          return false;
        }
      } else if (multi) {
        int32_t digits = 0;
        // The number goes right behind the root, at position r + 1, so root DFB yields DFB1, DFB2
        // and so on.
        host::JOIN(name, root, v, r + 1, digits);
      } else {
        std::copy_n(root.begin(), std::min<size_t>(root.size(), 8), name.begin());
      }
      const std::string_view text(name.data(), name.size());
      // This compares with the dictionary only, not with names formed earlier in the same attempt;
      // cxnvnm looks for those afterwards. A root given by the user does not vary with the attempt
      // number, so a clash there ends the search, while a default name gets another try.
      if (host::DICSCH(text) != 0) {
        if (!byDefault) {
          status = kMsgUserNameTaken;
          shown = std::string(text);
        }
        return false;
      }
      // The count runs on past svnvar but nothing is stored there, because the table has room for
      // svnvar names plus one spare entry.
      if (++count > b.svnvar) {
        host::ASSERT("iname .le. svnvar", "cxnvnm");
        continue;
      }
      std::memcpy(slot(names, count), name.data(), 8);
    }
  }
  return true;
}

}  // namespace

void cxnvnm(host::WorkArea& /*wa*/, char* names, int32_t& status) {
  status = 0;
  std::string shown;
  bool named = false;
  // Status ends the loop as well as success, so a failure that a new attempt cannot cure is not
  // repeated 999 times.
  for (int32_t attempt = 1; attempt <= kMaxAttempts && !named && status == 0; ++attempt) {
    int32_t count = 0;
    named = nameAll(names, attempt, count, status, shown);
    if (!named) continue;
    if (count != CXBLK.svnvar) host::ASSERT("iname .eq. svnvar", "cxnvnm");
    const int32_t n = std::min(count, CXBLK.svnvar);
    // Each name is compared with the j - 1 names before it, which finds two requests that produced
    // the same name. This is fatal even for default names; no further attempt is made.
    for (int32_t j = 2; j <= n && status == 0; ++j) {
      if (host::IW8NXI(std::string_view(slot(names, j), 8), names, j - 1)) {
        status = kMsgDuplicateNames;
        shown = std::string(slot(names, j), 8);
      }
    }
  }
  if (status != 0) {
    std::array<char, 24> line;
    line.fill(' ');
    constexpr std::string_view kLead = "Error involving ";
    std::copy(kLead.begin(), kLead.end(), line.begin());
    // The lead text is 16 characters and the name at most 8, which exactly fills the 24-character
    // line.
    std::copy_n(shown.begin(), std::min<size_t>(shown.size(), 8), line.begin() + kLead.size());
    host::DSPLCK(2, 2);
    host::DSPLST(2, 2, std::string_view(line.data(), line.size()), 24);
  } else if (!named) {
    // No single name is to blame when the attempts run out, so the "Error involving" line is left
    // out.
    status = kMsgAttemptsExhausted;
  }
}

void cxnvdi(host::WorkArea& wa, const char* names, int32_t* termTable, int32_t& status) {
  const CoxBlock& b = CXBLK;
  status = 0;
  // Taken once before anything is added, this is the variable count the dictionary will reach, and
  // every DICPUT gets the same figure.
  const int32_t hint = host::DICGNV() + b.svnvar;
  int32_t defined = 0;
  // Puts one variable into the dictionary through the host's shared entry fields. Names are taken
  // in table order, so the calls below must follow the same request and column order as nameAll or
  // labels would land on the wrong variables.
  auto define = [&](std::string_view label) {
    if (++defined > b.svnvar) {
      host::ASSERT("iname .le. svnvar", "cxnvdi");
      return;
    }
    std::memcpy(host::CMADIC.varname, slot(names, defined), 8);
    host::VRLBLC(label, static_cast<int32_t>(label.size()));
    host::CMNDIC.width = 0;
    host::CMNDIC.prtfmt = host::CMNDIC.wrtfmt = host::DIFENC(5, 8, 5);
    host::CMNDIC.nvlab = 0;
    host::CMNDIC.missty = 0;
    host::CMNDIC.vlabref = 0;
    host::DICPUT(0, hint, wa);
    if (host::CMNGLB.errflag) status = kAlreadyReported;  // the entry was refused
  };
  for (int32_t k = 0; k < b.nsave && status == 0; ++k) {
    const std::string_view prefix = labelPrefix(b.savetype[k]);
    if (!perColumn(b.savetype[k])) {
      define(prefix);
      continue;
    }
    // The prefix uses part of the 120 characters: "Partial Residual for " takes 21 and leaves 99
    // for the column label.
    const auto room = kLabelRoom - static_cast<int32_t>(prefix.size());
    for (int32_t t = 1; t <= b.ntrm && status == 0; ++t) {
      // Skipping hidden terms matches the ncovar - nhidcol names that nameAll formed per request.
      if (termHidden(termTable, t)) continue;
      const int32_t firstColumn = termFirstColumn(termTable, t);
      for (int32_t c = firstColumn; c <= termLastColumn(termTable, t) && status == 0; ++c) {
        std::array<char, kLabelRoom + 2> column;
        CxCategoryTermLabel(wa, t, termTable, room, c - firstColumn, column, true);
        std::string label(prefix);
        label += velkreg::LineText(column);
        define(std::string_view(label).substr(0, kLabelRoom));
      }
    }
  }
  if (status == 0 && defined != b.svnvar) host::ASSERT("iname .eq. svnvar", "cxnvdi");
}

void CxListNewVariables(host::WorkArea& /*wa*/, int32_t first) {
  // The 12 positions are the two blanks, the 8-character name and the two blanks printed before
  // each label.
  const int32_t labelWidth = host::CMNGLB.pagewidth - 12;
  const int32_t last = host::DICGNV();
  const int32_t count = last - first + 1;
  // The heading should stay with the start of its list: 3 variables ask for 8 lines, while a long
  // list asks for no more than 30.
  if (std::min(30, count + 5) > host::DSPLRM(1)) host::DSPLCK(1, -1);
  std::array<char, 256> line;
  velkreg::LineStart(line);
  velkreg::LineAppendInteger(line, count, 0);
  velkreg::LineAppendText(line, " New variables have been added:");
  host::DSPLCK(1, 5);
  velkreg::LineEmit(1, 2, line);
  velkreg::LineStart(line);
  velkreg::LineAppendText(line, "  Name      Label");
  velkreg::LineEmit(1, 2, line);
  host::DSPLST(1, 1, " ", 1);
  std::array<char, 256> label;
  for (int32_t v = first; v <= last; ++v) {
    host::DICGET(v);
    int32_t length = 0;
    host::VRLABG(labelWidth, std::span<char>(label.data(), labelWidth), length);
    velkreg::LineStart(line);
    velkreg::LineAppendText(line, "  ");
    velkreg::LineAppendText(line, std::string_view(host::CMADIC.varname, 8));
    velkreg::LineAppendText(line, "  ");
    if (length > 0) velkreg::LineAppendText(line, std::string_view(label.data(), length));
    host::DSPLCK(1, 1);
    velkreg::LineEmit(1, 1, line);
  }
}

}  // namespace cox
