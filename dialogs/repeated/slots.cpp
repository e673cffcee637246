// The slots of the main dialog: variables moved into the hidden list 145 fill free slots of
// list 140, freed slots take the placeholder back, and selected slots move up or down.
#include <algorithm>

#include "dialogs/common/enabling.h"
#include "dialogs/repeated/repeated.h"

namespace velkdlg::repeated {
using namespace host::dlg;

namespace {

}  // namespace

// Ties the entries of the slot list to the variables of the placed list. Filling writes the names
// of selected variables over free slots and freeing writes the placeholder back; both keep the
// index part the slot already had. Moving exchanges neighbouring entries and then recomputes the
// up and down buttons. The selection is carried along as shared state: filled and moved slots end
// up selected, and selecting slots selects their variables in the placed list.
void RepmFillSlots(int32_t dialog) {
  ControlRecord* slots = Control(dialog, kSlots);
  ControlRecord* placed = Control(dialog, kPlaced);
  if (!slots || !placed) return;
  // Each newly moved variable (selected in 145) takes the next free slot in slot order; the
  // variables already placed take no slot position, so that none is left without a slot.
  int32_t i = 0;
  const StringList& vars = ItemsOf(*placed);
  for (int32_t j = 0; j < vars.count(); ++j) {
    if (!IsSelected(*placed, j)) continue;
    StringList& s = ItemsOf(*slots);
    while (i < s.count() && !IsFree(s.elements[static_cast<size_t>(i)].text)) ++i;
    // With no free slot left, the remaining selected variables get none; the slots filled so far
    // stay filled.
    if (i >= s.count()) return;
    std::string name = vars.elements[static_cast<size_t>(j)].text.substr(0, 38);
    if (!ReplaceText(*slots, i, name + IndexPart(s.elements[static_cast<size_t>(i)].text))) return;
    SetSelected(*slots, i, true);
    ++i;
  }
}

int16_t RepmFreeSlots(int32_t dialog) {
  ControlRecord* slots = Control(dialog, kSlots);
  if (!slots) return 1;
  for (int32_t i : Selection(dialog, kSlots)) {
    const std::string& text = ItemsOf(*slots).elements[static_cast<size_t>(i)].text;
    if (IsFree(text)) continue;
    if (!ReplaceText(*slots, i, Placeholder() + IndexPart(text))) return 1;
  }
  return 1;
}

void RepmSelectSlotVariables(int32_t dialog) {
  ControlRecord* slots = Control(dialog, kSlots);
  ControlRecord* placed = Control(dialog, kPlaced);
  if (!slots || !placed) return;
  // Read before the clear, because the events sent below depend on whether the selection of
  // kPlaced appears, disappears or is merely replaced.
  bool had = HasSelection(dialog, kPlaced);
  DlgClearSelection(dialog, kPlaced);
  RepmMoveButtons(dialog, kSlots, kSlotsUp, kSlotsDown);
  bool found = false;
  for (int32_t i : Selection(dialog, kSlots)) {
    const std::string& text = ItemsOf(*slots).elements[static_cast<size_t>(i)].text;
    if (IsFree(text)) continue;
    int32_t at = DlgListFind(ItemsOf(*placed), NamePart(text));
    if (at < 0) continue;
    SetSelected(*placed, at, true);
    found = true;
  }
  if (!found && !had) {
    if (HasSelection(dialog, kSource))
      DlgClearSelection(dialog, kSource);
    else if (HasSelection(dialog, kBetween))
      DlgClearSelection(dialog, kBetween);
  } else if (found && had) {
    DlgSendEvent(kPlaced, dialog, 7);
  } else if (found) {
    DlgSendEvent(kPlaced, dialog, kEventSelection);
    DlgSendEvent(kPlaced, dialog, 7);
  } else {
    DlgSendEvent(kPlaced, dialog, 7);
    DlgSendEvent(kPlaced, dialog, kEventSelectionLost);
  }
}

void RepmMoveButtons(int32_t dialog, int32_t list, int32_t up, int32_t down) {
  std::vector<int32_t> sel = Selection(dialog, list);
  if (sel.empty()) {
    DlgDisableControl(dialog, up);
    DlgDisableControl(dialog, down);
    return;
  }
  // The positions ascend, so a block without gaps spans as many places as it has members: 2,3,4
  // gives 4-2+1 = 3, while 2,4 gives 3 for two members and disables both buttons.
  bool consecutive = sel.back() - sel.front() + 1 == static_cast<int32_t>(sel.size());
  SetControlEnabled(dialog, up, consecutive && sel.front() != 0);
  SetControlEnabled(dialog, down, consecutive && sel.back() != ItemCount(dialog, list) - 1);
}

void RepmMoveSlots(int32_t dialog, int32_t button, int32_t list) {
  ControlRecord* c = Control(dialog, list);
  if (!c) return;
  int32_t direction = button == kSlotsDown || button == kCellDown ? 1 : -1;
  std::vector<int32_t> sel = Selection(dialog, list);
  // Moving down starts with the last position. With 1 and 2 selected, 2 goes to 3 and then 1 to 2;
  // in ascending order the entry from 1 would land on 2 and be carried on to 3.
  if (direction > 0) std::reverse(sel.begin(), sel.end());
  StringList& items = ItemsOf(*c);
  for (int32_t k : sel) {
    int32_t n = k + direction;
    if (n < 0 || n >= items.count()) break;
    Element& a = items.elements[static_cast<size_t>(k)];
    Element& b = items.elements[static_cast<size_t>(n)];
    if (!(IsFree(a.text) && IsFree(b.text))) {
      // The names change places; each position keeps its own index part.
      bool cells = a.text.find('(') != std::string::npos && b.text.find('(') != std::string::npos;
      // Moving "x(1)" down past "y(2)" leaves "y(1)" above "x(2)". Both texts are built before
      // either is replaced, since a and b refer to the elements being changed.
      std::string ta = cells ? NamePart(b.text) + IndexPart(a.text) : b.text;
      std::string tb = cells ? NamePart(a.text) + IndexPart(b.text) : a.text;
      std::swap(a.data, b.data);
      if (!ReplaceText(*c, k, ta) || !ReplaceText(*c, n, tb)) break;
    }
    // The selection moves even between two free slots, whose texts are left alone.
    SetSelected(*c, k, false);
    SetSelected(*c, n, true);
  }
  if (list == kSlots)
    RepmMoveButtons(dialog, kSlots, kSlotsUp, kSlotsDown);
  else
    RepmMoveButtons(dialog, kCellVariables, kCellUp, kCellDown);
}

}  // namespace velkdlg::repeated
