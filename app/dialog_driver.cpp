// The headless dialog driver.
#include "dialog_driver.h"

#include <algorithm>
#include <map>

#include "dialog_events.h"
#include "host/dialog.h"
#include "processor.h"

namespace velk {
using namespace host::dlg;

namespace {

// Replays a JSON script against a dialog and prints what came of it. runDialogScript sets the
// scene, opens the dialog and passes the events to replayAll, which sends each to replay and then
// checks the dialog's invariants. The modal runner calls replayAll again for a sub-dialog with
// that dialog's own events. All of them share one Run, whose problems list gathers refusals,
// broken invariants, differences and leaks, and an entry there makes the exit status 1.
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
  // The first element alone decides the form. With two event lists, openings 0, 1 and 2 get the
  // first, the second and the second again. A missing entry gives null, which replayAll takes as
  // no events.
  if (!sub || !sub->isArray() || sub->array.empty() || !sub->array.front().isArray()) return sub;
  return &sub->array[std::min(opening, sub->array.size() - 1)];
}

// An empty refusal means success; a text is recorded as a problem and the false stops the replay.
bool done(Run& r, const std::string& refusal) {
  if (refusal.empty()) return true;
  r.problems.push_back(refusal);
  return false;
}

bool onScreen(Run& r, int32_t id, ControlRecord*& c, const std::string& what) {
  return done(r, findUsableControl(r.dialog, id, c, what));
}

// One user event of the script; false stops the script.
bool replay(Run& r, const Json& e) {
  // The first key found decides the kind of event, in the order of the tests below, so one that
  // held both "select" and "press" would only select.
  ControlRecord* c = nullptr;
  // The answer is only queued and no control is touched, so nothing on screen is checked.
  if (const Json* a = e.get("answer")) {
    queueAnswer(a->asInt());
    return true;
  }
  if (const Json* s = e.get("select")) {
    std::vector<std::string> items;
    if (const Json* list = e.get("items"))
      for (const Json& item : list->array) items.push_back(item.string);
    return done(r, selectListItems(r.dialog, s->asInt(), items));
  }
  if (const Json* f = e.get("fill")) {
    // Stands in for a callback not built yet: what it would write into a control.
    if (!onScreen(r, f->asInt(), c, "fill")) return false;
    if (!c->isList()) {
      c->current().text = e.get("text") ? e.get("text")->string : "";
      return true;
    }
    // The list is emptied first, so a fill replaces the items and does not add to them.
    DlgClearList(r.dialog, c->id);
    if (const Json* items = e.get("items"))
      for (const Json& item : items->array) {
        // The name is the part before a bracket: "age(x)" looks up "age", and an item without a
        // bracket is looked up whole.
        int32_t key = mirrorIndex(item.string.substr(0, item.string.find('(')));
        VarList* data = key >= 0 ? newVariableData(key) : nullptr;
        // A refused item leaves its data with this function, which therefore releases it before
        // stopping.
        if (!addListItem(r.dialog, c->id, item.string, data)) return releaseData(data), false;
      }
    return true;
  }
  if (const Json* t = e.get("type"))
    return done(r, typeControlText(r.dialog, t->asInt(), e.get("text") ? e.get("text")->string : ""));
  if (const Json* ch = e.get("choose"))
    return done(r, chooseListItem(r.dialog, ch->asInt(), e.get("item") ? e.get("item")->string : ""));
  if (const Json* p = e.get("press")) return done(r, pressControl(r.dialog, p->asInt()));
  r.problems.push_back("an event of an unknown kind");
  return false;
}

// A refused event ends the list, as later ones would build on a state never reached. Problems
// count events from 1, and events in a sub-dialog are counted within their own list.
void replayAll(Run& r, const Json* events) {
  if (!events) return;
  for (size_t i = 0; i < events->array.size(); ++i) {
    if (!replay(r, events->array[i])) return;
    for (const std::string& p : checkDialogInvariants(r.dialog))
      r.problems.push_back("after event " + std::to_string(i + 1) + ": " + p);
  }
}

// Reads the dialog's records and outcome, so it must run before the dialogs are cancelled and
// reset.
void report(Run& r) {
  const DialogRecord* d = DlgDialogTable(r.dialog);
  r.out << "dialog " << r.dialog << (d && d->window ? " open" : " closed") << "\n";
  if (d)
    for (const ControlRecord& c : d->controls) {
      const ValueRecord& v = c.current();
      // Controls with nothing to tell are left out: a list without items, or an enabled control
      // with no text and state 0. A disabled one is printed even when empty.
      bool shown = c.isList() ? (v.items && v.items->count() > 0) : (!v.text.empty() || v.state != 0 || !v.enabled);
      if (!shown || c.kind == ControlKind::Arrow) continue;
      r.out << "  " << c.id;
      if (c.blockControl) r.out << "/" << c.block + 1;
      r.out << " " << controlKindName(c.kind) << (v.enabled ? "" : " disabled");
      // The state is an index into the choices; one outside their range prints no choice.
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
  for (const MessageEntry& m : boxLog())
    r.out << "message " << m.box << " " << m.number << (m.argument.empty() ? "" : " (" + m.argument + ")") << ": " << m.text
          << (m.box == "warning" || m.box == "yesno" || m.box == "question" ? " -> " + std::to_string(m.answer) : "") << "\n";
  const DialogOutcome& o = dialogOutcome(r.dialog);
  if (!o.problem.empty()) r.problems.push_back("command: " + o.problem);
  if (!o.command.empty()) r.out << (o.pasted ? "pasted:\n" : "composed:\n") << o.command << "\n";
  // The comparison is exact, so an empty "expect" demands that no command was composed.
  if (r.expect && r.expect->isString() && r.expect->string != o.command)
    r.problems.push_back("the command differs from the script's \"expect\":\n" + r.expect->string);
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
  // A template problem is printed but does not change the exit status.
  for (const std::string& p : loadTemplateDir(options.templates)) out << "template: " << p << "\n";
  // Run keeps pointers into script, which must therefore outlive it and stay unchanged.
  Run r{script.get("dialog") ? script.get("dialog")->asInt() : 0, script.get("subdialogs"), script.get("expect"), out, {}, {}};
  // This governs the commands submitted by the dialog; those under "before" are run either way.
  if (options.run) setCommandRunner([](std::string_view text) { return runCommandText(text); });
  // Commands that prepare the active file (CASEWEIGHT and the like) before the dialog opens.
  if (const Json* before = script.get("before"))
    for (const Json& command : before->array)
      if (runCommandText(command.string + "\n") != 0) {
        out << "before: the command failed: " << command.string << "\n";
        return 1;
      }
  // Comes after the "before" commands, since they can change the active file.
  refreshMirror();
  // Before the dialog opens: a form B callback is called as it opens.
  if (const DialogRecord* proto = DlgDialogPrototype(r.dialog)) registerLibraryCallback(*proto);
  // The lambda holds r by reference, so it may be called only while this function is running.
  setModalRunner([&r](int32_t, int32_t number) {
    const Json* sub = r.subScripts ? r.subScripts->get(std::to_string(number)) : nullptr;
    // The count goes up after use, so the first opening asks for list 0.
    replayAll(r, subDialogEvents(sub, r.openings[number]++));
  });
  if (!openDialog(r.dialog, problem)) {
    out << "open: " << problem << "\n";
    return 1;
  }
  replayAll(r, script.get("events"));
  report(r);
  // The report above has already shown the dialog as open. Leaving it open is printed but is not
  // counted as a problem.
  if (const DialogRecord* d = DlgDialogTable(r.dialog); d && d->window != 0) {
    problem = "the script left the dialog open; it is cancelled";
    out << problem << "\n";
    cancelWindow(*DlgDialogTable(r.dialog), d->mainWindow);
  }
  // The reset comes before the leak report, so that what the dialogs still hold is not taken for a
  // leak.
  resetDialogManager();
  for (const std::string& leak : leakReport()) r.problems.push_back("not released: " + leak);
  for (const std::string& p : r.problems) out << "problem: " << p << "\n";
  bool failed = !r.problems.empty();
  for (const SubmissionRecord& s : submissions()) failed = failed || s.result != 0;
  return failed ? 1 : 0;
}

}  // namespace velk
