// Messages by number: the catalogue, the printed form, the log; internal checks; interrupts.
#include "host/errors.h"

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <mutex>

#include "host/blocks.h"
#include "host/listing.h"
#include "host/session.h"

namespace host {
namespace {

struct Catalogue {
  std::map<int32_t, std::string> texts;
  bool loaded = false;
};

// Reads the default file at first use. The flag is set before the read, so a file that cannot be
// opened is not tried again, and a directory set with setCatalogueDir() counts only if it is set
// before the first message is looked up.
Catalogue& catalogue() {
  static Catalogue c;
  if (!c.loaded) {
    c.loaded = true;
    readCatalogueFile(catalogueDir() + "/messages.txt", c.texts);
  }
  return c;
}

std::vector<MessageRecord>& log() {
  static std::vector<MessageRecord> l;
  return l;
}

// The command whose later errors are not listed (its number; 0 none).
int32_t mutedCommand = 0;

// Atomic because the signal handler sets it while normal code reads it.
std::atomic<bool> interruptPending{false};
int32_t interruptCountdown = 0;

const char* severityWord(int32_t severity) {
  switch (severity) {
    case 1: return "Note";
    case 2: return "Warning";
    default: return "Error";
  }
}

// Wraps a message at the page width, continuation lines indented by 4.
std::vector<std::string> wrap(const std::string& text, int32_t width) {
  std::vector<std::string> out;
  std::string rest = text;
  bool first = true;
  while (!rest.empty()) {
    std::string prefix = first ? "" : "    ";
    // At width 80 the first line holds 80 characters and later ones 76. A width that leaves 10 or
    // fewer beyond the indent is ignored in favour of 70.
    size_t room = width > int32_t(prefix.size()) + 10 ? size_t(width) - prefix.size() : 70;
    if (rest.size() <= room) {
      out.push_back(prefix + rest);
      break;
    }
    // The search includes position room itself, so a word that ends exactly at the limit still
    // fits. A word longer than the line is split at the limit.
    size_t cut = rest.rfind(' ', room);
    if (cut == std::string::npos || cut == 0) cut = room;
    out.push_back(prefix + rest.substr(0, cut));
    size_t next = rest.find_first_not_of(' ', cut);
    rest = next == std::string::npos ? "" : rest.substr(next);
    first = false;
  }
  return out;
}

std::string currentTokenText() {
  int32_t n = CMNSYM.toklen;
  if (n < 0) n = 0;
  // The length is held within 0 and the buffer's size, so the string never reads past toktext.
  if (n > int32_t(sizeof CMASYM.toktext)) n = sizeof CMASYM.toktext;
  std::string t(CMASYM.toktext, n);
  // A procedure may have written its own text into CMASYM: quote what stands there.
  std::string whole(CMASYM.toktext, sizeof CMASYM.toktext);
  size_t last = whole.find_last_not_of(' ');
  std::string written = last == std::string::npos ? "" : whole.substr(0, last + 1);
  // The longer of the two wins: the token by its recorded length, or everything up to the last
  // non-blank in the buffer.
  return written.size() > t.size() ? written : t;
}

// Builds the heading, then lists, echoes and logs the message. Only the listing gets the wrapped
// lines; the log keeps the whole text in printed. The record is moved into the log, so that step
// must stay last.
void emit(MessageRecord rec) {
  std::string head = std::string(severityWord(rec.severity)) + " " + std::to_string(rec.number);
  if (!rec.command.empty()) head += " in " + rec.command;
  if (rec.line > 0) {
    head += ", line " + std::to_string(rec.line) + ", column " + std::to_string(rec.column);
    head += " at \"" + rec.token + "\"";
  } else if (rec.context == 3 && !rec.command.empty()) {
    head += ", at the end of the command";
  }
  if (rec.group > 0) head += ", split group " + std::to_string(rec.group);
  rec.printed = head + ": " + rec.text;
  for (const std::string& l : wrap(rec.printed, CMNGLB.pagewidth))
    listing().messageLine(l, rec.severity);
  if (settings().messagesToErrorStream) std::cerr << rec.printed << "\n";
  log().push_back(std::move(rec));
}

}  // namespace

bool readCatalogueFile(const std::string& path, std::map<int32_t, std::string>& texts) {
  std::ifstream in(path);
  if (!in) return false;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    size_t tab = line.find('\t');
    if (tab == std::string::npos) continue;
    // Entries are added to what texts already holds, and a repeated number takes the later text.
    // Lines without a tab are skipped.
    texts[std::atoi(line.substr(0, tab).c_str())] = line.substr(tab + 1);
  }
  return true;
}

namespace {
std::string& catalogueDirSetting() {
  static std::string dir;
  return dir;
}
}  // namespace

void setCatalogueDir(std::string dir) { catalogueDirSetting() = std::move(dir); }

std::string catalogueDir() {
  // The environment variable comes first, then the directory set by the program, then the one
  // fixed at build time.
  if (const char* env = std::getenv("VELK_CATALOG")) return env;
  if (!catalogueDirSetting().empty()) return catalogueDirSetting();
#ifdef VELK_CATALOG_DIR
  return VELK_CATALOG_DIR;
#else
  return "host/catalog";
#endif
}

bool loadMessageCatalogue(const std::string& path) {
  // catalogue() loads the default file first, so this file's entries are laid over it and replace
  // those with the same number.
  return readCatalogueFile(path, catalogue().texts);
}

