// The dialog manager's state as the web page reads it.
#include "web/web_state.h"

#include <algorithm>
#include <limits>
#include <nlohmann/json.hpp>

#include "dialogs/dialog_events.h"
#include "host/dialog.h"

namespace velk {
using namespace host::dlg;

namespace {

// Turns the dialog manager's records into the JSON members that DialogSession::stateJson puts in a
// reply: the variables, the dialog menu, the open dialog and those behind it. The code here only
// reads those records, and it runs on the session's thread, which owns them. An open dialog is
// written window by window, then control by control, leaving out what is not drawn. The menu reads
// the prototypes, so it does not depend on which dialogs are open.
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
  // Zero means the control belongs to no block, so it is always drawn. A block control that cannot
  // be found hides its controls.
  if (!c.blockControl) return true;
  const ControlRecord* block = findControl(dialog, c.blockControl);
  return block && c.block == block->current().state;
}

Json controlJson(const ControlRecord& c) {
  const ValueRecord& v = c.current();
  Json out = {{"id", c.id},
              {"kind", controlKindName(c.kind)},
              {"window", c.window},
              {"label", c.tmpl.label},
              {"enabled", v.enabled},
              {"state", v.state},
              {"text", v.text},
              {"action", actionName(c.tmpl.action)}};
  // From here on a member is present only for the kind it belongs to.
  if (c.kind == ControlKind::Option) out["group"] = c.tmpl.group;
  if (c.kind == ControlKind::Arrow) out["from"] = c.tmpl.from, out["to"] = c.tmpl.to;
  if (c.kind == ControlKind::Edit) out["numbers"] = v.inputMode == kInputNumbers;
  // The state counts from 0 and the page from 1: state 0 with counter 0 gives block 1 of 1.
  if (c.kind == ControlKind::Block) out["block"] = v.state + 1, out["blocks"] = std::max(v.counter, 1);
  if (c.kind == ControlKind::ListButton) out["choices"] = c.choices;
  if (c.kind == ControlKind::List) {
    // The largest int32_t stands for no limit, and "max" is then left out.
    if (c.tmpl.maxItems != std::numeric_limits<int32_t>::max()) out["max"] = c.tmpl.maxItems;
    out["items"] = c.box.texts;
    Json selected = Json::array();
    // Positions in "items", not texts: flags {false, true, true} give [1, 2].
    for (size_t i = 0; i < c.box.selected.size(); ++i)
      if (c.box.selected[i]) selected.push_back(i);
    out["selected"] = std::move(selected);
  }
  return out;
}

}  // namespace

Json variablesJson() {
  Json out = Json::array();
  for (const DictEntry& e : DlgDictionary().entries)
    if (e.listPos >= 0) out.push_back({{"name", e.name}, {"type", e.type == kTypeString ? "string" : "numeric"}});
  return out;
}

// Gives the first known dialog with a handover control that targets this one, or 0 when there is
// none. A dialog that hands over to itself does not count. The session refuses to open or reset a
// dialog for which this is not 0.
int32_t reachedThrough(int32_t dialog) {
  for (int32_t number : knownDialogs()) {
    const DialogRecord* d = DlgDialogPrototype(number);
    if (!d || number == dialog) continue;
    for (const ControlRecord& c : d->controls)
      if (c.tmpl.action == StandardAction::Handover && c.tmpl.target == dialog) return number;
  }
  return 0;
}

Json dialogMenuJson() {
  Json out = Json::array();
  for (int32_t number : knownDialogs())
    if (const DialogRecord* d = DlgDialogPrototype(number)) {
      Json entry = {{"dialog", number}, {"title", d->title}, {"available", d->available}};
      if (int32_t through = reachedThrough(number)) entry["through"] = through;
      out.push_back(std::move(entry));
    }
  return out;
}

// The dialog must have a record in the table, since `d` is used unchecked; both callers test that
// first.
Json openDialogJson(int32_t dialog) {
  const DialogRecord* d = DlgDialogTable(dialog);
  Json windows = Json::array();
  for (int32_t number : openWindows(dialog)) {
    // A window number without a template takes the dialog's own title.
    auto w = std::find_if(d->windows.begin(), d->windows.end(), [&](const WindowTemplate& t) { return t.number == number; });
    windows.push_back({{"number", number}, {"title", w == d->windows.end() ? d->title : w->title}});
  }
  Json controls = Json::array();
  for (const ControlRecord& c : d->controls) {
    if (!c.onScreen || c.kind == ControlKind::Hidden || c.kind == ControlKind::HiddenList) continue;
    if (inShownBlock(dialog, c)) controls.push_back(controlJson(c));
  }
  return {{"dialog", dialog}, {"title", d->title}, {"procedure", d->procedure}, {"windows", std::move(windows)},
          {"controls", std::move(controls)}};
}

Json dialogsBehindJson() {
  Json out = Json::array();
  const std::vector<int32_t>& shown = shownDialogs();
  // The last shown dialog is left out. Writing i + 1 < size() also holds for an empty list, where
  // size() - 1 would wrap round.
  for (size_t i = 0; i + 1 < shown.size(); ++i)
    if (const DialogRecord* d = DlgDialogTable(shown[i]); d && d->window != 0) out.push_back(openDialogJson(shown[i]));
  return out;
}

}  // namespace velk
