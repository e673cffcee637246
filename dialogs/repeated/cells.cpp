// The cell-structured variable list (810) of sub-dialog 5455: in cell mode its items form
// blocks of one item per cell of Define Factors' cell list, a free item showing the cell; in
// plain mode they are bare variable names.
#include <algorithm>

#include "dialogs/common/enabling.h"
#include "dialogs/repeated/repeated.h"

namespace velkdlg::repeated {
using namespace host::dlg;

namespace {

// The cell list of Define Factors: its texts are the free items of each cell.
std::vector<std::string> cellTexts() {
  // Define Factors may have no such list; the empty vector then makes the callers return without
  // touching the variable list.
  ControlRecord* cells = findControl(kFactorsDialog, kCellList);
  return cells ? DlgListText(ItemsOf(*cells)) : std::vector<std::string>{};
}

// A free item carries a data record too, with key -1 in place of a variable's key.
VarList* freeData() { return newVariableData(-1); }

// The list owns the data once the insertion succeeds; after a refused one it is still ours and is
// released here.
bool appendFree(ControlRecord& c, const std::string& cell) {
  VarList* data = freeData();
  if (!data) return MgrOutOfMemoryBox(), false;
  if (!InsertItem(c, -1, cell, data)) return releaseData(data), false;
  return true;
}

// Free cell items complete the last block (an empty list gets one whole block).
void completeLastBlock(ControlRecord& c, const std::vector<std::string>& cells) {
  size_t n = cells.size();
  if (n == 0) return;
  // A count of 0 is already a multiple of n, so the loop below would add nothing: the first block
  // has to be written out here.
  if (ItemsOf(c).count() == 0)
    for (const std::string& cell : cells)
      if (!appendFree(c, cell)) return;
  // The item's position gives its cell. With 4 cells and 6 items, 6 % 4 = 2 and 7 % 4 = 3 add the
  // last two cells, and at 8 the loop ends.
  while (ItemsOf(c).count() % static_cast<int32_t>(n) != 0)
    if (!appendFree(c, cells[static_cast<size_t>(ItemsOf(c).count()) % n])) return;
}

// Removes blocks whose items are all free, going from the last whole block to the first so that
// the starts still to be visited keep their positions. With n = 3 and 9 items the starts are 6, 3
// and 0.
void vRepmDropEmptyBlocks(int32_t dialog, int32_t list) {
  ControlRecord* c = Control(dialog, list);
  auto n = static_cast<int32_t>(cellTexts().size());
  if (!c || n == 0 || ItemsOf(*c).count() == n) return;
  for (int32_t start = (ItemsOf(*c).count() / n - 1) * n; start >= 0; start -= n) {
    bool allFree = true;
    for (int32_t i = start; i < start + n && i < ItemsOf(*c).count(); ++i)
      allFree = allFree && IsFree(ItemsOf(*c).elements[static_cast<size_t>(i)].text);
    // One block always stays, so that the list shows its cells.
    if (!allFree || ItemsOf(*c).count() == n) continue;
    // Erasing from the block's end keeps the lower indexes valid.
    for (int32_t i = start + n - 1; i >= start; --i) EraseItem(*c, i);
  }
}

// Runs after the host's transfer into the list: takes the new variables out again, puts them into
// the free cells in list order, and appends the rest as the start of further blocks.
void vRepmFillCells(int32_t dialog) {
  ControlRecord* c = Control(dialog, kCellVariables);
  std::vector<std::string> cells = cellTexts();
  if (!c || cells.empty()) return;
  // The new variables are the selected items the transfer appended; they leave as bare items.
  std::vector<Element> added;
  // The copies take over the data pointers, so the items must be erased without their data.
  for (int32_t i : Selection(dialog, kCellVariables)) added.push_back(ItemsOf(*c).elements[static_cast<size_t>(i)]);
  std::vector<int32_t> sel = Selection(dialog, kCellVariables);
  // Backwards, because erasing an item shifts the indexes of those after it.
  for (auto it = sel.rbegin(); it != sel.rend(); ++it) EraseItem(*c, *it, true);
  size_t next = 0;
  for (int32_t i = 0; i < ItemsOf(*c).count() && next < added.size(); ++i) {
    const std::string& text = ItemsOf(*c).elements[static_cast<size_t>(i)].text;
    if (!IsFree(text)) continue;
    Element& v = added[next++];
    // The variable takes over the cell's index: "age" put on the free item of cell (2) becomes
    // "age(2)".
    if (!ReplaceItem(*c, i, NamePart(v.text) + IndexPart(text), v.data)) return;
    // The list owns the data now; clearing the pointer keeps the release at the end from freeing
    // it.
    v.data = nullptr;
    SetSelected(*c, i, true);
  }
  for (; next < added.size(); ++next) {
    Element& v = added[next];
    // No free cell is left here, so the next position decides: with 3 cells and 3 items, 3 % 3 = 0
    // starts a new block at the first cell.
    const std::string& cell = cells[static_cast<size_t>(ItemsOf(*c).count()) % cells.size()];
    if (!InsertItem(*c, -1, NamePart(v.text) + IndexPart(cell), v.data, true)) break;
    v.data = nullptr;
  }
  for (Element& v : added) releaseData(v.data);  // only what a refused insertion left over
  completeLastBlock(*c, cells);
}

// Prepares the transfer out. Each selected variable leaves a free item for the same cell in its
// place, and its bare name is appended and selected, so the host moves whole names and the blocks
// keep their shape.
void vRepmFreeCells(int32_t dialog) {
  ControlRecord* c = Control(dialog, kCellVariables);
  if (!c) return;
  std::vector<int32_t> sel = Selection(dialog, kCellVariables);
  // New items go to the end, so the indexes gathered beforehand stay valid throughout the loop.
  for (int32_t i : sel) {
    // Deselected even when free, so that the transfer takes the appended names and not the cells.
    SetSelected(*c, i, false);
    Element& e = ItemsOf(*c).elements[static_cast<size_t>(i)];
    if (IsFree(e.text)) continue;
    std::string name = NamePart(e.text);
    VarList* variable = e.data;
    VarList* free = freeData();
    if (!free) return MgrOutOfMemoryBox();
    // Detached first, so that replacing the item cannot take the variable's data with it; on
    // failure the pointer is put back.
    e.data = nullptr;
    if (!ReplaceItem(*c, i, Placeholder() + IndexPart(e.text), free)) {
      ItemsOf(*c).elements[static_cast<size_t>(i)].data = variable;
      releaseData(free);
      return;
    }
    // The bare name at the end is what the transfer that follows moves back.
    if (!InsertItem(*c, -1, name, variable, true)) return releaseData(variable);
  }
}

// A selection of nothing but free items has no variable to give back, so the arrow goes off. This
// must run after the arrow has been pointed back, or it would come on again.
void RepmCheckFreeOnly(int32_t dialog) {
  ControlRecord* c = findControl(dialog, kCellVariables);
  std::vector<int32_t> sel = Selection(dialog, kCellVariables);
  if (!c || sel.empty()) return;
  for (int32_t i : sel)
    if (!IsFree(c->box.texts[static_cast<size_t>(i)])) return;
  DlgDisableControl(dialog, kCellArrow);
}

bool cellMode(int32_t dialog) { return DlgIsChecked(dialog, kCellMode); }

// In cell mode Continue waits until each cell holds a variable; plain mode enables it outright.
void continueFollows(int32_t dialog) {
  SetControlEnabled(dialog, kCellContinue, RepmNoFreeCell(dialog, kCellVariables));
}

}  // namespace

// Turns the cell list into bare names: free items go, and "age(2)" becomes "age". The result is
// the number of variables left.
int32_t RepmStripCells(int32_t dialog) {
  ControlRecord* c = Control(dialog, kCellVariables);
  if (!c) return 0;
  for (int32_t i = 0; i < ItemsOf(*c).count();) {
    const std::string text = ItemsOf(*c).elements[static_cast<size_t>(i)].text;
    // An item without "(" shows that the names are bare already, so a second call changes nothing.
    if (text.find('(') == std::string::npos) break;
    if (IsFree(text)) {
      // The next item moves into position i, so i does not advance.
      EraseItem(*c, i);
      continue;
    }
    if (!ReplaceText(*c, i, NamePart(text))) break;
    ++i;
  }
  return ItemsOf(*c).count();
}

// The reverse of RepmStripCells: position i gets the index of cell i modulo the number of cells,
// so with 3 cells item 4 gets the second cell's index.
void vRepmRestoreCells(int32_t dialog) {
  ControlRecord* c = Control(dialog, kCellVariables);
  std::vector<std::string> cells = cellTexts();
  if (!c || cells.empty()) return;
  for (int32_t i = 0; i < ItemsOf(*c).count(); ++i) {
    const std::string text = ItemsOf(*c).elements[static_cast<size_t>(i)].text;
    // One item with "(" means that the cells are in place; nothing is renumbered or added.
    if (text.find('(') != std::string::npos) return;
    if (!ReplaceText(*c, i, text + IndexPart(cells[static_cast<size_t>(i) % cells.size()]))) return;
  }
  completeLastBlock(*c, cells);
}

// Fits the list to a changed cell list. Variables keep their order and take the index of their new
// position: a(1), b(2) under three cells stay and gain a free item for cell (3).
void vRepmReshapeCells(int32_t dialog) {
  ControlRecord* c = Control(dialog, kCellVariables);
  std::vector<std::string> cells = cellTexts();
  if (!c || cells.empty()) return;
  for (int32_t i = 0; i < ItemsOf(*c).count(); ++i) {
    const std::string text = ItemsOf(*c).elements[static_cast<size_t>(i)].text;
    const std::string& cell = cells[static_cast<size_t>(i) % cells.size()];
    std::string shaped = IsFree(text) ? cell : NamePart(text) + IndexPart(cell);
    if (shaped != text && !ReplaceText(*c, i, shaped)) return;
  }
  // The last block is completed before empty ones are dropped, because the dropping looks at whole
  // blocks only.
  completeLastBlock(*c, cells);
  vRepmDropEmptyBlocks(dialog, kCellVariables);
}

// A missing control or an empty list compares 0 with 0 and so counts as having no free cell.
bool RepmNoFreeCell(int32_t dialog, int32_t list) {
  ControlRecord* c = findControl(dialog, list);
  return RepmFilledInWindow(dialog, list) == (c ? WinListCountAll(c->box) : 0);
}

// Counts the variables in the window's texts while the control is on screen, otherwise in its
// record; RepmFilledInList uses the record in both cases.
int32_t RepmFilledInWindow(int32_t dialog, int32_t list) {
  ControlRecord* c = findControl(dialog, list);
  if (!c) return 0;
  const std::vector<std::string>& texts = c->onScreen ? c->box.texts : DlgListText(ItemsOf(*c));
  return static_cast<int32_t>(std::count_if(texts.begin(), texts.end(), [](const std::string& t) { return !IsFree(t); }));
}

int32_t RepmFilledInList(int32_t dialog, int32_t list) {
  ControlRecord* c = findControl(dialog, list);
  if (!c) return 0;
  const StringList& items = ItemsOf(*c);
  return static_cast<int32_t>(
      std::count_if(items.elements.begin(), items.elements.end(), [](const Element& e) { return !IsFree(e.text); }));
}

void RepmCellListEvent(int32_t control, int32_t event, int32_t dialog) {
  switch (control) {
    case kCellSource:
    case kCellVariables:
      if (event == 0 || event == 1) {
        // Events 0 and 1 from either list stand for a press of Up and Down, and are dropped while
        // that button is disabled.
        int32_t button = event == 0 ? kCellUp : kCellDown;
        if (findControl(dialog, button) && findControl(dialog, button)->current().enabled)
          DlgSendEvent(button, dialog, kEventPressed);
        return;
      }
      if (control == kCellVariables && event == kEventDoubleClick) return DlgSendEvent(kCellArrow, dialog, kEventTransferOut);
      // The transfer handling points the arrow at the list that gained a selection.
      if (event == kEventSelection || event == 7) (control == kCellSource ? DlgArrowForward : DlgArrowBack)(dialog, kCellArrow);
      if (control == kCellVariables && (event == kEventSelection || event == 7 || event == kEventSelectionLost))
        RepmMoveButtons(dialog, kCellVariables, kCellUp, kCellDown);
      if (control == kCellVariables && (event == kEventSelection || event == 7)) RepmCheckFreeOnly(dialog);
      if (control == kCellSource && event == kEventDoubleClick) DlgSendEvent(kCellArrow, dialog, kEventTransferIn);
      return;
    case kPlainMode:
      if (event != kEventOn) return;
      DlgEnableControl(dialog, kCellContinue);
      RepmStripCells(dialog);
      return;
    case kCellMode:
      if (event != kEventOn) return;
      vRepmRestoreCells(dialog);
      // Restoring may add free cells to complete the last block, so Continue is worked out
      // afterwards.
      continueFollows(dialog);
      return;
    case kCellArrow:
      StayOpen(dialog);  // the move is done here
      if (event != kEventTransferIn && event != kEventTransferOut) return;
      DlgHoldEvents(1);
      if (event == kEventTransferIn) {
        // The host's transfer comes first: vRepmFillCells finds the new variables by the selection
        // it leaves.
        DlgHandleTransfer(dialog, kCellArrow, kEventTransferIn);
        if (cellMode(dialog)) {
          vRepmFillCells(dialog);
          continueFollows(dialog);
        }
      } else {
        // Here the order is reversed: the bare names must stand at the end of the list before the
        // host moves the selection.
        if (cellMode(dialog)) vRepmFreeCells(dialog);
        DlgHandleTransfer(dialog, kCellArrow, kEventTransferOut);
        if (cellMode(dialog)) {
          vRepmDropEmptyBlocks(dialog, kCellVariables);
          vRepmRestoreCells(dialog);
          continueFollows(dialog);
        }
      }
      RepmMoveButtons(dialog, kCellVariables, kCellUp, kCellDown);
      DlgHoldEvents(0);
      return;
    case kCellUp:
    case kCellDown:
      DlgHoldEvents(1);
      RepmMoveSlots(dialog, control, kCellVariables);
      // A move can leave a whole block free, which is then dropped before Continue is set.
      vRepmDropEmptyBlocks(dialog, kCellVariables);
      continueFollows(dialog);
      DlgHoldEvents(0);
      return;
    default: return;
  }
}

}  // namespace velkdlg::repeated
