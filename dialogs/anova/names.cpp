// Sub-dialog numbers, factor ranges and the factor-name lists of the analysis-of-variance
// dialogs (the repeated-measures dialogs use them too).
#include <algorithm>

#include "dialogs/anova/anova.h"
#include "dialogs/categorical/catcov.h"
#include "dialogs/common/listbox.h"
#include "dialogs/common/records.h"
#include "dialogs/loglinear/loglinear.h"
#include "host/dialog.h"

namespace velkdlg {
using namespace host::dlg;
using loglinear::cutAtParenthesis;

// Finds sub-dialog numbers, tests whether factor ranges are defined, and keeps two lists of bare
// factor names in step with the factor list. The first name list is refilled from the factors,
// selected names are copied from it to the second, and factors about to leave are dropped from
// both. That removal reads the factor list's selection, so it must run before the factors are
// moved. Adding and removing names end by raising an event in vFactorSelectEvent, which sets the
// arrow between the lists.
int32_t SubDialogNumber(int32_t dialog, int32_t k) {
  // The last two columns do not ascend: for dialog 28, k = 2 gives 5255 and k = 3 gives 5250.
  static constexpr int16_t kNumbers[2][4] = {{5240, 5245, 5255, 5250}, {5260, 5265, 5275, 5270}};
  if (k < 0 || k > 3) return 0;
  if (dialog == kFactorialDialog) return kNumbers[0][k];
  if (dialog == kMultivariateDialog) return kNumbers[1][k];
  return 0;
}

// The mark is looked for in the item texts. A list on screen with no items gives 1, since nothing
// in it is undefined.
int32_t FactorRangesDefined(int32_t list, int32_t dialog) {
  if (DlgControlWindow(dialog, list) == 0) return 0;
  const std::string undefined = resourceString(3001);
  for (const Element& e : ListOf(dialog, list)->elements)
    if (e.text.find(undefined) != std::string::npos) return 0;
  return 1;
}

int32_t ListButtonIndex(int32_t listButton, int32_t dialog) { return DlgCurrentItem(dialog, listButton); }

void vFactorNamesFill(int32_t nameList, int32_t factorList, int32_t dialog) {
  if (ControlIndex(dialog, nameList) < 0 || ControlIndex(dialog, factorList) < 0) return;
  // Clearing first keeps a second opening from listing the names twice.
  DlgClearList(dialog, nameList);
  for (const Element& e : ListOf(dialog, factorList)->elements)
    if (!addListItem(dialog, nameList, cutAtParenthesis(e.text), nullptr)) return;
}

void vFactorsRemovedFromLists(int32_t nameList, int32_t chosenList, int32_t factorList, int32_t dialog) {
  if (ControlIndex(dialog, factorList) < 0) return;
  ControlRecord& factors = *findControl(dialog, factorList);
  if (!factors.onScreen) return;
  StringList& items = *ListOf(dialog, factorList);
  for (int32_t at : WinListGetSel(factors.box)) {
    const std::string name = cutAtParenthesis(items.elements[static_cast<size_t>(at)].text);
    for (int32_t list : {nameList, chosenList}) {
      if (ControlIndex(dialog, list) < 0) continue;
      StringList& names = *ListOf(dialog, list);
      // Runs from the end because a removal moves the later items down, which would make a forward
      // loop skip one.
      for (int32_t i = names.count() - 1; i >= 0; --i)
        if (DlgTextUsesName(names.elements[static_cast<size_t>(i)].text, name)) removeListItem(dialog, list, i);
    }
  }
}

void vNameListAdd(int32_t from, int32_t to, int32_t dialog) {
  if (ControlIndex(dialog, from) < 0 || ControlIndex(dialog, to) < 0) return;
  ControlRecord& source = *findControl(dialog, from);
  ControlRecord& target = *findControl(dialog, to);
  std::vector<int32_t> picked = WinListGetSel(source.box);
  // The positions were taken beforehand, since this call discards the selection they come from.
  DlgClearSelection(dialog, from);
  ++target.box.suspend;
  for (int32_t at : picked) {
    const std::string name = ListOf(dialog, from)->elements[static_cast<size_t>(at)].text;
    // A name already present is not added again but only selected, so the target ends with all
    // picked names selected.
    int32_t present = DlgListFind(*ListOf(dialog, to), name);
    if (present < 0) {
      if (!addListItem(dialog, to, name, nullptr)) break;  // 5078 shown; the names added so far stay
      present = ListOf(dialog, to)->count() - 1;
    }
    DlgSelectItem(dialog, to, present);
  }
  --target.box.suspend;
  std::vector<int32_t> selected = WinListGetSel(target.box);
  if (selected.empty()) return;
  DlgShowListItem(dialog, to, selected.front());
  anova::vFactorSelectEvent(to, kEventSelection, dialog);
}

void vNameListRemove(int32_t list, int32_t dialog) {
  if (ControlIndex(dialog, list) < 0) return;
  ControlRecord& c = *findControl(dialog, list);
  std::vector<int32_t> picked = WinListGetSel(c.box);
  int32_t removed = 0;
  // The positions were read before any removal, so each is lowered by the number already removed:
  // picks 1, 3 and 4 are deleted at 1, 2 and 2. This relies on ascending order.
  for (int32_t at : picked) removeListItem(dialog, list, at - removed++);
  anova::vFactorSelectEvent(list, ListOf(dialog, list)->count() > 0 ? kEventSelectionLost : kEventEmpty, dialog);
}

}  // namespace velkdlg
