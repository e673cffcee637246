// The user's actions on a dialog's controls.
#include "dialogs/dialog_events.h"

#include <dlfcn.h>

#include <algorithm>

#include "host/dialog.h"
#include "processor/plugins.h"

namespace velk {
using namespace host::dlg;

// Carries out a user's action on a control of an open dialog. An action looks its control up by
// dialog and id, returns a worded reason when the control cannot be used, changes the control's
// record where the action calls for it, and then raises the event through userEvent, so the event
// finds the new state in place. Typing differs: the text goes to DlgTypeText and no event is
// raised here. Beside the actions, control kinds get their names and a template's callback is
// looked up in the dialog library.
const char* controlKindName(ControlKind k) {
  switch (k) {
    case ControlKind::Button: return "button";
    case ControlKind::Check: return "check";
    case ControlKind::Option: return "option";
    case ControlKind::Edit: return "edit";
    case ControlKind::List: return "list";
    case ControlKind::ListButton: return "listbutton";
    case ControlKind::Arrow: return "arrow";
    case ControlKind::Display: return "display";
    case ControlKind::Hidden: return "hidden";
    case ControlKind::HiddenList: return "hiddenlist";
    case ControlKind::Block: return "block";
  }
  return "?";
}

void registerLibraryCallback(const DialogRecord& d) {
  if (d.callback.empty()) return;
  // Opened on the first call that names a callback and kept from then on, so the plugin folder
  // must be set before that. A failed open is kept too: later calls find no symbol and register
  // nothing.
  static void* library = ::dlopen((pluginDir() + "/velkmdlg.so").c_str(), RTLD_NOW | RTLD_LOCAL);
  void* symbol = library ? ::dlsym(library, d.callback.c_str()) : nullptr;
  if (!symbol) return;
  // The form decides which function type the raw symbol is cast to; a dialog of neither form
  // registers nothing.
  if (d.form == CallForm::A) registerCallback(d.callback, reinterpret_cast<FormACallback>(symbol));
  if (d.form == CallForm::B) registerCallback(d.callback, reinterpret_cast<FormBCallback>(symbol));
}

// The pointer is set even when the control is refused as off screen or disabled; it is null only
// when the dialog has no such control.
std::string findUsableControl(int32_t dialog, int32_t id, ControlRecord*& c, const std::string& what) {
  c = findControl(dialog, id);
  if (!c) return what + ": dialog has no control " + std::to_string(id);
  if (!c->onScreen) return what + ": control " + std::to_string(id) + " is not on screen";
  if (!c->current().enabled) return what + ": control " + std::to_string(id) + " is disabled";
  return {};
}

std::string selectListItems(int32_t dialog, int32_t list, const std::vector<std::string>& items) {
  ControlRecord* c = nullptr;
  if (std::string why = findUsableControl(dialog, list, c, "select"); !why.empty()) return why;
  if (!c->isList()) return "select: control " + std::to_string(list) + " is not a list";
  // The new selection is built aside and stored only once every item was found, so one unknown
  // item leaves the old selection whole. With texts a, b, c and items c, a it becomes true, false,
  // true.
  std::vector<bool> selected(c->box.texts.size(), false);
  for (const std::string& item : items) {
    auto it = std::find(c->box.texts.begin(), c->box.texts.end(), item);
    if (it == c->box.texts.end()) return "select: list " + std::to_string(c->id) + " has no item '" + item + "'";
    selected[static_cast<size_t>(it - c->box.texts.begin())] = true;
  }
  c->box.selected = std::move(selected);
  pointArrowsAt(dialog, c->id);
  userEvent(dialog, c->id, WinListCountSel(c->box) ? kEventSelection : kEventSelectionLost);
  return {};
}

std::string pressControl(int32_t dialog, int32_t id) {
  ControlRecord* c = nullptr;
  if (std::string why = findUsableControl(dialog, id, c, "press"); !why.empty()) return why;
  int32_t event = kEventPressed;
  if (c->kind == ControlKind::Check) {
    // The event is chosen from the state after the toggle: a box at 0 goes to 1 and reports
    // kEventOn.
    c->current().state = c->current().state ? 0 : 1;
    event = c->current().state ? kEventOn : kEventOff;
  } else if (c->kind == ControlKind::Option) {
    DlgSelectOption(dialog, c->id);
    event = kEventOn;
  } else if (c->kind == ControlKind::Arrow) {
    event = c->current().state == kArrowBack ? kEventTransferOut : kEventTransferIn;
  }
  userEvent(dialog, c->id, event);
  return {};
}

// An empty result means that the control could take typing, not that the text was accepted.
std::string typeControlText(int32_t dialog, int32_t id, const std::string& text) {
  ControlRecord* c = nullptr;
  if (std::string why = findUsableControl(dialog, id, c, "type"); !why.empty()) return why;
  // A text that cannot stand in a command is refused in a message box; the field keeps its text.
  DlgTypeText(dialog, c->id, text);
  return {};
}

std::string chooseListItem(int32_t dialog, int32_t id, const std::string& item) {
  ControlRecord* c = nullptr;
  if (std::string why = findUsableControl(dialog, id, c, "choose"); !why.empty()) return why;
  auto it = std::find(c->choices.begin(), c->choices.end(), item);
  if (it == c->choices.end()) return "choose: control " + std::to_string(c->id) + " has no item '" + item + "'";
  // The state of the control is the zero-based position of the choice; for a repeated text it is
  // the first one.
  c->current().state = static_cast<int16_t>(it - c->choices.begin());
  userEvent(dialog, c->id, kEventSelection);
  return {};
}

}  // namespace velk
