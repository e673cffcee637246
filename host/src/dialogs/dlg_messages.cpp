// Message boxes, string resources and marker characters of the dialog manager.
#include <deque>
#include <map>

#include "host/dlg/messages.h"
#include "host/errors.h"

namespace host::dlg {
namespace {

// Sends each message box through show, which looks up the text, settles the answer and appends an
// entry to a log. An answer comes from the queue first, then from the prompt if one is set, then
// from the default. The queue, prompt, default, log and decimal character live in one shared Boxes
// object that lasts as long as the program. Texts come from catalogue files, each read at its
// first use and kept in memory.
struct Boxes {
  std::vector<MessageEntry> log;
  std::deque<int32_t> answers;
  int32_t defaultAnswer = 1;
  BoxPrompt prompt;
  char decimal = '.';
};

Boxes& boxes() {
  static Boxes b;
  return b;
}

const std::map<int32_t, std::string>& catalogue(const char* file) {
  // try_emplace reports whether the name is new, so a file is read once; one that yields no texts
  // leaves an empty map and is not tried again.
  static std::map<std::string, std::map<int32_t, std::string>> files;
  auto [it, fresh] = files.try_emplace(file);
  if (fresh) readCatalogueFile(catalogueDir() + "/" + file, it->second);
  return it->second;
}

std::string withArgument(std::string text, std::string_view argument) {
  // Only the first %1 is replaced, and a text without one comes back unchanged.
  size_t at = text.find("%1");
  if (at != std::string::npos) text.replace(at, 2, argument);
  return text;
}

// `buttons`: 1 for a box with only its OK button, 2 for one with a second button.
int32_t show(const char* box, int32_t number, std::string_view argument, bool asks, int32_t buttons = 1) {
  Boxes& b = boxes();
  MessageEntry e{box, number, std::string(argument), 0, withArgument(dialogMessageText(number), argument)};
  // A queued answer is used up only by a box that asks, and the prompt is then not called. A box
  // that does not ask still reaches the prompt, with one button, but logs and returns 0.
  if (asks && !b.answers.empty()) {
    e.answer = b.answers.front();
    b.answers.pop_front();
  } else if (b.prompt) {
    int32_t pressed = b.prompt(e, asks ? buttons : 1);
    if (asks) e.answer = pressed;
  } else if (asks) {
    e.answer = b.defaultAnswer;
  }
  // The entry is logged after the prompt returns, so a box raised inside the prompt stands before
  // it.
  b.log.push_back(e);
  return e.answer;
}

}  // namespace

void MgrErrorBox(int32_t number, std::string_view argument) { show("error", number, argument, false); }
void MgrErrorBox(int32_t number, int32_t argument) { show("error", number, std::to_string(argument), false); }
int32_t MgrWarningBox(int32_t number, int32_t secondButton, std::string_view argument) {
  return show("warning", number, argument, secondButton != 0, 2);
}
int32_t MgrYesNoBox(int32_t number, int32_t) { return show("yesno", number, {}, true, 2); }
int32_t MgrQuestionBox(int32_t number, int32_t buttons, std::string_view text) {
  return show("question", number, text, true, buttons != 0 ? 2 : 1);
}
void MgrInternalErrorBox(int32_t number, std::string_view literal) { show("internal", number, literal, false); }
void MgrOutOfMemoryBox() { show("memory", 0, {}, false); }

char MgrToUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
int32_t MgrCheckText(std::string_view text) { return text.find_first_not_of(' ') != std::string_view::npos ? 1 : 0; }
// Any text other than empty or exactly "0" counts as set, so "0.0" gives 1 even with state 0.
int32_t MgrTestValue(const ValueRecord& v) { return v.state != 0 || (!v.text.empty() && v.text != "0") ? 1 : 0; }

const std::vector<MessageEntry>& boxLog() { return boxes().log; }
void clearBoxLog() { boxes().log.clear(); }
void queueAnswer(int32_t answer) { boxes().answers.push_back(answer); }
void setDefaultAnswer(int32_t answer) { boxes().defaultAnswer = answer; }
int32_t queuedAnswers() { return static_cast<int32_t>(boxes().answers.size()); }
void clearAnswers() { boxes().answers.clear(); }
void setBoxPrompt(BoxPrompt prompt) { boxes().prompt = std::move(prompt); }

std::string dialogMessageText(int32_t number) {
  const auto& texts = catalogue("dialog-messages.txt");
  auto it = texts.find(number);
  return it == texts.end() ? std::string() : it->second;
}

// text is overwritten even when the number is unknown; the result tells a missing string from an
// empty one.
bool GetResStr(int32_t number, std::string& text) {
  const auto& texts = catalogue("dialog-strings.txt");
  auto it = texts.find(number);
  text = it == texts.end() ? std::string() : it->second;
  return it != texts.end();
}

std::string resourceString(int32_t number) {
  std::string text;
  GetResStr(number, text);
  return text;
}

char DlgDecimalChar() { return boxes().decimal; }
void setDecimalChar(char c) { boxes().decimal = c; }
char DlgStringMark() { return '|'; }
char DlgItemMarkA() { return '^'; }
char DlgItemMarkC() { return '~'; }

}  // namespace host::dlg
