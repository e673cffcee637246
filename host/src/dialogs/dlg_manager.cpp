// The dialog-record table, windows and the dispatch of events.
#include <algorithm>
#include <cstdlib>

#include "dialogs/dlg_state.h"
#include "host/dlg/composer.h"
#include "host/dlg/engine.h"
#include "host/dlg/fields.h"
#include "host/dlg/lists.h"
#include "host/dlg/messages.h"
#include "host/dlg/mirror.h"

namespace host::dlg {
using detail::state;

namespace detail {

// The one state shared by all functions here is created at the first call, so callbacks can be
// registered before main runs.
ManagerState& state() {
  static ManagerState s;
  return s;
}

// Looks up without creating a record, unlike the map's own brackets. The pointer ends with
// disposeDialog, so code that has run a callback looks the dialog up again.
DialogRecord* dialog(int32_t number) {
  auto it = state().dialogs.find(number);
  return it == state().dialogs.end() ? nullptr : &it->second;
}

void syncCount(ControlRecord& c) {
  if (c.isList()) {
    ValueRecord& v = c.current();
    v.state = static_cast<int16_t>(v.items ? v.items->count() : 0);
  }
}

// Both pointers are cleared after the lists are freed, so a second release does nothing.
void releaseValues(ControlRecord& c) {
  DlgDisposeList(c.stored.items, true);
  DlgDisposeList(c.live.items, true);
  c.stored.items = c.live.items = nullptr;
}

// Calls the dialog's callback at once, whether or not events are held. The trace entry is written
// before the depth rises, so a nested call shows a depth one higher than its caller. A callback
// name that is not registered leaves only the trace entry.
void invoke(DialogRecord& d, int32_t control, int32_t event) {
  ManagerState& s = state();
  const ControlRecord* c = findControl(d.number, control);
  s.trace.push_back({d.number, control, event, s.depth});
  ++s.depth;
  if (d.form == CallForm::A) {
    auto it = s.formA.find(d.callback);
    if (it != s.formA.end()) {
      int32_t a[4] = {kEventArgument, 0, 0, 0};
      // The template's four arguments are passed on, with kEventArgument standing for the event:
      // arguments of kEventArgument, 5, 0, 0 reach the callback as the event, 5, 0, 0. A number
      // that is no control passes the event first and zeros after it.
      if (c) std::copy(std::begin(c->tmpl.args), std::end(c->tmpl.args), a);
      for (int32_t& x : a)
        if (x == kEventArgument) x = event;
      int32_t window = c ? c->window : DlgDialogHandle(d.number);
      it->second(control, a[0], a[1], a[2], a[3], d.number, window);
    }
  } else if (d.form == CallForm::B) {
    auto it = s.formB.find(d.callback);
    if (it != s.formB.end()) it->second(d.number, control, event);
  }
  --s.depth;
}

// While events are held a notice is dropped, not queued for later.
void notice(DialogRecord& d, int32_t control, int32_t event) {
  if (state().holds == 0) invoke(d, control, event);
}

}  // namespace detail

namespace {

// Fresh records from the prototype: initial values, source lists filled from the mirror.
DialogRecord buildRecords(const DialogRecord& proto) {
  // The prototype is copied whole, then each stored value is set again from the template. Lists
  // get a new empty StringList, so the records do not share one with the prototype.
  DialogRecord d = proto;
  for (ControlRecord& c : d.controls) {
    c.stored = ValueRecord{};
    c.stored.enabled = c.tmpl.enabled;
    c.stored.state = c.tmpl.state;
    c.stored.text = c.tmpl.text;
    c.stored.inputMode = static_cast<int16_t>(c.tmpl.inputMode);
    if (c.isList()) {
      c.stored.items = newStringList();
      c.lo = c.tmpl.typeFilter;
      c.hi = c.tmpl.maxItems;
    }
    c.onScreen = false;
  }
  return d;
}

// Unlike the copies for kept states, a refused list copy ends here in a message and an empty list,
// so a list control still has a list to work on.
ValueRecord copyValue(const ValueRecord& v) {
  ValueRecord copy = v;
  copy.items = nullptr;
  if (v.items) {
    copy.items = DlgCopyList(*v.items);
    if (!copy.items) {
      MgrOutOfMemoryBox();
      copy.items = newStringList();
    }
  }
  return copy;
}

void fillSourceLists(DialogRecord& d) {
  // The ids are gathered first, so the walk over the controls is finished before any filling
  // changes them.
  std::vector<int32_t> sources;
  for (const ControlRecord& c : d.controls)
    if (c.tmpl.sourceVariables) sources.push_back(c.id);
  for (int32_t id : sources) DlgFillVariableList(d.number, id);
}

}  // namespace

// Running records of the same number are disposed of first, because they were built from the
// prototype being replaced.
void registerDialog(DialogRecord dialog) {
  disposeDialog(dialog.number);
  state().prototypes[dialog.number] = std::move(dialog);
}

// Each call form has its own table, and the dialog's form decides which is searched. Registering a
// name again replaces the earlier callback.
void registerCallback(const std::string& name, FormACallback callback) { state().formA[name] = callback; }
void registerCallback(const std::string& name, FormBCallback callback) { state().formB[name] = callback; }

// The records are disposed of before the state is overwritten, since their lists hang on plain
// pointers that the assignment would not free. Callbacks, the modal runner and the trace go as
// well.
void resetDialogManager() {
  for (int32_t n : knownDialogs()) disposeDialog(n);
  detail::ManagerState& s = state();
  s = detail::ManagerState{};
}

DialogRecord* DlgDialogTable(int32_t dialog) { return detail::dialog(dialog); }

const DialogRecord* DlgDialogPrototype(int32_t dialog) {
  auto it = state().prototypes.find(dialog);
  return it == state().prototypes.end() ? nullptr : &it->second;
}

std::vector<int32_t> knownDialogs() {
  std::vector<int32_t> out;
  for (const auto& [n, d] : state().prototypes) out.push_back(n);
  return out;
}

// Fails with a message for an unknown number or a dialog that already has a window. Otherwise
// existing records are used again if their stamp matches the dictionary's, or new ones are built
// from the prototype, and then the main window opens.
bool openDialog(int32_t number, std::string& problem) {
  detail::ManagerState& s = state();
  auto proto = s.prototypes.find(number);
  if (proto == s.prototypes.end()) {
    problem = "there is no dialog " + std::to_string(number);
    return false;
  }
  DialogRecord* d = detail::dialog(number);
  if (d && d->window != 0) {
    problem = "dialog " + std::to_string(number) + " is already open";
    return false;
  }
  // Records keep their contents between openings unless the dictionary has changed.
  bool kept = d && d->stamp == DlgDictionary().stamp;
  if (!kept) {
    disposeDialog(number);
    // The record enters the table before its source lists are filled, because the filling is given
    // only the dialog number.
    d = &(s.dialogs[number] = buildRecords(proto->second));
    // A dictionary stamp of 0 is stored as 1, so records built at stamp 0 do not match while it
    // stays 0, and the next opening builds them anew.
    d->stamp = std::max(DlgDictionary().stamp, 1);
    fillSourceLists(*d);
  } else {
    d->remembered = 1;
  }
  d->stayOpen = 0;
  ++d->openings;
  // The outcome is cleared before the window opens, so nothing of the last run is left when the
  // first callbacks come.
  s.outcomes[number] = DialogOutcome{};
  s.shown.push_back(number);
  openWindow(*d, d->mainWindow);
  if (d->form == CallForm::B) {
    // Reused records get their remember notice in place of the initialise event, which could
    // overwrite the contents that were kept. Without such a notice they are initialised like new
    // ones.
    if (kept && d->rememberNotice >= 0)
      detail::invoke(*d, d->rememberNotice, 0);
    else
      detail::invoke(*d, 0, kEventInitialise);
  }
  detail::followCompletion(*d);
  return true;
}

int32_t frontDialog() {
  const std::vector<int32_t>& shown = state().shown;
  return shown.empty() ? 0 : shown.back();
}

const std::vector<int32_t>& shownDialogs() { return state().shown; }

// The dialog is found by its open window; window 0 matches none. The function returns after the
// first match, so the loop does not go on over a map that the callback may have changed.
void MgrNotifyWindow(int32_t window, int32_t code) {
  for (auto& [number, open] : state().windows) {
    if (window == 0 || std::find(open.begin(), open.end(), window) == open.end()) continue;
    DialogRecord* d = detail::dialog(number);
    if (!d) return;
    // Delivered as a notice of the control `code`; a control of that id then acts as if pressed.
    d->stayOpen = 0;
    detail::invoke(*d, code, 0);
    if (ControlRecord* c = findControl(number, code); c && d->stayOpen == 0) detail::standardAction(*d, *c, 0);
    // The callback or the action may have disposed of the dialog, so it is looked up again before
    // it is used.
    if (DialogRecord* still = detail::dialog(number)) detail::followCompletion(*still);
    return;
  }
}

// Each control of the window gets a live copy of its stored value, and edits go to that copy until
// the window closes. Controls already on screen keep what they hold.
void openWindow(DialogRecord& d, int32_t number) {
  // A command submitted while the dialog is up (dialog 22's time program) can add variables:
  // the source lists of a window opened after it show the dictionary as it is now.
  if (d.stamp != DlgDictionary().stamp)
    for (ControlRecord& c : d.controls)
      if (c.window == number && !c.onScreen && c.tmpl.sourceVariables) DlgFillVariableList(d.number, c.id);
  for (ControlRecord& c : d.controls) {
    if (c.window != number || c.onScreen) continue;
    c.live = copyValue(c.stored);
    c.onScreen = true;
    WinListClear(c.box);
    if (c.live.items)
      for (const Element& e : c.live.items->elements) WinListAdd(c.box, -1, e.text);
  }
  // The window is entered as open and in front before the copies and notices below, so callbacks
  // already find it there.
  state().windows[d.number].push_back(number);
  d.window = number;
  for (const WindowTemplate& w : d.windows)
    if (w.number == number)
      for (auto [from, to] : w.copiesOnOpen) DlgCopyControl(d.number, from, d.number, to);
  // The notices come after the copies, so a callback sees the copied values.
  for (const WindowTemplate& w : d.windows)
    if (w.number == number && w.openNotice >= 0) detail::invoke(d, w.openNotice, 0);
}

namespace {

// Accepting makes the live values the stored ones; cancelling throws them away. The window then
// leaves the open list, and a dialog without windows leaves the shown list.
void closeWindow(DialogRecord& d, int32_t number, bool accept) {
  for (ControlRecord& c : d.controls) {
    if (c.window != number || !c.onScreen) continue;
    if (accept) {
      // The old stored list is freed and the live one changes owner. Blanking the live record
      // below leaves a single pointer to that list.
      DlgDisposeList(c.stored.items, true);
      c.stored = c.live;
    } else {
      DlgDisposeList(c.live.items, true);
    }
    c.live = ValueRecord{};
    c.onScreen = false;
    WinListClear(c.box);
  }
  auto& open = state().windows[d.number];
  open.erase(std::remove(open.begin(), open.end(), number), open.end());
  // The window opened before this one comes to the front: with 10 and 20 open, closing 20 makes it
  // 10, and closing 10 then makes it 0, which lets openDialog open the dialog again.
  d.window = open.empty() ? 0 : open.back();
  if (accept) {
    for (const WindowTemplate& w : d.windows)
      if (w.number == number)
        for (auto [from, to] : w.copiesOnAccept) DlgCopyControl(d.number, from, d.number, to);
    detail::markOnAccept(d, number);
  }
  if (open.empty()) {
    auto& shown = state().shown;
    shown.erase(std::remove(shown.begin(), shown.end(), d.number), shown.end());
  }
}

}  // namespace

void commitWindow(DialogRecord& d, int32_t number) { closeWindow(d, number, true); }
void cancelWindow(DialogRecord& d, int32_t number) { closeWindow(d, number, false); }

// Opens the window, lets the modal runner work it, and returns with the window closed. Values
// survive only if the runner's steps committed the window.
void DlgOpenSubDialog(int32_t dialog, int32_t number) {
  DialogRecord* d = detail::dialog(dialog);
  if (!d) return;
  openWindow(*d, number);
  if (state().modal) state().modal(dialog, number);
  // A script that left it open (or no script at all) ends as Cancel would.
  if (std::find(openWindows(dialog).begin(), openWindows(dialog).end(), number) != openWindows(dialog).end())
    cancelWindow(*d, number);
}

void setModalRunner(ModalRunner runner) { state().modal = std::move(runner); }

// Frees the lists, the kept state and the records, but leaves the prototype, so the dialog can be
// opened again with its template values. The record pointer is dead after the erase.
void disposeDialog(int32_t number) {
  DialogRecord* d = detail::dialog(number);
  if (!d) return;
  for (ControlRecord& c : d->controls) detail::releaseValues(c);
  detail::releaseKept(number);
  state().dialogs.erase(number);
  state().windows.erase(number);
  auto& shown = state().shown;
  shown.erase(std::remove(shown.begin(), shown.end(), number), shown.end());
}

// The reference is to the working list itself, which changes as windows open and close. Code that
// closes windows while walking it needs a copy, as closeDialog makes.
const std::vector<int32_t>& openWindows(int32_t dialog) { return state().windows[dialog]; }

int32_t DlgDialogHandle(int32_t dialog) {
  DialogRecord* d = detail::dialog(dialog);
  return d ? d->window : 0;
}

// Runs the callback without the control's standard action, which only userEvent and
// MgrNotifyWindow add.
void DlgSendEvent(int32_t control, int32_t dialog, int32_t event) {
  DialogRecord* d = detail::dialog(dialog);
  if (!d) return;
  detail::invoke(*d, control, event);
  // A changed text that Add and Change buttons take: the host offers them.
  if (event == kEventTextChanged) detail::offerAddChange(*d, control);
}

// Only the off event of a real window counts. For the main window it cancels the whole dialog, for
// another window just that one.
void DispatchEvent(int32_t dialog, int32_t window, int32_t event) {
  DialogRecord* d = detail::dialog(dialog);
  if (!d || event != kEventOff || window == 0) return;
  if (window == d->mainWindow)
    detail::closeDialog(*d, false);
  else
    cancelWindow(*d, window);
}

// The host's own effects come before the callback, so the callback finds options and arrows
// already set.
void DlgForwardEvent(int32_t, int32_t target, int32_t event, int32_t dialog) {
  DialogRecord* d = detail::dialog(dialog);
  ControlRecord* c = findControl(dialog, target);
  if (!d) return;
  if (c && c->kind == ControlKind::Option && event == kEventOn) DlgSelectOption(dialog, target);
  if (c && c->isList() && event == kEventSelection)
    for (ControlRecord& a : d->controls)
      if (a.kind == ControlKind::Arrow && (a.tmpl.from == target || a.tmpl.to == target))
        a.current().state = a.tmpl.from == target ? kArrowForward : kArrowBack;
  if (c && c->isList() && event == kEventEmpty)
    for (ControlRecord& a : d->controls)
      if (a.kind == ControlKind::Arrow && (a.tmpl.from == target || a.tmpl.to == target)) a.current().enabled = false;
  detail::invoke(*d, target, event);
}

// Holds nest: after two calls with 1 and one with 0 the depth is 1 and notices are still held.
// Surplus releases stop at 0.
void DlgHoldEvents(int32_t on) {
  int32_t& h = state().holds;
  h = on ? h + 1 : std::max(0, h - 1);
}
int32_t holdDepth() { return state().holds; }

// A user's action runs in a fixed order: composed texts, the callback, the standard action, then
// the completion check. A callback that leaves stayOpen nonzero suppresses the standard action.
void userEvent(int32_t dialog, int32_t control, int32_t event) {
  DialogRecord* d = detail::dialog(dialog);
  if (!d) return;
  d->stayOpen = 0;
  // The host first brings its own composed texts up to date with the edit.
  if (const ControlRecord* c = findControl(dialog, control); c && c->kind == ControlKind::Edit && event == kEventTextChanged)
    detail::recomposeFrom(*d, control);
  detail::invoke(*d, control, event);
  // The control is fetched again because the callback may have moved or removed the record found
  // before.
  ControlRecord* c = findControl(dialog, control);
  if (c && d->stayOpen == 0) detail::standardAction(*d, *c, event);
  if (DialogRecord* still = detail::dialog(dialog)) detail::followCompletion(*still);
}

const DialogOutcome& dialogOutcome(int32_t dialog) { return state().outcomes[dialog]; }
const std::vector<CallRecord>& callTrace() { return state().trace; }
void clearCallTrace() { state().trace.clear(); }

namespace detail {

void closeDialog(DialogRecord& d, bool accept) {
  // A copy, because closeWindow erases from the original. The windows close last opened first, all
  // accepted or all cancelled alike.
  std::vector<int32_t> open = state().windows[d.number];
  for (auto it = open.rbegin(); it != open.rend(); ++it) closeWindow(d, *it, accept);
  state().outcomes[d.number].closed = true;
}

namespace {

// "{440}({401})" with each reference replaced by the control's current text; empty while a
// referenced control is empty or missing, or holds a text that cannot stand in a command.
std::string composedText(const DialogRecord& d, const std::string& pattern) {
  // With 440 holding "MEAN" and 401 holding "x" the pattern gives "MEAN(x)". A brace without its
  // closing partner is copied as it stands.
  std::string out;
  for (size_t i = 0; i < pattern.size(); ++i) {
    size_t close = pattern[i] == '{' ? pattern.find('}', i) : std::string::npos;
    if (close == std::string::npos) {
      out += pattern[i];
      continue;
    }
    const ControlRecord* c = findControl(d.number, std::atoi(pattern.substr(i + 1, close - i - 1).c_str()));
    if (!c || c->current().text.empty() || !fieldTextFault(*c, c->current().text).empty()) return {};
    out += c->current().text;
    i = close;
  }
  return out;
}

// The braces are part of the search, so 40 is not found in "{440}".
bool refersTo(const std::string& pattern, int32_t id) { return pattern.find("{" + std::to_string(id) + "}") != std::string::npos; }

void recompose(DialogRecord& d, ControlRecord& c) {
  if (!c.tmpl.compose.empty()) c.current().text = composedText(d, c.tmpl.compose);
}

}  // namespace

// Ids are collected rather than pointers, since the callbacks run in the second loop may move the
// controls. Only texts that name the edit directly are composed again; a text built from another
// composed text does not follow.
void recomposeFrom(DialogRecord& d, int32_t edit) {
  std::vector<int32_t> composed;
  for (const ControlRecord& c : d.controls)
    if (!c.tmpl.compose.empty() && refersTo(c.tmpl.compose, edit)) composed.push_back(c.id);
  for (int32_t id : composed) {
    if (ControlRecord* c = findControl(d.number, id)) recompose(d, *c);
    invoke(d, id, kEventTextChanged);
    offerAddChange(d, id);
  }
}

// Add needs a text; Change also needs a selected row in its target list. The buttons are disabled
// again when that no longer holds.
void offerAddChange(DialogRecord& d, int32_t textControl) {
  const ControlRecord* text = findControl(d.number, textControl);
  if (!text) return;
  bool filled = !text->current().text.empty();
  for (ControlRecord& b : d.controls) {
    if (b.tmpl.from != textControl || (b.tmpl.action != StandardAction::Add && b.tmpl.action != StandardAction::Change)) continue;
    bool on = filled;
    if (b.tmpl.action == StandardAction::Change) {
      const ControlRecord* list = findControl(d.number, b.tmpl.target);
      on = on && list && WinListCountSel(list->box) > 0;
    }
    b.current().enabled = on;
  }
}

namespace {

// With one block, a step forward from block 0 gives next 1, which is past the count. If a list of
// block 0 holds items, its controls are duplicated as block 1, the counter becomes 2 and the state
// 1; otherwise nothing happens. A step back from block 0 is ignored.
void changeBlock(DialogRecord& d, ControlRecord& block, int32_t step) {
  int32_t current = block.current().state;
  int32_t count = std::max(block.current().counter, 1);
  int32_t next = current + step;
  if (next < 0) return;
  if (next >= count) {
    // Past the last block only when it holds something: a new empty block.
    bool filled = false;
    for (ControlRecord& c : d.controls)
      if (c.blockControl == block.id && c.block == current && c.current().items && c.current().items->count() > 0)
        filled = true;
    if (!filled) return;
    // New controls are gathered apart, because appending to d.controls inside the loop would
    // invalidate the iteration.
    std::vector<ControlRecord> added;
    for (ControlRecord& c : d.controls)
      if (c.blockControl == block.id && c.block == current) {
        // The copy still points to the lists of the original control. Both values are replaced
        // without freeing, as those lists belong to the original.
        ControlRecord fresh = c;
        fresh.block = next;
        fresh.stored = ValueRecord{};
        fresh.stored.enabled = c.tmpl.enabled;
        fresh.stored.items = newStringList();
        fresh.live = ValueRecord{};
        WinListClear(fresh.box);
        if (fresh.onScreen) {
          fresh.live.enabled = c.tmpl.enabled;
          fresh.live.items = newStringList();
        }
        added.push_back(std::move(fresh));
      }
    int32_t blockId = block.id;
    for (ControlRecord& c : added) d.controls.push_back(std::move(c));  // `block` moves with them
    // Appending may have moved the whole vector, so the reference to the block control is dead and
    // the control is looked up by the id saved before.
    ControlRecord* moved = findControl(d.number, blockId);
    moved->current().counter = next + 1;
    moved->current().state = static_cast<int16_t>(next);
    return;
  }
  block.current().state = static_cast<int16_t>(next);
}

// Every control back to its template values, on screen or not; the source lists refilled and
// a form B callback initialised again.
void resetRecords(DialogRecord& d) {
  // The dialog serves as its own prototype, so blocks added since the opening are included and
  // index i means the same control in both records.
  DialogRecord fresh = buildRecords(d);
  for (size_t i = 0; i < d.controls.size(); ++i) {
    ControlRecord& c = d.controls[i];
    releaseValues(c);
    // The fresh list now belongs to this control; its former lists were freed just before.
    c.stored = fresh.controls[i].stored;
    c.lo = fresh.controls[i].lo;
    c.hi = fresh.controls[i].hi;
    if (!c.onScreen) continue;
    c.live = copyValue(c.stored);
    WinListClear(c.box);
    if (c.live.items)
      for (const Element& e : c.live.items->elements) WinListAdd(c.box, -1, e.text);
  }
  fillSourceLists(d);
  if (d.form == CallForm::B) invoke(d, 0, kEventInitialise);
}

}  // namespace

// Does what the template assigns to the control, after the callback has had its turn. An action
// may close the dialog or move its controls, so callers look records up again afterwards.
void standardAction(DialogRecord& d, ControlRecord& c, int32_t event) {
  DialogOutcome& out = state().outcomes[d.number];
  switch (c.tmpl.action) {
    case StandardAction::Ok:
    case StandardAction::Paste: {
      if (!commandComplete(d)) break;  // disabled until then; a press that reaches here waits too
      // A dialog whose procedure velk lacks composes its command for Paste only.
      if (c.tmpl.action == StandardAction::Ok && !d.available) {
        MgrErrorBox(kProcedureUnavailable, d.title);
        break;
      }
      // A field whose text would add to the command what the dialog never offered (a
      // subcommand, a second command) is refused in the dialog, whatever its input mode, and
      // so is a command the template cannot compose: the dialog stays open.
      std::string refusal = dialogFieldsFault(d);
      // The trial text is thrown away; only the refusal matters. Composing before the dialog
      // closes is what allows it to stay open on a failure.
      if (std::string trial; refusal.empty()) composeCommand(d, trial, refusal);
      if (!refusal.empty()) {
        MgrErrorBox(kCommandRefused, refusal);
        break;
      }
      // Closing commits the live values and runs the copies and marks tied to accepting, so the
      // command is composed again from the values as they stand after that.
      closeDialog(d, true);
      out.pasted = c.tmpl.action == StandardAction::Paste;
      out.problem.clear();
      if (!composeCommand(d, out.command, out.problem)) break;
      if (!out.pasted) {
        // Only Ok submits. For Paste the command is just left in the outcome.
        out.submitResult = IpcSubmitCommand(0, out.command, DlgSubmitCallback);
        out.submitted = true;
      }
      break;
    }
    case StandardAction::Cancel:
      // Cancel in a sub-dialog gives up that window alone; in the main window it gives up the
      // whole dialog.
      if (c.window == d.mainWindow)
        closeDialog(d, false);
      else
        cancelWindow(d, c.window);
      break;
    case StandardAction::Continue: commitWindow(d, c.window); break;
    case StandardAction::Open: openWindow(d, c.tmpl.target); break;
    case StandardAction::Transfer:
      // A press carries no direction, so the arrow's state supplies it: back means transfer out,
      // otherwise transfer in. Other events pass unchanged.
      DlgHandleTransfer(d.number, c.id, event == kEventPressed ? (c.current().state == kArrowBack ? kEventTransferOut : kEventTransferIn) : event);
      break;
    case StandardAction::Add:
    case StandardAction::Change: {
      ControlRecord* edit = findControl(d.number, c.tmpl.from);
      ControlRecord* list = findControl(d.number, c.tmpl.target);
      // The text is composed once more before it is taken, so it matches the edits even if a
      // callback has changed them since.
      if (edit) recompose(d, *edit);
      if (!edit || !list || edit->current().text.empty()) break;
      std::vector<int32_t> sel = WinListGetSel(list->box);
      if (c.tmpl.action == StandardAction::Change) {
        if (sel.empty()) break;
        // Only the first selected row is replaced: with rows 2 and 4 selected, row 2 is removed
        // and the new text goes in at 2.
        removeListItem(d.number, list->id, sel.front());
        addListItem(d.number, list->id, edit->current().text, nullptr, sel.front());
      } else {
        addListItem(d.number, list->id, edit->current().text, nullptr);
      }
      // An entry composed from edits is taken: the edits start empty for the next one.
      if (!edit->tmpl.compose.empty()) {
        for (ControlRecord& e : d.controls)
          if (e.kind == ControlKind::Edit && refersTo(edit->tmpl.compose, e.id)) e.current().text.clear();
        edit->current().text.clear();
        // With its text now empty, the buttons that take it are disabled until something is
        // entered again.
        offerAddChange(d, edit->id);
      }
      if (c.tmpl.after != 0) invoke(d, c.tmpl.after, kEventPressed);
      break;
    }
    case StandardAction::Remove: {
      ControlRecord* list = findControl(d.number, c.tmpl.target);
      if (list) DlgListReplaced(d.number, list->id);
      break;
    }
    case StandardAction::NextBlock:
    case StandardAction::PreviousBlock:
      // A new block can move the controls, including the pressed button, so c is not used after
      // this call.
      if (ControlRecord* block = findControl(d.number, c.tmpl.target))
        changeBlock(d, *block, c.tmpl.action == StandardAction::NextBlock ? 1 : -1);
      break;
    case StandardAction::Handover: {
      closeDialog(d, true);
      // closeDialog has just marked the outcome as closed, so the mark is taken back after it. The
      // target opens only if it has no window yet.
      out.closed = false;  // handed over, not finished
      std::string problem;
      if (c.tmpl.target != 0 && DlgDialogHandle(c.tmpl.target) == 0) openDialog(c.tmpl.target, problem);
      break;
    }
    // This dialog stays open behind the target, unlike a handover, which first closes it with its
    // values accepted.
    case StandardAction::Show: {
      std::string problem;
      if (c.tmpl.target != 0 && DlgDialogHandle(c.tmpl.target) == 0) openDialog(c.tmpl.target, problem);
      break;
    }
    case StandardAction::Reset: resetRecords(d); break;
    case StandardAction::None: break;
  }
}

}  // namespace detail
}  // namespace host::dlg
