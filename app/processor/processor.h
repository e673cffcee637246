// processor/: reads command input and runs each command; plug-ins, listing file, folders.
// The command processor: runs commands one by one through the host's command life cycle,
// dispatching each to a host command or to a procedure plug-in.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "processor/command_splitter.h"

namespace velk {

// Runs one command read from `file` ("-" for standard input).
void runCommand(const CommandText& command, const std::string& file);
// The input of one file ended: reports what is left open (an unfinished TIMEVARS block).
void endOfInput();
// Runs a whole command text, up to a QUIT in it; returns 1 when any command reported an
// error, else 0. Safe on any input (the fuzzing entry).
int runCommandText(std::string_view text);
// Runs a command file; false when it cannot be read (not a regular file, not there), which is
// reported on the error stream.
bool runCommandFile(const std::string& path);
// Reports input that cannot be read on (a line too long): in the listing and on the error
// stream; the run then ends with exit status 1.
void reportInputProblem(const std::string& problem);
// Reads commands from a stream (a pipe or a file) until its end.
void runCommandStream(std::FILE* in, const std::string& name);
// Whether any command has reported an error so far.
bool errorsReported();
// QUIT or EXIT ran: no further command is read, from this input or any other.
void requestQuit();
bool quitRequested();

}  // namespace velk
