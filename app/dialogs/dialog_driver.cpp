// The headless dialog driver.
#include "dialogs/dialog_driver.h"

#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>

#include "dialogs/dialog_events.h"
#include "host/dialog.h"
#include "processor/processor.h"

namespace velk {
using namespace host::dlg;

namespace {

struct Run {
  int32_t dialog = 0;
  const Json* subScripts = nullptr;
  const Json* expect = nullptr;  // the command the script must compose, when given
  std::ostream& out;
  std::vector<std::string> problems;
  std::map<int32_t, size_t> openings;  // how often each sub-dialog has been opened
};

// The events of a sub-dialog's n-th opening: a list of event lists gives one per opening (the
// last one again when it opens more often), a plain event list serves every opening.
const Json* subDialogEvents(const Json* sub, size_t opening) {
  if (!sub || !sub->is_array() || sub->empty() || !sub->front().is_array()) return sub;
  return &(*sub)[std::min(opening, sub->size() - 1)];
}

// The texts of a list of a script (an absent list has none).
std::vector<std::string> texts(const Json* list) {
  std::vector<std::string> out;
  if (list && list->is_array())
    for (const Json& item : *list) out.push_back(item.is_string() ? item.get<std::string>() : std::string());
  return out;
}

bool done(Run& r, const std::string& refusal) {
  if (refusal.empty()) return true;
  r.problems.push_back(refusal);
  return false;
}

// The dialog a user event goes to: the one in front (a dialog can show another in front of it).
int32_t eventDialog(const Run& r) { return frontDialog() != 0 ? frontDialog() : r.dialog; }

bool onScreen(Run& r, int32_t id, ControlRecord*& c, const std::string& what) {
  return done(r, findUsableControl(eventDialog(r), id, c, what));
}

// One user event of the script; false stops the script.
bool replay(Run& r, const Json& e) {
  ControlRecord* c = nullptr;
  const int32_t dialog = eventDialog(r);
  if (const Json* a = member(e, "answer")) {
    queueAnswer(intOf(*a));
    return true;
  }
  if (const Json* s = member(e, "select")) return done(r, selectListItems(dialog, intOf(*s), texts(member(e, "items"))));
  if (const Json* f = member(e, "fill")) {
    // Stands in for a callback not built yet: what it would write into a control.
    if (!onScreen(r, intOf(*f), c, "fill")) return false;
    if (!c->isList()) {
      c->current().text = memberText(e, "text");
      return true;
    }
    DlgClearList(dialog, c->id);
    for (const std::string& item : texts(member(e, "items"))) {
      int32_t key = mirrorIndex(item.substr(0, item.find('(')));
      VarList* data = key >= 0 ? newVariableData(key) : nullptr;
      if (!addListItem(dialog, c->id, item, data)) return releaseData(data), false;
    }
    return true;
  }
  if (const Json* t = member(e, "type")) return done(r, typeControlText(dialog, intOf(*t), memberText(e, "text")));
  if (const Json* ch = member(e, "choose")) return done(r, chooseListItem(dialog, intOf(*ch), memberText(e, "item")));
  if (const Json* p = member(e, "press")) return done(r, pressControl(dialog, intOf(*p)));
  r.problems.push_back("an event of an unknown kind");
  return false;
}

void replayAll(Run& r, const Json* events) {
  if (!events || !events->is_array()) return;
  for (size_t i = 0; i < events->size(); ++i) {
    if (!replay(r, (*events)[i])) return;
    for (int32_t dialog : knownDialogs())
      for (const std::string& p : checkDialogInvariants(dialog))
        r.problems.push_back("after event " + std::to_string(i + 1) + ": " + (dialog == r.dialog ? "" : "dialog " + std::to_string(dialog) + ": ") + p);
  }
}

void reportControls(Run& r, int32_t number) {
  const DialogRecord* d = DlgDialogTable(number);
  r.out << "dialog " << number << (d && d->window ? " open" : " closed") << "\n";
  if (d)
    for (const ControlRecord& c : d->controls) {
      const ValueRecord& v = c.current();
      bool shown = c.isList() ? (v.items && v.items->count() > 0) : (!v.text.empty() || v.state != 0 || !v.enabled);
      if (!shown || c.kind == ControlKind::Arrow) continue;
      r.out << "  " << c.id;
      if (c.blockControl) r.out << "/" << c.block + 1;
      r.out << " " << controlKindName(c.kind) << (v.enabled ? "" : " disabled");
      if (c.kind == ControlKind::ListButton && v.state >= 0 && v.state < static_cast<int16_t>(c.choices.size()))
        r.out << " '" << c.choices[static_cast<size_t>(v.state)] << "'";
      else if (c.kind == ControlKind::Check || c.kind == ControlKind::Option || c.kind == ControlKind::Block)
        r.out << " " << v.state;
      if (!v.text.empty()) r.out << " text '" << v.text << "'";
      if (v.items && v.items->count() > 0) {
        r.out << " [";
        for (const Element& e : v.items->elements) r.out << " '" << e.text << "'";
        r.out << " ]";
      }
      r.out << "\n";
    }
}

void report(Run& r) {
  reportControls(r, r.dialog);
  // A dialog the script's dialog handed over to, or showed in front of it.
  for (int32_t other : knownDialogs())
    if (other != r.dialog && DlgDialogTable(other)) reportControls(r, other);
  for (const MessageEntry& m : boxLog())
    r.out << "message " << m.box << " " << m.number << (m.argument.empty() ? "" : " (" + m.argument + ")") << ": " << m.text
          << (m.box == "warning" || m.box == "yesno" || m.box == "question" ? " -> " + std::to_string(m.answer) : "") << "\n";
  int32_t composer = r.dialog;  // the dialog whose OK or Paste composed a command
  for (int32_t other : knownDialogs())
    if (dialogOutcome(composer).command.empty() && !dialogOutcome(other).command.empty()) composer = other;
  const DialogOutcome& o = dialogOutcome(composer);
  if (!o.problem.empty()) r.problems.push_back("command: " + o.problem);
  if (!o.command.empty()) r.out << (o.pasted ? "pasted:\n" : "composed:\n") << o.command << "\n";
  if (r.expect && r.expect->is_string() && r.expect->get<std::string>() != o.command)
    r.problems.push_back("the command differs from the script's \"expect\":\n" + r.expect->get<std::string>());
  for (const SubmissionRecord& s : submissions())
    r.out << "submitted (" << (s.result == 0 ? "ran" : "failed") << "):\n" << s.text << "\n";
}

}  // namespace

int runDialogScript(const std::string& scriptPath, const DriverOptions& options, std::ostream& out) {
  Json script;
  std::string problem;
  if (!readJsonFile(scriptPath, script, problem)) {
    out << "script: " << problem << "\n";
    return 1;
  }
  for (const std::string& p : loadTemplateDir(options.templates)) out << "template: " << p << "\n";
  Run r{memberInt(script, "dialog"), member(script, "subdialogs"), member(script, "expect"), out, {}, {}};
  if (options.run) setCommandRunner([](std::string_view text) { return runCommandText(text); });
  // Commands that prepare the active file (CASEWEIGHT and the like) before the dialog opens.
  for (const std::string& command : texts(member(script, "before")))
    if (runCommandText(command + "\n") != 0) {
      out << "before: the command failed: " << command << "\n";
      return 1;
    }
  refreshMirror();
  // Before the dialog opens: a form B callback is called as it opens (and so is that of a
  // dialog it hands over to).
  for (int32_t number : knownDialogs())
    if (const DialogRecord* proto = DlgDialogPrototype(number)) registerLibraryCallback(*proto);
  setModalRunner([&r](int32_t, int32_t number) {
    const Json* sub = r.subScripts ? member(*r.subScripts, std::to_string(number)) : nullptr;
    replayAll(r, subDialogEvents(sub, r.openings[number]++));
  });
  if (!openDialog(r.dialog, problem)) {
    out << "open: " << problem << "\n";
    return 1;
  }
  replayAll(r, member(script, "events"));
  report(r);
  for (int32_t number : knownDialogs())
    if (DialogRecord* d = DlgDialogTable(number); d && d->window != 0) {
      out << "the script left dialog " << number << " open; it is cancelled\n";
      cancelWindow(*d, d->mainWindow);
    }
  resetDialogManager();
  for (const std::string& leak : leakReport()) r.problems.push_back("not released: " + leak);
  for (const std::string& p : r.problems) out << "problem: " << p << "\n";
  // A script may expect the engine to refuse what a dialog submits (a procedure outside the
  // system): then exactly that many refusals are right.
  int32_t refused = 0, expected = memberInt(script, "refused");
  for (const SubmissionRecord& s : submissions()) refused += s.result != 0 ? 1 : 0;
  if (refused != expected)
    out << "problem: the engine refused " << refused << " submission(s); the script expects " << expected << "\n";
  return !r.problems.empty() || refused != expected ? 1 : 0;
}

}  // namespace velk
