// Name lists of the options sub-dialog: the between-subjects factors' names offered in one list
// and chosen into another, and the test that every factor has its range.
#include "dialogs/repeated/repeated.h"

namespace velkdlg::repeated {
using namespace host::dlg;

// Refills the list with the factors' names, without their ranges and without data. The stored
// record takes over the new list.
void vFactorNamesFill(int32_t nameList, int32_t factorList, int32_t dialog) {
  ControlRecord* names = Control(dialog, nameList);
  ControlRecord* factors = Control(dialog, factorList);
  if (!names || !factors) return;
  StringList* fresh = newStringList();
  for (const Element& e : ItemsOf(*factors).elements) SlistAdd(*fresh, NamePart(e.text), nullptr);
  DlgDisposeList(names->stored.items, true);
  names->stored.items = fresh;
  names->stored.state = static_cast<int16_t>(fresh->count());
  if (names->onScreen) {
    DlgDisposeList(names->live.items, true);
    // The live record gets its own copy, since stored and live lists are each disposed of
    // separately.
    names->live.items = DlgCopyList(*fresh);
    RefreshBox(*names);
  }
}

// Takes the names of the selected factors out of both name lists. It must run while those factors
// are still in their list and selected, and it changes the stored lists, not the live ones.
void vFactorsRemovedFromLists(int32_t nameList, int32_t chosenList, int32_t factorList, int32_t dialog) {
  ControlRecord* factors = findControl(dialog, factorList);
  if (!factors) return;
  std::vector<std::string> leaving;
  for (int32_t i : Selection(dialog, factorList)) leaving.push_back(NamePart(ItemsOf(*factors).elements[static_cast<size_t>(i)].text));
  for (int32_t id : {nameList, chosenList}) {
    ControlRecord* c = findControl(dialog, id);
    if (!c || !c->stored.items) continue;
    auto& elements = c->stored.items->elements;
    // Counts down so that erasing does not disturb positions still to come; the test precedes the
    // decrement, which covers index 0 and an empty list. The inner loop must stop once the element
    // is gone.
    for (size_t i = elements.size(); i-- > 0;)
      for (const std::string& name : leaving)
        if (DlgTextUsesName(elements[i].text, name)) {
          releaseData(elements[i].data);
          elements.erase(elements.begin() + static_cast<long>(i));
          break;
        }
    c->stored.state = static_cast<int16_t>(c->stored.items->count());
  }
}

// Copies the selected names across; the source list keeps them. A name already chosen is selected
// instead of being entered twice, and a refused insertion ends the run.
void vNameListAdd(int32_t from, int32_t to, int32_t dialog) {
  ControlRecord* f = Control(dialog, from);
  ControlRecord* t = Control(dialog, to);
  if (!f || !t) return;
  // The positions are saved before the selection is cleared.
  std::vector<int32_t> sel = Selection(dialog, from);
  DlgClearSelection(dialog, from);
  DlgClearSelection(dialog, to);
  for (int32_t i : sel) {
    const std::string name = ItemsOf(*f).elements[static_cast<size_t>(i)].text;
    int32_t at = DlgListFind(ItemsOf(*t), name);
    if (at >= 0) {
      SetSelected(*t, at, true);
      continue;
    }
    if (!InsertItem(*t, -1, name, nullptr, true)) break;
  }
  // Called directly so that the arrow turns to the list now holding the selection.
  if (HasSelection(dialog, to)) vRepmOptionsEvent(to, kEventSelection, dialog);
}

void vNameListRemove(int32_t list, int32_t dialog) {
  ControlRecord* c = Control(dialog, list);
  if (!c) return;
  std::vector<int32_t> sel = Selection(dialog, list);
  // Selection is ascending, so erasing from the back keeps the remaining positions valid.
  for (auto it = sel.rbegin(); it != sel.rend(); ++it) EraseItem(*c, *it);
  vRepmOptionsEvent(list, ItemsOf(*c).count() > 0 ? kEventSelectionLost : kEventEmpty, dialog);
}

// An empty list passes; a list that is off screen does not.
bool FactorRangesDefined(int32_t list, int32_t dialog) {
  ControlRecord* c = findControl(dialog, list);
  if (!c || !c->onScreen) return false;
  const std::string undefined = resourceString(kUndefinedRange);
  for (const Element& e : ItemsOf(*c).elements)
    if (e.text.find(undefined) != std::string::npos) return false;
  return true;
}

}  // namespace velkdlg::repeated
