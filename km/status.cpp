// The STATUS subcommand: the status variable with its EVENT and LOST value lists (single
// values and, for a numeric variable, THRU ranges), and the check that the lists do not meet.
#include <cstring>
#include <string>
#include <vector>

#include "host/activefile.h"
#include "host/blocks.h"
#include "host/dict.h"
#include "host/errors.h"
#include "host/pool.h"
#include "host/statusvalues.h"
#include "host/tokens.h"
#include "km.h"
#include "options.h"
#include "parse_util.h"

namespace km {

using host::CMNSYM;
using host::ERROR;

namespace {

// Parses the status variable and its event and lost values into lists held in the work area, with
// their positions, counts and sizes kept in the options. KmParseStatus reads the variable, calls
// KmReadValueList for each list and, once both are stored, KmCheckStatusOverlap. Single values
// take one 8-byte cell and ranges two, low end first. A list is freed by its position, not its
// count, so a list whose count was set to zero can still be released.
void freeList(WorkArea& wa, int32_t& index, int32_t& count, int32_t& got) {
  if (index > 0) host::FREMEM(index, 8, 8, got, wa);
  index = count = got = 0;
}

// Takes n 8-byte elements (none for n = 0); false when the host refuses.
bool takeList(WorkArea& wa, int32_t n, int32_t& index, int32_t& got) {
  // Zero elements succeed with index 0, which the freeing code takes as nothing to free. A block
  // that is too small is given back at once, so a failure also leaves index 0.
  index = got = 0;
  if (n <= 0) return true;
  host::GETMEM(index, 8, n, 8, got, wa);
  if (got >= n) return true;
  if (index > 0) host::FREMEM(index, 8, 8, got, wa);
  index = got = 0;
  return false;
}

// A width above zero means a string variable; numeric ones have width 0.
bool isStatusString() { return kmOptions().statusrole.width > 0; }

bool isWordNamed(std::string_view word) {
  return CMNSYM.tokclass == host::kTokWord && host::QABEQL(word);
}

}  // namespace

void KmFreeStatusLists(WorkArea& wa) {
  KmOptions& o = kmOptions();
  freeList(wa, o.eventvals, o.neventvals, o.eventvalsgot);
  freeList(wa, o.eventranges, o.neventranges, o.eventrangesgot);
  freeList(wa, o.lostvals, o.nlostvals, o.lostvalsgot);
  freeList(wa, o.lostranges, o.nlostranges, o.lostrangesgot);
  o.haslost = false;
}

// Reads the list twice: once to count tokens for the memory request, then again from the start to
// store the values. The options change only if the whole list is accepted; otherwise the blocks
// are freed and the rest of the subcommand is skipped.
void KmReadValueList(WorkArea& wa, int32_t& tokens, int32_t kind) {
  KmOptions& o = kmOptions();
  const int32_t start = CMNSYM.tokpos;
  int32_t n = 0, r = 0;
  for (;;) {
    // The count includes THRU and the closing parenthesis, so it is an upper bound. "1 3 THRU 5)"
    // gives n = 5 and r = 1, and ends with one single value and one range.
    ++n;
    if (isWordNamed("THRU")) ++r;
    if (isCode(host::kCodeRParen) || atSlashOrEnd()) break;
    host::SSNXT1(wa, tokens);
  }
  int32_t values = 0, valuesGot = 0, ranges = 0, rangesGot = 0;
  int32_t nvalues = 0, nranges = 0;
  int32_t problem = 0;
  bool failed = false;
  if (!takeList(wa, n, values, valuesGot) || !takeList(wa, 2 * r, ranges, rangesGot)) {
    ERROR(20005, 2, 3);
    failed = true;
  } else if (r > 0 && isStatusString()) {
    problem = 20092;
  } else {
    // Steps back to just before the first token, so that the next read delivers it again.
    host::SSETPT(wa, tokens, start - 1);
    host::SSNXT1(wa, tokens);
    for (;;) {
      if (isCode(host::kCodeRParen)) break;
      if (atSlashOrEnd()) {
        // A list without its closing parenthesis is reported, but the values read so far are kept.
        ERROR(20051, 2, 2);
        break;
      }
      if (isStatusString()) {
        if (CMNSYM.tokclass != host::kTokString) {
          problem = 20093;
          break;
        }
        host::Cell8& cell = wa.cell(host::Idx8{values + nvalues++});
        host::setStringCell(cell, host::tokenText());
        host::SSNXT1(wa, tokens);
        continue;
      }
      if (!isNumber()) {
        problem = 20094;
        break;
      }
      // Whether this number is a single value or the low end of a range is known only after the
      // next token is read.
      double first = CMNSYM.tokval;
      host::SSNXT1(wa, tokens);
      if (!isWordNamed("THRU")) {
        wa.f64(host::Idx8{values + nvalues++}) = first;
        continue;
      }
      host::SSNXT1(wa, tokens);
      if (!isNumber()) {
        problem = 20094;
        break;
      }
      // Equal ends are accepted, but 5 THRU 3 is rejected; the overlap test relies on the low end
      // coming first.
      if (CMNSYM.tokval < first) {
        problem = 20095;
        break;
      }
      wa.f64(host::Idx8{ranges + 2 * nranges}) = first;
      wa.f64(host::Idx8{ranges + 2 * nranges + 1}) = CMNSYM.tokval;
      ++nranges;
      host::SSNXT1(wa, tokens);
    }
  }
  if (problem != 0) {
    ERROR(problem, 3, 2);
    failed = true;
  }
  if (failed) {
    if (values > 0) host::FREMEM(values, 8, 8, valuesGot, wa);
    if (ranges > 0) host::FREMEM(ranges, 8, 8, rangesGot, wa);
    skipToSlash(wa);
    return;
  }
  if (kind == 0) {
    o.eventvals = values, o.neventvals = nvalues, o.eventvalsgot = valuesGot;
    o.eventranges = ranges, o.neventranges = nranges, o.eventrangesgot = rangesGot;
  } else {
    o.lostvals = values, o.nlostvals = nvalues, o.lostvalsgot = valuesGot;
    o.lostranges = ranges, o.nlostranges = nranges, o.lostrangesgot = rangesGot;
  }
}

void KmParseStatus(WorkArea& wa, bool& seen) {
  KmOptions& o = kmOptions();
  // A repeated subcommand is reported, the earlier lists are released, and the new one is then
  // read in their place.
  if (seen) {
    ERROR(20023, 3, 2);
    KmFreeStatusLists(wa);
  }
  seen = true;
  // Common exit for early ends: it moves on to the next slash and reports an error if no status
  // variable has been set.
  auto finish = [&] {
    skipToSlash(wa);
    if (o.statusrole.var == 0) ERROR(20064, 3, 3);
  };
  skipEquals(wa);
  if (atSlashOrEnd()) return finish();
  int32_t var = isPlainName() ? host::DICSCH(host::tokenText()) : 0;
  if (!isPlainName() || var <= 0) {
    ERROR(isPlainName() ? 20062 : 20024, 3, 2);
    return finish();
  }
  host::DICGET(var);
  // Values are kept in 8-byte cells, so a wider string variable is refused; only its number is
  // stored, without filling the role.
  if (host::CMNDIC.width > 8) {
    o.statusrole.var = var;
    return ERROR(20104, 3, 3);
  }
  fillRole(o.statusrole, var);
  nextToken(wa);
  // The word EVENT may be left out before a parenthesis. If the parenthesis is missing, the error
  // is reported and the current token is read as the first value.
  if (isWordNamed("EVENT")) {
    nextToken(wa);
    if (isCode(host::kCodeLParen)) nextToken(wa);
    else ERROR(20054, 3, 2);
  } else if (isCode(host::kCodeLParen)) {
    nextToken(wa);
  } else if (isNumber()) {
    ERROR(20054, 3, 2);
  } else {
    ERROR(20063, 3, 2);
    return finish();
  }
  if (atSlashOrEnd()) {
    ERROR(20013, 3, 3);
    return finish();
  }
  KmReadValueList(wa, o.tokens, 0);
  if (o.neventvals == 0 && o.neventranges == 0) return finish();
  // Being at a slash or the end here means the list had no closing parenthesis; otherwise the next
  // read steps past it.
  if (atSlashOrEnd()) return;
  nextToken(wa);
  if (isWordNamed("LOST")) {
    nextToken(wa);
    if (isCode(host::kCodeLParen)) nextToken(wa);
    else ERROR(20054, 3, 2);
    KmReadValueList(wa, o.tokens, 1);
    if (o.nlostvals == 0 && o.nlostranges == 0) {
      ERROR(20090, 3, 2);
    } else {
      o.haslost = true;
      KmCheckStatusOverlap(wa);
    }
  } else if (!atSlashOrEnd()) {
    ERROR(20049, 3, 2);
  }
  skipToSlash(wa);
}

// Passes the event values on as low and high pairs; a single value is a pair with both ends the
// same.
void KmWarnNoEventValue(WorkArea& wa) {
  const KmOptions& o = kmOptions();
  std::vector<host::StatusValue> values;
  for (int32_t i = 0; i < o.neventvals; ++i) {
    const host::Cell8& v = wa.cell(host::Idx8{o.eventvals + i});
    values.push_back({v, v});
  }
  for (int32_t i = 0; i < o.neventranges; ++i)
    values.push_back({wa.cell(host::Idx8{o.eventranges + 2 * i}), wa.cell(host::Idx8{o.eventranges + 2 * i + 1})});
  const std::string& name = host::activeFile().dict.at(o.statusrole.var).name;
  ERROR(20125, 1, 2, host::statusNeverText(name, isStatusString(), o.statusrole.width, values));
}

// Tests single values against single values, then values against ranges both ways, then ranges
// against ranges, stopping at the first hit. Strings have no ranges, so they need only the first
// test, on all 8 bytes.
void KmCheckStatusOverlap(WorkArea& wa) {
  KmOptions& o = kmOptions();
  auto ev = [&](int32_t i) -> host::Cell8& { return wa.cell(host::Idx8{o.eventvals + i}); };
  auto lv = [&](int32_t i) -> host::Cell8& { return wa.cell(host::Idx8{o.lostvals + i}); };
  auto er = [&](int32_t i, int32_t e) { return wa.f64(host::Idx8{o.eventranges + 2 * i + e}); };
  auto lr = [&](int32_t i, int32_t e) { return wa.f64(host::Idx8{o.lostranges + 2 * i + e}); };
  bool overlap = false;
  if (isStatusString()) {
    for (int32_t i = 0; i < o.nlostvals && !overlap; ++i)
      for (int32_t e = 0; e < o.neventvals && !overlap; ++e)
        overlap = std::memcmp(lv(i).c, ev(e).c, 8) == 0;
  } else {
    for (int32_t i = 0; i < o.nlostvals && !overlap; ++i)
      for (int32_t e = 0; e < o.neventvals && !overlap; ++e) overlap = lv(i).d == ev(e).d;
    for (int32_t e = 0; e < o.neventvals && !overlap; ++e)
      for (int32_t i = 0; i < o.nlostranges && !overlap; ++i)
        overlap = lr(i, 0) <= ev(e).d && ev(e).d <= lr(i, 1);
    for (int32_t i = 0; i < o.nlostvals && !overlap; ++i)
      for (int32_t e = 0; e < o.neventranges && !overlap; ++e)
        overlap = er(e, 0) <= lv(i).d && lv(i).d <= er(e, 1);
    for (int32_t e = 0; e < o.neventranges && !overlap; ++e)
      for (int32_t i = 0; i < o.nlostranges && !overlap; ++i) {
        double a = er(e, 0), b = er(e, 1), c = lr(i, 0), d = lr(i, 1);
        // Ends are inclusive, so 1 THRU 3 and 3 THRU 5 meet. The last test covers an event range
        // that encloses the lost one: for 1 THRU 5 and 2 THRU 3 neither event end lies inside, but
        // 1 <= 2 and 5 >= 3.
        overlap = (c <= a && a <= d) || (c <= b && b <= d) || (a <= c && b >= d);
      }
  }
  if (overlap) {
    ERROR(20091, 2, 3);
    // Only the event counts are cleared; the positions stay, so KmFreeStatusLists can still free
    // the blocks.
    o.neventvals = 0;
    o.neventranges = 0;
  }
}

}  // namespace km