std::string messageText(int32_t number) {
  auto& t = catalogue().texts;
  auto it = t.find(number);
  return it == t.end() ? std::string() : it->second;
}

void ERROR(int32_t number, int32_t context, int32_t severity) { ERROR(number, context, severity, {}); }

void muteLaterErrors() {
  // Remembers the command's number rather than a flag, so the mute lapses by itself once a command
  // with another number is current.
  if (commandActive()) mutedCommand = currentCommand().number;
}

bool laterErrorsMuted() { return commandActive() && mutedCommand == currentCommand().number; }

void ERROR(int32_t number, int32_t context, int32_t severity, std::string_view detail) {
  if ((severity == 3 || severity == -4) && laterErrorsMuted()) {
    // A muted error is neither listed nor logged, but it still raises errflag so that the command
    // counts as failed.
    CMNGLB.errflag = true;
    return;
  }
  MessageRecord rec;
  rec.number = number;
  rec.context = context;
  // Severity -4 is recorded and printed as an ordinary error of severity 3.
  rec.severity = severity == -4 ? 3 : severity;
  rec.command = currentCommand().name;
  rec.text = messageText(number);
  if (rec.text.empty()) {
    rec.text = "(no text for message " + std::to_string(number) + ")";
    internalNote(952, "message " + std::to_string(number) + " has no text");
  }
  if (!detail.empty()) rec.text += " " + std::string(detail);
  if (context == 3) {
    // Without a usable place the line stays unset, and emit() then writes "at the end of the
    // command" instead of a position.
    TokenPlace place = currentTokenPlace();
    if (place.valid && !place.atEnd) {
      rec.line = place.line;
      rec.column = place.column;
      rec.token = currentTokenText();
    }
  }
  if (context == 2 && casePassOpen() && CMNGLB.nsplit > 0) rec.group = CMNGLB.grpno;
  if (severity == 3 || severity == -4) CMNGLB.errflag = true;
  emit(std::move(rec));
}

void reportHostMessage(int32_t number, int32_t severity, std::string_view text, int32_t line,
                       int32_t column, std::string_view token) {
  if (severity >= 3 && laterErrorsMuted()) {
    CMNGLB.errflag = true;
    return;
  }
  MessageRecord rec;
  rec.number = number;
  rec.context = line > 0 ? 3 : 1;
  rec.severity = severity;
  rec.command = currentCommand().name;
  rec.text = std::string(text);
  rec.line = line;
  rec.column = column;
  rec.token = std::string(token);
  if (severity >= 3) CMNGLB.errflag = true;
  emit(std::move(rec));
}

// Lists the text as it stands, with no heading or wrapping. It ignores the mute and does not touch
// errflag, whatever the severity.
void logMessageLine(std::string_view text, int32_t severity) {
  MessageRecord rec;
  rec.context = 1;
  rec.severity = severity;
  rec.command = currentCommand().name;
  rec.text = std::string(text);
  rec.printed = rec.text;
  listing().messageLine(rec.printed, severity);
  if (settings().messagesToErrorStream) std::cerr << rec.printed << "\n";
  log().push_back(std::move(rec));
}

void ASSERT(std::string_view condition, std::string_view routine) {
  MessageRecord rec;
  rec.number = 951;
  rec.context = 1;
  // Severity 1 prints as a note and leaves errflag alone, so a failed check is reported and
  // control returns to the caller.
  rec.severity = 1;
  rec.command = currentCommand().name;
  rec.text = "Internal check failed in " + std::string(routine) + ": " + std::string(condition);
  internalNote(951, rec.text);
  emit(std::move(rec));
}

const std::vector<MessageRecord>& messageLog() { return log(); }
void clearMessageLog() { log().clear(); }

// Works from the log, so muted errors are not counted, nor is anything before the last
// clearMessageLog().
int32_t countMessages(int32_t minSeverity) {
  int32_t n = 0;
  for (const auto& m : log())
    if (m.severity >= minSeverity) ++n;
  return n;
}

void raiseInterrupt() { interruptPending = true; }

namespace {
// Does nothing but set the flag, as very little else is allowed inside a signal handler.
void onSigint(int) { interruptPending = true; }
bool countdownHits() {
  // With a countdown of 3 the third check raises the interrupt. Zero means not armed, and both
  // ATNCHK and throwIfInterrupted() count as checks.
  if (interruptCountdown > 0 && --interruptCountdown == 0) {
    interruptPending = true;
    return true;
  }
  return false;
}
}  // namespace

void installInterruptHandler() { std::signal(SIGINT, onSigint); }

void ATNCHK(bool& flag) {
  countdownHits();
  // Reports the interrupt but leaves it pending; throwIfInterrupted() is what consumes it.
  flag = interruptPending;
}

bool interruptRequested() { return interruptPending; }

void ATNJMP(WorkArea&) { throwIfInterrupted(); }

void throwIfInterrupted() {
  countdownHits();
  if (!interruptPending) return;
  // Cleared before the message and the throw, so that the same interrupt does not fire again at
  // the next check.
  interruptPending = false;
  ERROR(961, 1, 3);
  throw Interrupt{};
}

void clearInterrupt() { interruptPending = false; }

namespace test {
void interruptAtCall(int32_t n) { interruptCountdown = n; }
}  // namespace test

}  // namespace host
