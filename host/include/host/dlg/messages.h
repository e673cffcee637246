// Message boxes by number, string resources by number and the marker characters. Boxes
// append to a log; a box that asks takes its answer from a queue of scripted answers.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "host/dlg/records.h"

namespace host::dlg {

// The answer that leaves everything as it was, which Escape and closing a box give: the
// dialogs ask so that it is the first button (Yes, OK): "Go back?", "Leave the model as it
// is?", "Build nothing?"; a box that only tells has no other answer.
inline constexpr int32_t kAnswerKeeps = 1;

struct MessageEntry {
  std::string box;       // "error", "warning", "yesno", "question", "internal", "memory"
  int32_t number = 0;
  std::string argument;  // a control id, a name list, a literal, or ""
  int32_t answer = 0;    // the button pressed (boxes that ask), else 0
  std::string text;      // the catalogue text with the argument in place of %1
};

// OK of a dialog whose procedure is not in velk (the dialog's title is the argument).
inline constexpr int32_t kProcedureUnavailable = 1090;
// OK or Paste of a dialog whose fields cannot stand in its command (the reason is the argument).
inline constexpr int32_t kCommandRefused = 4665;

void MgrErrorBox(int32_t number, std::string_view argument = {});
void MgrErrorBox(int32_t number, int32_t argument);
int32_t MgrWarningBox(int32_t number, int32_t secondButton, std::string_view argument = {});
int32_t MgrYesNoBox(int32_t number, int32_t buttons = 1);
int32_t MgrQuestionBox(int32_t number, int32_t buttons, std::string_view text = {});
void MgrInternalErrorBox(int32_t number, std::string_view literal = {});
void MgrOutOfMemoryBox();

// The message manager's text helpers: ASCII upper case (codes of 128 and above unchanged);
// whether a text composed by the host is worth offering (it holds more than blanks); and
// whether a value is set (a state other than 0, or a text other than "" and "0").
char MgrToUpper(char c);
int32_t MgrCheckText(std::string_view text);
int32_t MgrTestValue(const ValueRecord& value);

const std::vector<MessageEntry>& boxLog();
void clearBoxLog();
// Answers for the next boxes that ask, in order; when none is queued the default answers.
void queueAnswer(int32_t answer);
void setDefaultAnswer(int32_t answer);
int32_t queuedAnswers();
void clearAnswers();
// A front end that puts boxes on screen: asked for every box when no scripted answer is
// queued, with the buttons the box has (1: OK only, 2: a second button); returns the button
// pressed (1 the first, 0 the second), which a box that does not ask ignores.
using BoxPrompt = std::function<int32_t(const MessageEntry& box, int32_t buttons)>;
void setBoxPrompt(BoxPrompt prompt);

// The text of a dialog message, "" when the catalogue has none.
std::string dialogMessageText(int32_t number);
// String resource `number` (the toolkit's _GET_RES_STR): false and "" when there is none.
bool GetResStr(int32_t number, std::string& text);
std::string resourceString(int32_t number);

// Marker characters appended to item texts; none of them occurs in names, contrast names or
// typed values.
char DlgDecimalChar();
void setDecimalChar(char c);
char DlgStringMark();
char DlgItemMarkA();
char DlgItemMarkC();

}  // namespace host::dlg
