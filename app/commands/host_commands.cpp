// The table of host commands.
#include "commands/host_commands.h"

namespace velk {
namespace {

// Names are matched exactly by findHostCommand, so a two-word command needs its full second word
// and one blank between the words. Entries without a third value take that member's default.
const HostCommandSpec kCommands[] = {
    {"LOAD CSV", runLoadCsv, true},    {"INLINE", runInline, true},
    {"STORE CSV", runStoreCsv},        {"LOAD SYSFILE", runLoadSysfile, true},
    {"STORE SYSFILE", runStoreSysfile}, {"HANDLE", runHandle},
    {"LABEL VARIABLES", runLabelVariables}, {"LABEL VALUES", runLabelValues},
    {"USERMISSING", runUserMissing},   {"GROUPBY", runGroupBy},
    {"CASEWEIGHT", runCaseWeight},     {"CALCULATE", runCalculate},
    {"TIMEVARS", runTimeVars},         {"LET", runLet},
    {"END TIMEVARS", runEndTimeVars},  {"SHOWCASES", runShowCases},
    {"DESCRIBE", runDescribe},         {"SETTING", runSetting},
    {"USECASES", runUseCases},         {"QUIT", runQuit},
    {"EXIT", runQuit},
    {"MODEL PROGRAM", runModelProgram}, {"NONLINEAR REGRESSION", runNonlinearRegression},
};

// Unused places hold nullptr, and the search stops at the first one, so the words must fill the
// array from the front.
struct SecondWords {
  const char* first;
  const char* seconds[3];
};
// Lists word pairs to recognise, not commands to run: END INLINE and LOGISTIC REGRESSION have no
// entry in kCommands.
const SecondWords kTwoWord[] = {{"LOAD", {"CSV", "SYSFILE", nullptr}},
                                {"STORE", {"CSV", "SYSFILE", nullptr}},
                                {"LABEL", {"VARIABLES", "VALUES", nullptr}},
                                {"END", {"TIMEVARS", "INLINE", nullptr}},
                                {"LOGISTIC", {"REGRESSION", nullptr, nullptr}},
                                {"MODEL", {"PROGRAM", nullptr, nullptr}},
                                {"NONLINEAR", {"REGRESSION", nullptr, nullptr}}};

}  // namespace

// The pointer refers to the static table, so it stays valid and must not be freed; an unknown name
// gives nullptr.
const HostCommandSpec* findHostCommand(std::string_view name) {
  for (const HostCommandSpec& c : kCommands)
    if (name == c.name) return &c;
  return nullptr;
}

bool isTwoWordCommandStart(std::string_view firstWord) {
  for (const SecondWords& s : kTwoWord)
    if (firstWord == s.first) return true;
  return false;
}

std::string_view completeSecondWord(std::string_view firstWord, std::string_view written) {
  for (const SecondWords& s : kTwoWord) {
    if (firstWord != s.first) continue;
    for (const char* w : s.seconds) {
      if (!w) break;
      std::string_view full = w;
      // After LABEL, VAR gives VARIABLES and VAL gives VALUES, while VA is too short to choose.
      // The view returned refers to a string literal, so it outlives the caller's text.
      if (written == full || (written.size() >= 3 && full.substr(0, written.size()) == written)) return full;
    }
  }
  return {};
}

}  // namespace velk
