// The dialog manager's state as the web page reads it.
#include "web_state.h"

#include <algorithm>
#include <limits>

#include "dialog_events.h"
#include "host/dialog.h"

namespace velk {
using namespace host::dlg;

namespace {

// Writes the dialog manager's state as JSON: the variable list, the dialog menu, one open dialog,
// or the dialogs behind the front one. writeOpenDialog walks a dialog's windows and controls,
// drops controls that are not on screen or belong to another block, and passes the rest to
// writeControl, which adds keys according to the control's kind. The writers append to the JsonOut
// they are given, so every object or array they begin must also be ended by them.
const char* actionName(StandardAction a) {
  switch (a) {
    case StandardAction::Ok: return "ok";
    case StandardAction::Paste: return "paste";
    case StandardAction::Cancel: return "cancel";
    case StandardAction::Continue: return "continue";
    case StandardAction::Open: return "open";
    case StandardAction::Transfer: return "transfer";
    case StandardAction::Add: return "add";
    case StandardAction::Change: return "change";
    case StandardAction::Remove: return "remove";
    case StandardAction::NextBlock: return "next";
    case StandardAction::PreviousBlock: return "previous";
    case StandardAction::Handover: return "handover";
    case StandardAction::Show: return "show";
    case StandardAction::Reset: return "reset";
    case StandardAction::None: return "";
  }
  return "";
}

// A per-block control is drawn for the block its block control shows.
bool inShownBlock(int32_t dialog, const ControlRecord& c) {
  // A blockControl of 0 marks a control that belongs to no block, so it is drawn whichever block
  // is shown.
  if (!c.blockControl) return true;
  const ControlRecord* block = findControl(dialog, c.blockControl);
  // Both numbers count from 0. If the block control cannot be found, the control is not drawn.
  return block && c.block == block->current().state;
}

void writeControl(JsonOut& out, const ControlRecord& c) {
  const ValueRecord& v = c.current();
  out.beginObject();
  out.key("id").value(c.id).key("kind").value(controlKindName(c.kind)).key("window").value(c.window);
  out.key("label").value(c.tmpl.label).key("enabled").value(v.enabled).key("state").value(static_cast<int32_t>(v.state));
  out.key("text").value(v.text).key("action").value(actionName(c.tmpl.action));
  if (c.kind == ControlKind::Option) out.key("group").value(c.tmpl.group);
  if (c.kind == ControlKind::Arrow) out.key("from").value(c.tmpl.from).key("to").value(c.tmpl.to);
  if (c.kind == ControlKind::Edit) out.key("numbers").value(v.inputMode == kInputNumbers);
  if (c.kind == ControlKind::Block) {
    // state counts from 0 but the page gets numbers from 1: state 2 with counter 5 is written as
    // block 3 of 5. A counter of 0 still gives 1 block.
    out.key("block").value(static_cast<int32_t>(v.state) + 1).key("blocks").value(std::max(v.counter, 1));
  }
  if (c.kind == ControlKind::ListButton) {
    out.key("choices").beginArray();
    for (const std::string& choice : c.choices) out.value(choice);
    out.endArray();
  }
  if (c.kind == ControlKind::List) {
    // The largest int32_t stands for no limit, and the key is then left out.
    if (c.tmpl.maxItems != std::numeric_limits<int32_t>::max()) out.key("max").value(c.tmpl.maxItems);
    out.key("items").beginArray();
    for (const std::string& text : c.box.texts) out.value(text);
    out.endArray().key("selected").beginArray();
    // Turns flags into positions counted from 0: flags 0, 1, 1 are written as [1, 2].
    for (size_t i = 0; i < c.box.selected.size(); ++i)
      if (c.box.selected[i]) out.value(static_cast<int32_t>(i));
    out.endArray();
  }
  out.endObject();
}

}  // namespace

void writeVariables(JsonOut& out) {
  out.beginArray();
  for (const DictEntry& e : DlgDictionary().entries) {
    // Entries with a negative list position are not offered to the page.
    if (e.listPos < 0) continue;
    out.beginObject().key("name").value(e.name).key("type").value(e.type == kTypeString ? "string" : "numeric").endObject();
  }
  out.endArray();
}

// Searches the controls of the known dialogs for a handover aimed at this one. The first match in
// knownDialogs order wins, and a handover from the dialog to itself does not count.
int32_t reachedThrough(int32_t dialog) {
  for (int32_t number : knownDialogs()) {
    const DialogRecord* d = DlgDialogPrototype(number);
    if (!d || number == dialog) continue;
    for (const ControlRecord& c : d->controls)
      if (c.tmpl.action == StandardAction::Handover && c.tmpl.target == dialog) return number;
  }
  return 0;
}

void writeDialogMenu(JsonOut& out) {
  out.beginArray();
  for (int32_t number : knownDialogs()) {
    const DialogRecord* d = DlgDialogPrototype(number);
    if (!d) continue;
    out.beginObject().key("dialog").value(number).key("title").value(d->title).key("available").value(d->available);
    // A result of 0 leaves the key out, so its absence tells the page that the dialog opens by
    // itself.
    if (int32_t through = reachedThrough(number)) out.key("through").value(through);
    out.endObject();
  }
  out.endArray();
}

// The dialog must have a table, since d is used without a test; writeDialogsBehind checks this
// before it calls.
void writeOpenDialog(JsonOut& out, int32_t dialog) {
  const DialogRecord* d = DlgDialogTable(dialog);
  out.beginObject().key("dialog").value(dialog).key("title").value(d->title).key("procedure").value(d->procedure);
  out.key("windows").beginArray();
  for (int32_t number : openWindows(dialog)) {
    // A window number without a template takes the dialog's own title below.
    auto w = std::find_if(d->windows.begin(), d->windows.end(), [&](const WindowTemplate& t) { return t.number == number; });
    out.beginObject().key("number").value(number).key("title").value(w == d->windows.end() ? d->title : w->title).endObject();
  }
  out.endArray().key("controls").beginArray();
  for (const ControlRecord& c : d->controls) {
    if (!c.onScreen || c.kind == ControlKind::Hidden || c.kind == ControlKind::HiddenList) continue;
    if (inShownBlock(dialog, c)) writeControl(out, c);
  }
  out.endArray().endObject();
}

void writeDialogsBehind(JsonOut& out) {
  out.beginArray();
  const std::vector<int32_t>& shown = shownDialogs();
  // Comparing i + 1 leaves out the last, front dialog and also works for an empty list, where
  // size() - 1 would wrap around. With three dialogs shown, indexes 0 and 1 are looked at.
  for (size_t i = 0; i + 1 < shown.size(); ++i)
    if (const DialogRecord* d = DlgDialogTable(shown[i]); d && d->window != 0) writeOpenDialog(out, shown[i]);
  out.endArray();
}

}  // namespace velk
