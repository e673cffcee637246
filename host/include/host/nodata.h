// Commands that find no data. With no variables in the active file no name can be one, and a
// message saying that a name is not a variable would mislead: the places that would report
// one report instead, once per command, that no data are loaded (and that the last load
// failed, where it did).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace host {

// The commands that load data record how their last run went: the command's name ("LOAD
// CSV") when it failed, "" when it succeeded.
void noteLoadOutcome(std::string_view failedCommand);
// Whether the active file has no variables.
bool noDataLoaded();
// What says so, "No data are loaded: the active file has no variables." followed by "The
// last LOAD CSV failed." after a failed load; "" while the active file has variables.
std::string noDataText();
// Called where a name is found to be no variable, before the caller reports that: with no
// data loaded, reports message 658 at the current token instead, the first time in the
// command (the command's later errors follow from it and are not listed), and returns true;
// the error flag is set. Returns false, doing nothing, while the active file has variables.
bool reportNoData();
// The same for the command processor's own commands, at a token of theirs (line 0: none).
bool reportNoData(int32_t line, int32_t column, std::string_view token);

}  // namespace host
