// commands/: the program's own commands, with the token reader and value editing they share.
// The program's own commands (data input and output, dictionary set-up, split groups,
// weighting, new variables, the time program, listings, settings and ending the program).
#pragma once

#include <string_view>

#include "commands/command_parser.h"
#include "processor/command_splitter.h"

namespace velk {

using HostCommandFn = void (*)(CommandParser& parser, const CommandText& command);

struct HostCommandSpec {
  const char* name;  // upper case, one or two words
  HostCommandFn run;
  bool loadsData = false;  // replaces the active file (a failed one is recalled; see host/nodata.h)
};
// The host command of this name, null when there is none.
const HostCommandSpec* findHostCommand(std::string_view name);
// The first words of the two-word commands.
bool isTwoWordCommandStart(std::string_view firstWord);
// The full second word for an abbreviation of it after `firstWord`, "" when none fits.
std::string_view completeSecondWord(std::string_view firstWord, std::string_view written);

// Data input and output.
void runLoadCsv(CommandParser& p, const CommandText& c);
void runInline(CommandParser& p, const CommandText& c);
void runStoreCsv(CommandParser& p, const CommandText& c);
void runLoadSysfile(CommandParser& p, const CommandText& c);
void runStoreSysfile(CommandParser& p, const CommandText& c);
void runHandle(CommandParser& p, const CommandText& c);
// Dictionary set-up.
void runLabelVariables(CommandParser& p, const CommandText& c);
void runLabelValues(CommandParser& p, const CommandText& c);
void runUserMissing(CommandParser& p, const CommandText& c);
void runGroupBy(CommandParser& p, const CommandText& c);
void runCaseWeight(CommandParser& p, const CommandText& c);
// Case selection.
void runUseCases(CommandParser& p, const CommandText& c);
// New variables and the time program.
void runCalculate(CommandParser& p, const CommandText& c);
void runTimeVars(CommandParser& p, const CommandText& c);
void runLet(CommandParser& p, const CommandText& c);
void runEndTimeVars(CommandParser& p, const CommandText& c);
// The model program of nonlinear regression, a procedure outside this system: the block is
// read and checked, then reported as not run.
void runModelProgram(CommandParser& p, const CommandText& c);
void runNonlinearRegression(CommandParser& p, const CommandText& c);
bool modelBlockOpen();
// Drops an unfinished model program (another command came, or the input ended); reports it.
void abandonModelBlock(std::string_view why);
// Listings.
void runShowCases(CommandParser& p, const CommandText& c);
void runDescribe(CommandParser& p, const CommandText& c);
// Ending the program (QUIT, EXIT).
void runQuit(CommandParser& p, const CommandText& c);
// Settings.
void runSetting(CommandParser& p, const CommandText& c);
// Applies what must wait until the command has ended (a new workspace size).
void applyPendingSettings();

// The time-program block between TIMEVARS and END TIMEVARS.
bool timeBlockOpen();
// Drops an unfinished block (another command came, or the input ended); reports it.
void abandonTimeBlock(std::string_view why);
// Makes the active file empty (dictionary, cases, groups, weight, selection and time program).
void replaceActiveFile(host::ActiveFile&& file);

}  // namespace velk
