// Routines that LOGLINEAR and HILOGLINEAR share: page control with the calling procedure's
// banner, the factor level-label table and the MISSING subcommand. Each procedure passes the
// fields of its own block that these routines read or set.
#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "host/workarea.h"

namespace llshared {

// Page state of the calling procedure: its "a page has just begun with the banner" flag and
// the routine that prints its banner (and repeats its registered titles).
struct LlPageContext {
  bool& newpage;
  std::function<void()> banner;
};

// Makes room for n lines (LINECT); prints the banner when this begins a page. n = 0 always
// begins a new page. Clears newpage first.
void LlReserveLines(const LlPageContext& page, int32_t n);

// A new page with the banner when fewer than n lines are left; otherwise nothing.
void LlPageBreakIfShort(const LlPageContext& page, int32_t n);

// The factor table as the calling procedure keeps it: per factor (index f - 1) its dictionary
// index, value offset (level k is value loff + k) and number of levels.
struct LlFactorTable {
  std::span<const int32_t> facvar;
  std::span<const int32_t> loff;
  std::span<const int32_t> nlev;
  int32_t nfac = 0;
  int32_t maxlev = 0;
};

// 8-character labels of every factor level into labels: maxlev rows by nfac columns, label of
// level k of factor f at characters ((f - 1) * maxlev + (k - 1)) * 8. A level without a value
// label gets its value, edited as a whole number. labels must hold maxlev * nfac * 8 chars.
void LlFactorLevelLabels(host::WorkArea& wa, std::span<char> labels, const LlFactorTable& t);

// What MISSING sets and how the calling procedure reports its faults.
struct LlMissingContext {
  int32_t& stream;          // the command's token-stream cell
  bool& include;            // user-missing values count as valid
  bool hostInclude = false; // the host's user-missing setting (what DEFAULT restores)
  bool& failed;             // set on a fault (the caller's abort or error flag)
  int32_t msgUnknown = 0;   // empty subcommand or unrecognised keyword
  int32_t msgSecond = 0;    // a second keyword that does not follow LISTWISE
};

// MISSING [=] LISTWISE | DEFAULT | EXCLUDE | INCLUDE. Entered with the subcommand keyword as
// the current token; leaves the stream at the slash or the end of the command that ends it.
// On a fault: the message (context 3, severity 3), failed := true, the rest skipped.
void LlParseMissing(host::WorkArea& wa, const LlMissingContext& m);

}  // namespace llshared
