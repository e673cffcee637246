// Kept dialog states and the range steps around range sub-dialogs.
#include <sstream>

#include "dialogs/dlg_state.h"
#include "host/dlg/lists.h"
#include "host/dlg/messages.h"

namespace host::dlg {
using detail::state;

namespace {

// The plain assignment shares v's list pointer, so the list is replaced by a copy of its own. The
// refused flag is sticky: once true it stays true, so one flag can cover a whole loop of copies. A
// record without a list does not count as a refusal.
ValueRecord deepCopy(const ValueRecord& v, bool& refused) {
  ValueRecord copy = v;
  copy.items = v.items ? DlgCopyList(*v.items) : nullptr;
  refused = refused || (v.items && !copy.items);
  return copy;
}

// The box rows follow the element order, because selected row numbers are later used as positions
// in the item list. Clearing the box also drops its selection.
void rebuildBox(ControlRecord& c) {
  if (!c.onScreen || !c.isList()) return;
  WinListClear(c.box);
  if (c.live.items)
    for (const Element& e : c.live.items->elements) WinListAdd(c.box, -1, e.text);
}

}  // namespace

// The kept records own their lists through plain pointers, so the lists and their item data go
// before the map entry does.
void detail::releaseKept(int32_t dialog) {
  auto it = state().kept.find(dialog);
  if (it == state().kept.end()) return;
  for (ValueRecord& v : it->second) DlgDisposeList(v.items, true);
  state().kept.erase(it);
}

// The new copy is completed before the earlier one is released, so a refused list copy costs
// nothing that was already kept.
void DlgDialogStateA(int32_t dialog, int32_t) {
  DialogRecord* d = detail::dialog(dialog);
  if (!d) return;
  std::vector<ValueRecord> copy;
  bool refused = false;
  for (const ControlRecord& c : d->controls) copy.push_back(deepCopy(c.current(), refused));
  if (refused) {  // keep nothing half made; the earlier copy stays
    for (ValueRecord& v : copy) DlgDisposeList(v.items, true);
    MgrOutOfMemoryBox();
    return;
  }
  detail::releaseKept(dialog);
  state().kept[dialog] = std::move(copy);
  d->remembered = 1;
}

void DlgDialogStateB(int32_t dialog, int32_t) { detail::releaseKept(dialog); }

// All copies are made before any control is touched, so a refusal leaves the dialog as it was. The
// kept state is copied, not moved, and can be restored again.
void DlgDialogStateC(int32_t dialog, int32_t) {
  DialogRecord* d = detail::dialog(dialog);
  auto it = state().kept.find(dialog);
  if (!d || it == state().kept.end()) return;
  // Blocks made since the copy was taken are not in it; their records stay.
  size_t n = std::min(it->second.size(), d->controls.size());
  std::vector<ValueRecord> restored;
  bool refused = false;
  for (size_t i = 0; i < n; ++i) restored.push_back(deepCopy(it->second[i], refused));
  if (refused) {
    for (ValueRecord& v : restored) DlgDisposeList(v.items, true);
    MgrOutOfMemoryBox();
    return;
  }
  for (size_t i = 0; i < n; ++i) {
    ControlRecord& c = d->controls[i];
    // The control's present list is freed before the assignment overwrites the only pointer to it;
    // the restored list then belongs to the control.
    DlgDisposeList(c.current().items, true);
    c.current() = restored[i];
    rebuildBox(c);
  }
}

bool hasKeptState(int32_t dialog) { return state().kept.count(dialog) != 0; }

namespace {

// "name(lo hi)": the two values, false for "name(? ?)" or an item without a range.
bool rangeOf(const std::string& text, std::string& lo, std::string& hi) {
  // For "group(1 3)" open is 5 and close is 9, so the stream reads "1 3". A third word inside the
  // brackets makes the item count as having no range.
  size_t open = text.find('('), close = text.rfind(')');
  if (open == std::string::npos || close == std::string::npos || close < open) return false;
  std::istringstream in(text.substr(open + 1, close - open - 1));
  std::string extra;
  if (!(in >> lo >> hi) || (in >> extra)) return false;
  std::string undefined = resourceString(3001);
  return lo != undefined && hi != undefined;
}

// With ',' as the decimal character "1,5" is read as 1.5. Only the first one is replaced, so
// "1,5,2" stops after three of its five characters and fails, as does "3x". An empty text makes
// stod throw and gives false.
bool asNumber(std::string text, double& x) {
  size_t at = text.find(DlgDecimalChar());
  if (at != std::string::npos) text[at] = '.';
  try {
    size_t used = 0;
    x = std::stod(text, &used);
    return used == text.size();
  } catch (...) {
    return false;
  }
}

std::string trimmed(const std::string& s) {
  size_t a = s.find_first_not_of(' '), b = s.find_last_not_of(' ');
  return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

}  // namespace

// Selected items "a(1 3)" and "b(1 3)" put 1 and 3 into the two edits; with "b(1 4)" instead both
// are blanked. They are also blanked when nothing is selected or one selected item has no defined
// range.
void DlgBeforeSubDialog(int32_t dialog, int32_t factorList, int32_t firstRange) {
  ControlRecord* list = findControl(dialog, factorList);
  if (!list || !list->current().items) return;
  std::string lo, hi;
  bool shared = false, first = true;
  for (int32_t i : WinListGetSel(list->box)) {
    const Element* e = DlgListElementAt(*list->current().items, i);
    std::string l, h;
    bool defined = e && rangeOf(e->text, l, h);
    shared = defined && (first || (l == lo && h == hi));
    if (!shared) break;
    lo = l, hi = h, first = false;
  }
  DlgSetControlText(dialog, firstRange, shared ? lo : "");
  DlgSetControlText(dialog, firstRange + 1, shared ? hi : "");
}

// Gives the number of items changed, or 0 when an edit holds no number or the low value is above
// the high one; equal values pass.
int32_t DlgAfterSubDialog(int32_t dialog, int32_t factorList, int32_t firstRange) {
  ControlRecord* list = findControl(dialog, factorList);
  ControlRecord* loEdit = findControl(dialog, firstRange);
  ControlRecord* hiEdit = findControl(dialog, firstRange + 1);
  if (!list || !loEdit || !hiEdit || !list->current().items) return 0;
  std::string lo = trimmed(loEdit->current().text), hi = trimmed(hiEdit->current().text);
  double l = 0, h = 0;
  if (!asNumber(lo, l) || !asNumber(hi, h) || l > h) return 0;
  for (std::string* s : {&lo, &hi})  // items carry "." whatever the decimal character
    if (size_t at = s->find(DlgDecimalChar()); at != std::string::npos) (*s)[at] = '.';
  int32_t applied = 0;
  for (int32_t i : WinListGetSel(list->box)) {
    Element* e = DlgListElementAt(*list->current().items, i);
    if (!e) continue;
    // The name up to the bracket is kept: "a(? ?)" with 1 and 3 becomes "a(1 3)", and an item
    // without a bracket gets one appended.
    e->text = e->text.substr(0, e->text.find('(')) + "(" + lo + " " + hi + ")";
    // The row is overwritten in place, which keeps the selection that a rebuilt box would lose.
    if (list->onScreen) list->box.texts[static_cast<size_t>(i)] = e->text;
    ++applied;
  }
  return applied;
}

}  // namespace host::dlg
