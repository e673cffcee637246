// The page services the procedures call, over the listing's page model.
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <string>

#include "host/blocks.h"
#include "host/errors.h"
#include "host/listing.h"
#include "host/session.h"
#include "core/textfield.h"

namespace host {
namespace {

std::string_view head(std::string_view text, int32_t length, const char* service) {
  return detail::fieldOf(text, 1, length, service);
}

void lineAfterBlanks(int32_t spacing, std::string_view text) {
  listing().blankLines(spacing - 1);
  listing().line(text);
}

// The severity a message-area line takes: that of the command's last message, else a note.
int32_t lastMessageSeverity() {
  const auto& log = messageLog();
  if (!log.empty() && log.back().command == currentCommand().name) return log.back().severity;
  return 1;
}

bool statusLineShown = false;

}  // namespace

int32_t DSPLRM(int32_t) { return CMNGLB.linesleft; }

void DSPLCK(int32_t, int32_t n) { listing().keepTogether(n); }

void DSPLST(int32_t a1, int32_t a2, std::string_view text, int32_t count) {
  std::string_view t = head(text, count, "DSPLST");
  if (a1 != 2) {
    lineAfterBlanks(a2, t);
    return;
  }
  listing().blankLines(a2 - 1);
  logMessageLine(t, lastMessageSeverity());
}

void PUTSTR(std::string_view text, int32_t length) { listing().line(head(text, length, "PUTSTR")); }

void PUTSKP(int32_t n) { listing().blankLines(n); }

void PUTCPG(int32_t n) { listing().keepTogether(n); }

void PUTCSK(int32_t skip, int32_t need) {
  if (skip + need > CMNGLB.linesleft)
    listing().newPage();
  else
    listing().blankLines(skip);
}

void LINECK(int32_t n) {
  // The procedures ask for one line at a time, their column headings too: a line that opens a
  // block (after a blank line) never stands alone at the foot of a page, so a heading of two
  // lines is never split.
  bool orphan = n == 1 && CMNGLB.linesleft == 1 && listing().lastLineBlank();
  if (n > CMNGLB.linesleft || orphan) listing().newPage();
}

void LINECT(int32_t n) {
  if (n == 0 || n > CMNGLB.linesleft) listing().newPage();
}

void PRTLNC(int32_t, int32_t spacing, std::string_view text, int32_t length) {
  lineAfterBlanks(spacing, head(text, length, "PRTLNC"));
}

void PRTLCC(int32_t, int32_t spacing, std::string_view text, int32_t length) {
  lineAfterBlanks(spacing, head(text, length, "PRTLCC"));
}

void PRTSTR(std::string_view buffer, int32_t length) {
  listing().line(head(buffer, length, "PRTSTR"));
}

void PRTBLK(int32_t n) { listing().blankLines(n); }

void ODOMTR(std::string_view text, int32_t length, int32_t n) {
  if (!settings().interactive || !isatty(STDERR_FILENO)) return;
  if (n == -1) {
    if (statusLineShown) std::cerr << "\r\033[K" << std::flush;
    statusLineShown = false;
    return;
  }
  std::string t(detail::trimRight(head(text, length, "ODOMTR")));
  std::cerr << "\r\033[K" << t << ' ' << n << std::flush;
  statusLineShown = true;
}

}  // namespace host
