// The main repeated-measures dialog (181): the factor lines, the slots taken from Define
// Factors with the variables placed in them, the list events, the notices from Define Factors
// and the sub-dialogs, and the checks and hidden flags of OK and Paste.
#include "dialogs/common/enabling.h"
#include "dialogs/common/listbox.h"
#include "dialogs/common/records.h"
#include "dialogs/loglinear/loglinear.h"
#include "dialogs/repeated/repeated.h"

namespace velkdlg::repeated {
using namespace host::dlg;

namespace {

// The limit is held in two places, the template and the control's upper bound, and both must
// agree.
void setMaxItems(int32_t dialog, int32_t list, int32_t count) {
  if (ControlRecord* c = findControl(dialog, list)) c->tmpl.maxItems = c->hi = count;
}

void showCount(int32_t dialog, int32_t count) {
  std::string text = std::to_string(count);
  DlgSetControlText(dialog, kCellCount, text.substr(0, 10));
}

void transferMoves(int32_t dialog, int32_t control, int32_t event);

// The host's transfer handling of the main dialog's table (100 -> 145 by 110, 100 -> 150 by
// 120): arrows move, a double click on a target moves back, a selection points the arrows.
void transferTable(int32_t dialog, int32_t control, int32_t event) {
  // The move comes first, because the range button depends on the selection that is left after it.
  transferMoves(dialog, control, event);
  // The range button of the table serves the selected between-subjects factors.
  (HasSelection(dialog, kBetween) ? DlgEnableControl : DlgDisableControl)(dialog, kDefineRange);
}

// Each double click is turned into the matching arrow's transfer out, so both ways of moving a
// variable back share one path. Other combinations of control and event do nothing here.
void transferMoves(int32_t dialog, int32_t control, int32_t event) {
  if ((control == kSlotArrow || control == kBetweenArrow) && (event == kEventTransferIn || event == kEventTransferOut))
    return DlgHandleTransfer(dialog, control, event);
  if (control == kBetween && event == kEventDoubleClick) return DlgHandleTransfer(dialog, kBetweenArrow, kEventTransferOut);
  if (control == kPlaced && event == kEventDoubleClick) return DlgHandleTransfer(dialog, kSlotArrow, kEventTransferOut);
  if (control == kPlaced && (event == kEventSelection || event == 7)) DlgArrowBack(dialog, kSlotArrow);
}

// Replaces a list's items (box and list) by copies of another's.
void vRepmCopyVariableList(int32_t dialog, int32_t from, int32_t to) {
  ControlRecord* f = Control(dialog, from);
  ControlRecord* t = Control(dialog, to);
  if (!f || !t) return;
  // The copy is made before the target is touched, so running out of memory leaves the target list
  // as it was.
  StringList* copy = DlgCopyList(ItemsOf(*f));
  if (!copy) return MgrOutOfMemoryBox();
  DlgClearList(dialog, to);
  DlgDisposeList(t->current().items, true);
  t->current().items = copy;
  RefreshBox(*t);
}

// Between-subjects factors that leave take their model terms, targets, option names and
// contrast items with them.
void betweenLeaving(int32_t dialog) {
  // Works from the selection in the between-subjects list, so it has to run while the leaving
  // factors are still there and selected.
  RepmDropSelectedFactorTerms(kBetween, kBetweenFactors, kBetweenTerms, dialog);
  vRepmModelContinueFollows(dialog);
  vFactorsRemovedFromLists(kOptionNames, kOptionChosen, kBetween, dialog);
  loglinear::vLoglinRemoveContrasts(dialog, kBetween, kContrasts);
}

// Wherever a case changes several lists, it does so between DlgHoldEvents(1) and DlgHoldEvents(0).
// A new early return inside such a stretch would leave events held.
void RepmMainListEvent(int32_t control, int32_t event, int32_t dialog) {
  switch (control) {
    case kSource:
    case kBetween:
    case kBetweenArrow:
    case kPlaced:
      // The up and down buttons act on selected slots, so they go off together with the slot
      // selection.
      if ((control == kSource || control == kBetween) && event == kEventSelection) {
        DlgClearSelection(dialog, kSlots);
        DlgDisableControl(dialog, kSlotsDown);
        DlgDisableControl(dialog, kSlotsUp);
      }
      DlgHoldEvents(1);
      // Both ways a factor can leave are caught, the arrow and the double click, and the cleanup
      // comes before transferTable moves the factor out.
      if ((control == kBetweenArrow && event == kEventTransferOut) || (control == kBetween && event == kEventDoubleClick))
        betweenLeaving(dialog);
      transferTable(dialog, control, event);
      RepmSlotsComplete(dialog);
      DlgHoldEvents(0);
      if (control == kBetweenArrow) StayOpen(dialog);  // moved here already
      return;
    case kSlotArrow:
      // The two directions run in opposite order. Going in, the variables are transferred first
      // and then written into slots; going out, the slots are freed first, while the variables to
      // remove are still in the placed list.
      if (event == kEventTransferIn) {
        DlgHoldEvents(1);
        DlgHandleTransfer(dialog, kSlotArrow, kEventTransferIn);
        RepmFillSlots(dialog);
        RepmMoveButtons(dialog, kSlots, kSlotsUp, kSlotsDown);
        RepmSlotsComplete(dialog);
        DlgHoldEvents(0);
      } else if (event == kEventTransferOut) {
        DlgHoldEvents(1);
        RepmFreeSlots(dialog);
        DlgHandleTransfer(dialog, kSlotArrow, kEventTransferOut);
        RepmSlotsComplete(dialog);
        DlgHoldEvents(0);
      }
      StayOpen(dialog);
      return;
    case kSlots:
      // Events 0 and 1 on the slot list stand for presses of the up and down buttons, and pass
      // only while the button is enabled.
      if (event == 0 && findControl(dialog, kSlotsUp)->current().enabled) DlgSendEvent(kSlotsUp, dialog, kEventPressed);
      if (event == 1 && findControl(dialog, kSlotsDown)->current().enabled) DlgSendEvent(kSlotsDown, dialog, kEventPressed);
      if (event == kEventSelection || event == 7) RepmSelectSlotVariables(dialog);
      // The slot's variable is selected in the placed list and its slot freed. The double click
      // passed on to that list then becomes a transfer out in transferMoves, which moves the
      // variable itself.
      if (event == kEventDoubleClick) {
        RepmSelectSlotVariables(dialog);
        RepmFreeSlots(dialog);
        DlgSendEvent(kPlaced, dialog, kEventDoubleClick);
      }
      return;
    case kSlotsDown:
    case kSlotsUp:
      if (event != kEventPressed) return;
      DlgHoldEvents(1);
      RepmMoveSlots(dialog, control, kSlots);
      DlgHoldEvents(0);
      return;
    case kDefineRange:
      DefineRangeRun(kBetween, kRangeLow, kRangeAccepted, kRangeWindow, dialog);
      // Events are held only once the range dialog has returned. New ranges can change level
      // counts and the completeness of the factors, so both are worked out again.
      DlgHoldEvents(1);
      RepmUpdateFactorLevels(dialog, dialog, kBetween, kBetweenFactors, kBetweenTerms);
      RepmSlotsComplete(dialog);
      DlgHoldEvents(0);
      return;
    case kCellButton: return DlgOpenSubDialog(dialog, kCellWindow);
    case kContrastButton: return DlgOpenSubDialog(dialog, kContrastWindow);
    case kModelButton:
      DlgHoldEvents(1);
      // The between-subjects factors come from this dialog and the within-subjects factors from
      // Define Factors, so both lists are refilled each time the model dialog opens.
      vRepmModelFactorList(dialog, dialog, kBetween, kBetweenFactors);
      vRepmModelFactorList(kFactorsDialog, dialog, kFactorList, kWithinFactors);
      DlgHoldEvents(0);  // the sub-dialog's own events are not held
      DlgOpenSubDialog(dialog, kModelWindow);
      return;
    case kOptionsButton:
      DlgHoldEvents(1);
      vFactorNamesFill(kOptionNames, kBetween, dialog);
      DlgDisableControl(dialog, kOptionArrow);
      DlgHoldEvents(0);
      DlgOpenSubDialog(dialog, kOptionsWindow);
      return;
    default: return;
  }
}

struct RangeHandler {
  int32_t low, high;
  void (*handler)(int32_t control, int32_t event, int32_t dialog);
};
// Both ends of a range are inclusive and the ranges do not overlap, so their order is free. The
// row with low 0 ends the search and must stay last; an id in a gap, such as 600, reaches no
// handler.
constexpr RangeHandler RepmRangeTable[] = {{100, 200, RepmMainListEvent},   {300, 301, RepmRangeEvent},
                                           {800, 810, RepmCellListEvent},   {310, 420, RepmContrastEvent},
                                           {430, 580, RepmModelEvent},      {620, 790, vRepmOptionsEvent},
                                           {0, 0, nullptr}};

// The checks come first and the copies and flags last, so a refused OK or Paste leaves the copied
// lists and hidden flags as they were. The second clash check runs only if the first finds
// nothing.
void okOrPaste(int32_t dialog) {
  if (RepmListDictionaryClash(kFactorList, kFactorsDialog, true, 2749, dialog) ||
      RepmListDictionaryClash(kMeasureList, kFactorsDialog, false, 2750, dialog))
    return;
  if (DlgIsChecked(dialog, kCellMode)) {
    // The cells are given again from the current cell list, each item keeping its place: a
    // free cell stays free (and is refused) rather than taking a later cell's variable.
    vRepmReshapeCells(dialog);
    // With 6 cells of which 5 are filled, the warning appears and the dialog stays open. An empty
    // cell list passes, as 0 equals 0.
    if (ItemCount(dialog, kCellVariables) != RepmFilledInList(dialog, kCellVariables)) {
      MgrWarningBox(2742, 0);
      return StayOpen(dialog);
    }
  }
  DlgCopyControl(kFactorsDialog, kFactorList, dialog, kFactorCopy);
  DlgCopyControl(kFactorsDialog, kMeasureList, dialog, kMeasureCopy);
  vRepmTemplateFlags(dialog);
  RepmBuildContrastFactors(dialog);
  loglinear::vLoglinBuildContrastSyntax(dialog, kContrasts, kContrastSyntax);
}

void cellListOpened(int32_t dialog) {
  // The sub-dialog works on its own copy of the source list; Continue copies it back in
  // RepmMainEvent.
  vRepmCopyVariableList(dialog, kSource, kCellSource);
  for (int32_t id : {kCellArrow, kCellUp, kCellDown}) DlgDisableControl(dialog, id);
  DlgSelectItem(dialog, kCellSource, 0);
  DlgArrowForward(dialog, kCellArrow);
  // Continue depends on the cells only in this mode; otherwise its state is left alone.
  if (DlgIsChecked(dialog, kCellMode)) {
    vRepmReshapeCells(dialog);
    SetControlEnabled(dialog, kCellContinue, RepmNoFreeCell(dialog, kCellVariables));
  }
}

}  // namespace

// Factors time, dose and site give "(time,dose," on the first line and "site):" on the second. A
// single factor gives "(time):" and an empty second line, and without factors both are empty.
void vRepmFactorLines(int32_t dialog) {
  ControlRecord* factors = findControl(kFactorsDialog, kFactorList);
  std::string line1, line2;
  if (factors) {
    const StringList& items = ItemsOf(*factors);
    for (int32_t i = 1; i <= items.count(); ++i) {
      std::string n = NamePart(items.elements[static_cast<size_t>(i - 1)].text) + (i < items.count() ? "," : "):");
      if (i == 1) line1 = "(" + n;
      if (i == 2) line1 += n;
      if (i == 3) line2 = n;
      if (i > 3) line2 += n;
    }
  }
  // The lines are cut to 20 and 37 characters, so long names can lose their end, closing bracket
  // included.
  DlgSetControlText(dialog, kLine1, line1.substr(0, 20));
  DlgSetControlText(dialog, kLine2, line2.substr(0, 37));
}

// Slots are matched by position: old "x(1)", "_(2)" against new "_(1)", "_(2)", "_(3)" give
// "x(1)", "_(2)", "_(3)". The unnamed flag has no effect, so both callers get the same work.
void vRepmSyncSlots(int32_t dialog, bool) {
  // The slot list of Define Factors: live while it is on screen (after Define), stored otherwise.
  ControlRecord* from = findControl(kFactorsDialog, kSlotList);
  ControlRecord* slots = Control(dialog, kSlots);
  if (!from || !slots) return;
  const StringList& t = ItemsOf(*from);
  StringList& s = ItemsOf(*slots);
  const int32_t before = s.count();  // S is replaced below
  StringList* n = newStringList();
  for (int32_t i = 0; i < t.count(); ++i) {
    const std::string& cell = t.elements[static_cast<size_t>(i)].text;
    if (i < s.count()) {
      Element& old = s.elements[static_cast<size_t>(i)];
      // A filled slot keeps its variable's name but takes the index of the new cell, since the
      // levels behind that position may have changed.
      SlistAdd(*n, IsFree(old.text) ? cell : NamePart(old.text) + IndexPart(cell), old.data);
      old.data = nullptr;  // moves with the variable into the new list
    } else {
      SlistAdd(*n, cell, nullptr);
    }
  }
  DlgClearSelection(dialog, kPlaced);
  if (t.count() < s.count()) {
    // Fewer slots than before: the variables of the slots that go return to the source list.
    DlgClearSelection(dialog, kSlots);
    // Going from 6 slots to 4 selects positions 4 and 5, the ones about to disappear.
    for (int32_t i = t.count(); i < s.count(); ++i) SetSelected(*slots, i, true);
    if (HasSelection(dialog, kSlots)) {
      DlgSendEvent(kSlots, dialog, kEventSelection);
      DlgSendEvent(kSlots, dialog, 7);
    }
    setMaxItems(dialog, kPlaced, n->count());
    // Goes through RepmMainListEvent, which frees the selected slots and transfers their variables
    // out. This is done while the old slot list is still installed, because the new one no longer
    // has those slots.
    DlgSendEvent(kSlotArrow, dialog, kEventTransferOut);
  }
  // After this s refers to a list that is gone, which is why the test below uses the count saved
  // in before.
  DlgDisposeList(slots->current().items, true);
  slots->current().items = n;
  RefreshBox(*slots);
  // The arrow comes on only if no slots were lost, a source variable is selected and there is
  // still room, for example 3 placed for 4 slots.
  if (t.count() >= before && HasSelection(dialog, kSource) && ItemCount(dialog, kPlaced) < ItemCount(dialog, kSlots))
    DlgEnableControl(dialog, kSlotArrow);
  setMaxItems(dialog, kPlaced, WinListCountAll(slots->box));
}

// Reads the boxes on screen rather than the stored lists, so it belongs after every step that
// changes slots, placed variables or factor ranges.
void RepmSlotsComplete(int32_t dialog) {
  ControlRecord* slots = findControl(dialog, kSlots);
  ControlRecord* placed = findControl(dialog, kPlaced);
  if (!slots || !placed) return;
  bool complete = WinListCountAll(slots->box) == WinListCountAll(placed->box) && FactorRangesDefined(kBetween, dialog) == 1;
  // Equal counts alone can hide a slot left free while a variable stands in none.
  for (const std::string& t : slots->box.texts) complete = complete && !IsFree(t);
  SetControlEnabled(dialog, kOk, complete);
  SetControlEnabled(dialog, kPaste, complete);
}

// The hidden flags are controls 81, 82, 83, 85 and 86, whose enabled state carries the answer. A
// control that is not found counts as 0.
void vRepmTemplateFlags(int32_t dialog) {
  auto value = [&](int32_t id) {
    const ControlRecord* c = findControl(dialog, id);
    return c ? c->current().state : 0;
  };
  const ControlRecord* custom = findControl(dialog, kCustomModel);
  bool customOn = custom && custom->current().enabled && custom->current().state != 0;
  // Set when a custom model is switched on but has no between-subjects terms.
  SetControlEnabled(dialog, 86, customOn && ItemCount(dialog, kBetweenTerms) == 0);
  SetControlEnabled(dialog, 83, ItemCount(dialog, kCellVariables) > 0);
  SetControlEnabled(dialog, 85, ItemCount(dialog, kCellVariables) > 0 && DlgIsChecked(dialog, kPlainMode));
  bool any = false;
  for (int32_t id : {442, 720, 355, 530, 440, 441, 580, 760, 360, 370, 650, 660, 670, 680, 690, 700}) any = any || value(id) != 0;
  SetControlEnabled(dialog, 81, any);
  bool zero = false;
  // One control at 0 is enough to set flag 82. Controls 530 and 440 are given state 1 in
  // vRepmMainInit, so they do not set it by default.
  for (int32_t id : {530, 440, 360}) zero = zero || value(id) == 0;
  SetControlEnabled(dialog, 82, zero);
}

void vRepmMainInit(int32_t dialog) {
  DlgFillVariableList(dialog, kSource);
  DlgClearList(dialog, kSlots);
  DlgCopyControl(kFactorsDialog, kSlotList, dialog, kSlots);
  // As many variables may be placed as there are slots, so the slots have to be copied before the
  // limit is taken.
  setMaxItems(dialog, kPlaced, ItemCount(dialog, kSlots));
  vRepmFactorLines(dialog);
  showCount(dialog, 0);
  // OK and Paste stay off until RepmSlotsComplete finds every slot filled and the ranges defined.
  for (int32_t id : {kDefineRange, kOk, kPaste}) DlgDisableControl(dialog, id);
  DlgPresetControl(dialog, kContrastType, 5);
  for (int32_t id : {310, 320, 330, 340, 350, 351, 380, 399, 75, 343, 344}) DlgDisableControl(dialog, id);
  // Of the group just disabled, only 350 is left available.
  DlgEnableControl(dialog, 350);
  DlgSetTextResource(dialog, 380, 2144);
  // The handler is called directly with the off event, so the controls that depend on 360 start as
  // they would after it is switched off.
  RepmContrastEvent(360, kEventOff, dialog);
  for (int32_t id : {443, 470, 432, 433, 436, 437, 435, 434, 438, 439, 461}) DlgDisableControl(dialog, id);
  for (int32_t id : {530, 440})
    if (ControlRecord* c = findControl(dialog, id)) c->current().state = 1;
  DlgPresetControl(dialog, 520, 2);
  DlgSetTextResource(dialog, 780, 4519);
  vRepmOptionsEvent(770, kEventOff, dialog);
}

// Ids handled by the switch end there, and the rest go on to the range table. An id with bits
// above the low 16 skips the switch and lies outside every range, so nothing happens.
void RepmMainEvent(int32_t dialog, int32_t control, int32_t event) {
  if ((control >> 16) == 0) switch (control) {
      case kOk:
      case kPaste:
        if (event != kEventTransferIn) okOrPaste(dialog);
        return;
      case kRangeContinue:
        // Two whole numbers, the maximum not below the minimum, or the sub-dialog stays open.
        if (!RangeContinueCheck(dialog, kRangeLow, kRangeAccepted)) StayOpen(dialog);
        return;
      case kCellContinue:
        DlgHoldEvents(1);
        // The source list is told that its selection is lost before its items are replaced, while
        // the selected rows still exist.
        if (HasSelection(dialog, kSource)) DlgSendEvent(kSource, dialog, kEventSelectionLost);
        vRepmCopyVariableList(dialog, kCellSource, kSource);
        // Here the count is read from the cell list's window; when the main dialog is shown it
        // comes from the stored list.
        showCount(dialog, RepmFilledInWindow(dialog, kCellVariables));
        DlgHoldEvents(0);
        return;
      case kSlotsRebuilt:
        vRepmFactorLines(dialog);
        // The slots are synchronised before RepmSlotsComplete runs, since that reads the rebuilt
        // box.
        vRepmSyncSlots(dialog, true);
        DlgDisableControl(dialog, kSlotsUp);
        DlgDisableControl(dialog, kSlotsDown);
        RepmSlotsComplete(dialog);
        return;
      case kMainShown: {
        const DialogRecord* d = DlgDialogTable(dialog);
        // Earlier work is taken up only if the dialog is remembered and not older than the
        // dictionary: with stamp 3 against a dictionary at 4, nothing is restored.
        if (!d || !d->remembered || d->stamp < DlgDictionary().stamp) return;
        vRepmFactorLines(dialog);
        showCount(dialog, RepmFilledInList(dialog, kCellVariables));
        vRepmSyncSlots(dialog, false);
        RepmSlotsComplete(dialog);
        return;
      }
      // A sub-dialog's notice is the base number plus its window id, so each window has a case of
      // its own.
      case kSubDialogNotice + kCellWindow: return cellListOpened(dialog);
      case kSubDialogNotice + kContrastWindow: RepmBuildContrastFactors(dialog); return;
      case kSubDialogNotice + kModelWindow:
        vListBoxSetExtent(kWithinTerms, dialog);
        vListBoxSetExtent(kBetweenTerms, dialog);
        return;
      case kSubDialogNotice + kOptionsWindow: vListBoxSetExtent(kOptionChosen, dialog); return;
      default: break;
    }
  for (const RangeHandler* r = RepmRangeTable; r->low != 0; ++r)
    if (r->low <= control && control <= r->high) return r->handler(control, event, dialog);
}

}  // namespace velkdlg::repeated
