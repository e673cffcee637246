// Messages by number, internal checks and interrupts.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace host {

class WorkArea;

// Thrown by ATNJMP when an interrupt is pending; every exported entry catches it.
struct Interrupt {};

// Reports message `number` from the catalogue. Context 1 the command, 2 the command and
// the current split group, 3 the current token. Severity 1 note, 2 warning, 3 (or -4) error;
// an error sets CMNGLB.errflag.
void ERROR(int32_t number, int32_t context, int32_t severity);
// The same with a detail after the catalogue text (the name a message is about).
void ERROR(int32_t number, int32_t context, int32_t severity, std::string_view detail);
// Reports a failed internal check (message 951); the run goes on.
void ASSERT(std::string_view condition, std::string_view routine);
// Whether an interrupt is pending; does not throw.
void ATNCHK(bool& flag);
// Whether an interrupt is pending, for worker threads: reads the flag and nothing else.
bool interruptRequested();
// When an interrupt is pending: clears it, reports 961 and throws Interrupt.
void ATNJMP(WorkArea& wa);

// ATNJMP for code that holds no work area (the program's own commands).
void throwIfInterrupted();
// Sets the interrupt flag (the SIGINT handler and tests call it).
void raiseInterrupt();
// Drops an interrupt nobody acted on: each command starts with none pending.
void clearInterrupt();
void installInterruptHandler();

// A message as recorded for tests.
struct MessageRecord {
  int32_t number = 0;
  int32_t context = 0;
  int32_t severity = 0;
  std::string command;
  int32_t line = 0;    // 0 when the message has no token place
  int32_t column = 0;
  std::string token;   // the token text quoted, or "" at the end of the command
  int32_t group = 0;   // split group number, 0 none
  std::string text;    // the catalogue text
  std::string printed; // the whole printed message
};
const std::vector<MessageRecord>& messageLog();
void clearMessageLog();
// Messages of one severity or worse in the log since it was cleared.
int32_t countMessages(int32_t minSeverity);

// The catalogue text of a message, "" when there is none.
std::string messageText(int32_t number);
// Loads a catalogue file (number, tab, text per line); later files add or replace numbers.
bool loadMessageCatalogue(const std::string& path);
// Adds the lines of a catalogue file (number, tab, text) to `texts`; false when unreadable.
bool readCatalogueFile(const std::string& path, std::map<int32_t, std::string>& texts);
// The folder the catalogue files are read from: VELK_CATALOG in the environment, else the one
// set here (an installed program's), else the source's.
std::string catalogueDir();
void setCatalogueDir(std::string dir);

// Reports a message of the command processor itself (not from the catalogue).
void reportHostMessage(int32_t number, int32_t severity, std::string_view text, int32_t line = 0,
                       int32_t column = 0, std::string_view token = {});

// From now until the command ends, its errors set the error flag but are not listed: they
// follow from one it has reported (no data are loaded; see host/nodata.h).
void muteLaterErrors();
bool laterErrorsMuted();

// A line a procedure writes into the message area (not a catalogue message): listed as a
// message line of that severity and recorded in the message log with number 0.
void logMessageLine(std::string_view text, int32_t severity);

namespace test {
// Raises an interrupt at the n-th call of ATNJMP or ATNCHK from now (0 off).
void interruptAtCall(int32_t n);
}

}  // namespace host
