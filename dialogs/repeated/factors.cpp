// Define Factors (dialog 30): the within-subjects factors with their levels and the measure
// names, edited through one table-driven editor; Define checks them and generates the cell
// and slot lists that the main dialog takes its slots from.
#include <array>

#include "dialogs/common/enabling.h"
#include "dialogs/common/records.h"
#include "dialogs/repeated/repeated.h"
#include "dialogs/terms/terms.h"

namespace velkdlg::repeated {
using namespace host::dlg;

namespace {

// Describes one editor by its controls. A levelsEdit of 0 marks entries without levels, and the
// code tests it to tell factors from measures. The other editor's list and edits are named too,
// because a selection here clears them.
struct EditorTable {
  int32_t nameEdit, levelsEdit, list, otherList, add, change, remove, otherFirst, otherSecond;
};
constexpr EditorTable kFactorEditor{kFactorName, kFactorLevels, kFactorList, kMeasureList, kFactorAdd,
                                    kFactorChange, kFactorRemove, kMeasureName, 0};
constexpr EditorTable kMeasureEditor{kMeasureName, 0, kMeasureList, kFactorList, kMeasureAdd,
                                     kMeasureChange, kMeasureRemove, kFactorName, kFactorLevels};

// Identifiers run from 0 to 5.
constexpr int32_t kIdentifiers = 6;
// A nonzero entry in current marks an identifier in use; saved is the copy that Cancel goes back
// to.
struct FactorIdTable {
  std::array<int16_t, kIdentifiers> current{}, saved{};
};
FactorIdTable& ids() {
  static FactorIdTable t;
  return t;
}
// Set by Reset, cleared when Define Factors is shown again: the main dialog's kept state is
// then not to be restored or released.
int16_t& RepmFactorsReset() {
  static int16_t flag = 0;
  return flag;
}

std::string textOf(int32_t dialog, int32_t id) {
  const ControlRecord* c = findControl(dialog, id);
  return c ? c->current().text : std::string();
}

bool enabled(int32_t dialog, int32_t id) {
  const ControlRecord* c = findControl(dialog, id);
  return c && c->current().enabled;
}

void vRepmSetSectionMark(int32_t dialog, int32_t kind) {
  if (kind == 1) DlgAttachList(dialog, kMeasureSection, 61);
  if (kind == 2) DlgAttachList(dialog, kMeasureButton, 61);
  if (kind == 3) DlgAttachList(dialog, kMeasureButton, 164);
}

// The name an item is known by: the part before "(" for factors, the whole text for measures.
std::string itemName(const EditorTable& t, const std::string& text) { return t.levelsEdit ? NamePart(text) : text; }

// Names are compared by SameName, so a difference in case alone is still a duplicate. A missing
// list holds no name.
bool listHasName(int32_t dialog, const EditorTable& t, const std::string& name) {
  ControlRecord* c = findControl(dialog, t.list);
  if (!c) return false;
  for (const Element& e : ItemsOf(*c).elements)
    if (SameName(itemName(t, e.text), name)) return true;
  return false;
}

// Puts the first selected factor back into the edits: "time(3)" gives the name "time" and the
// levels "3".
void vRepmSplitFactorEntry(int32_t nameEdit, int32_t levelsEdit, int32_t list, int32_t dialog) {
  ControlRecord* c = Control(dialog, list);
  std::vector<int32_t> sel = Selection(dialog, list);
  if (!c || sel.empty()) return;
  const std::string& text = ItemsOf(*c).elements[static_cast<size_t>(sel.front())].text;
  std::string levels = IndexPart(text);
  // IndexPart keeps the brackets: in "(3)" the ")" is at 2, so one character is taken from
  // position 1. Without a ")" the rest of the text is taken.
  if (!levels.empty()) levels = levels.substr(1, levels.find(')') == std::string::npos ? std::string::npos : levels.find(')') - 1);
  DlgSetControlText(dialog, nameEdit, NamePart(text));
  DlgSetControlText(dialog, levelsEdit, levels);
}

// The main dialog's Continue of the model sub-dialog follows whether a model term is left.
void mainContinueFollows() { vRepmModelContinueFollows(kMainDialog); }

// A factor leaves (or is renamed): its model terms, targets and model factor item go from the
// main dialog.
void dropFromMain(const Element& factor) {
  // The removal routines take a list, so the factor is wrapped in one of its own. Its data is
  // copied, because disposing of the list must not touch the factor still held by Define Factors.
  StringList* one = newStringList();
  SlistAdd(*one, factor.text, copyData(factor.data));
  vTermRemoveWithVariables(kWithinTerms, kWithinFactors, 0, *one, kMainDialog);
  RepmDropFactorTargets(kWithinTerms, *one, kMainDialog);
  RepmDropModelFactors(kMainDialog, kWithinFactors, *one);
  // Last of the steps, since it depends on the terms that are left.
  mainContinueFollows();
  DlgDisposeList(one, true);
}

// Position -1 appends the entry in the edits, any other position replaces that item. A result of 0
// makes the callers leave the edits as typed, so that the user can correct them.
int16_t RepmStoreListEntry(const EditorTable& t, int32_t position, int32_t dialog) {
  std::string name = textOf(dialog, t.nameEdit);
  std::string entry = t.levelsEdit ? name + "(" + textOf(dialog, t.levelsEdit) + ")" : name;
  if (RepmDictionaryClash(name, 2011)) return 0;
  // A factor and a measure may not share a name. Factors are cut before "(" for the comparison,
  // measures compared whole.
  ControlRecord* other = findControl(dialog, t.otherList);
  if (other)
    for (const Element& e : ItemsOf(*other).elements)
      if (SameName(t.levelsEdit ? e.text : NamePart(e.text), name)) {
        MgrWarningBox(1069, 0);
        return 0;
      }
  ControlRecord* list = Control(dialog, t.list);
  if (!list) return 0;
  StringList& items = ItemsOf(*list);
  if (position < 0) {
    if (listHasName(dialog, t, name)) {
      MgrWarningBox(2012, 0);
      return 0;
    }
    VarList* data = nullptr;
    if (t.levelsEdit) {
      // Every factor needs an identifier of its own: a seventh is refused, whatever the list holds.
      int16_t id = RepmFactorIds(-1);
      if (id < 0) {
        MgrWarningBox(5078, 0);
        return 0;
      }
      data = newVariableData(id);
      if (!data) {
        // The identifier was claimed above and no factor will carry it, so it is given back;
        // otherwise one of the six would be lost.
        RepmFactorIds(id);
        MgrOutOfMemoryBox();
        return 0;
      }
    }
    if (!InsertItem(*list, -1, entry, data)) {
      // The identifier is read from the data, so it is given back before the data is released.
      if (data) RepmFactorIds(static_cast<int16_t>(data->key));
      releaseData(data);
      return 1;
    }
    DlgShowListItem(dialog, t.list, items.count() - 1);
    return 1;
  }
  // Set when the edited item keeps its name, so that just its levels change. With time(2), dose(3)
  // and position 0, "time" sets it, "dose" is refused as a duplicate, and "day" is a rename.
  bool kept = false;
  for (int32_t i = 0; i < items.count(); ++i) {
    if (!SameName(itemName(t, items.elements[static_cast<size_t>(i)].text), name)) continue;
    if (i != position) {
      MgrWarningBox(2012, 0);
      return 0;
    }
    kept = true;
  }
  if (position >= items.count()) return 0;
  if (t.levelsEdit && !kept && MainExists()) {
    DlgHoldEvents(1);
    // A rename counts as a removal for the main dialog. This comes before the text is replaced,
    // because the terms there are found by the old name.
    dropFromMain(items.elements[static_cast<size_t>(position)]);
    DlgHoldEvents(0);
  }
  if (!ReplaceText(*list, position, entry)) return 1;
  DlgHoldEvents(1);
  // After the replacement, as the contrast list reads the names from the factor list. A kept name
  // keeps its contrast, a new one starts with the default.
  if (MainExists()) RepmBuildContrastFactors(kMainDialog);
  // With the name unchanged the main dialog's terms stay and are adapted to the new number of
  // levels.
  if (t.levelsEdit && kept && MainExists())
    RepmUpdateFactorLevels(dialog, kMainDialog, t.list, kWithinFactors, kWithinTerms);
  DlgHoldEvents(0);
  return 1;
}

void emptyEdits(const EditorTable& t, int32_t dialog) {
  if (t.levelsEdit) DlgSetTextResource(dialog, t.levelsEdit, 0);
  DlgSetTextResource(dialog, t.nameEdit, 0);
}

void disableButtons(const EditorTable& t, int32_t dialog) {
  for (int32_t id : {t.remove, t.add, t.change}) DlgDisableControl(dialog, id);
}

// The host's checks report a bad field by setting stayOpen in the dialog record. The levels are
// not looked at until the name has passed, and the focus goes to the field that failed.
bool fieldsValid(const EditorTable& t, int32_t dialog) {
  DialogRecord* d = DlgDialogTable(dialog);
  DlgCheckNameField(dialog, t.nameEdit);
  if (d->stayOpen == 1) {
    DlgSetFocus(dialog, t.nameEdit);
    return false;
  }
  if (t.levelsEdit) {
    DlgCheckNumberField(dialog, t.levelsEdit);
    if (d->stayOpen == 1) {
      DlgSetFocus(dialog, t.levelsEdit);
      return false;
    }
  }
  return true;
}

// Sets the buttons while the user types. An incomplete entry allows neither Add nor Change.
void editEvent(const EditorTable& t, int32_t dialog) {
  bool complete = !textOf(dialog, t.nameEdit).empty() && (!t.levelsEdit || !textOf(dialog, t.levelsEdit).empty());
  if (!complete) {
    DlgDisableControl(dialog, t.add);
    DlgDisableControl(dialog, t.change);
    return;
  }
  ControlRecord* list = findControl(dialog, t.list);
  // A maxItems equal to the template's default means that no limit was set.
  bool full = list && list->tmpl.maxItems != ControlTemplate{}.maxItems && WinListCountAll(list->box) >= list->tmpl.maxItems;
  SetControlEnabled(dialog, t.add, !full);
  std::vector<int32_t> sel = Selection(dialog, t.list);
  // Change needs an item to replace; Remove goes off because the edits no longer stand for the
  // selected item.
  SetControlEnabled(dialog, t.change, !sel.empty());
  DlgDisableControl(dialog, t.remove);
  // With time(2) selected and its levels edited to 3, the name is still the selected one: Add
  // would make a duplicate, so Change alone stays on.
  if (!full && !sel.empty() &&
      SameName(itemName(t, ItemsOf(*list).elements[static_cast<size_t>(sel.front())].text), textOf(dialog, t.nameEdit)))
    DlgDisableControl(dialog, t.add);
}

void removeEvent(const EditorTable& t, int32_t dialog) {
  ControlRecord* list = Control(dialog, t.list);
  if (!list) return;
  std::vector<int32_t> sel = Selection(dialog, t.list);
  if (t.levelsEdit && !sel.empty()) {
    const Element& factor = ItemsOf(*list).elements[static_cast<size_t>(sel.front())];
    // The factor is a reference into the list, so the main dialog and the identifier are dealt
    // with before the item leaves it.
    if (MainExists()) dropFromMain(factor);
    if (factor.data) RepmFactorIds(static_cast<int16_t>(factor.data->key));
  }
  DlgListReplaced(dialog, t.list);
  // Reads the factors that are left, so it must follow the removal.
  if (MainExists()) RepmBuildContrastFactors(kMainDialog);
  emptyEdits(t, dialog);
  disableButtons(t, dialog);
  // Tells the list that it is empty, which puts its buttons and selection in their empty state.
  if (ItemsOf(*list).count() == 0) DlgSendEvent(t.list, dialog, kEventEmpty);
  DlgSetFocus(dialog, t.nameEdit);
}

// Handles one event for the editor the table describes. RepmFactorsEvent calls it once for each
// table, and a control that is not in the table passes through without effect.
void RepmNameListEditor(const EditorTable& t, int32_t control, int32_t event, int32_t dialog) {
  if ((control == t.nameEdit || (t.levelsEdit && control == t.levelsEdit)) && event >= 12 && event <= 14)
    return editEvent(t, dialog);
  if (control == t.list) {
    if (event == kEventSelection || event == 7) {
      if (t.levelsEdit)
        vRepmSplitFactorEntry(t.nameEdit, t.levelsEdit, t.list, dialog);
      else
        DlgLinkControls(dialog, t.nameEdit, t.list, 0);
      DlgEnableControl(dialog, t.remove);
      // Add and Change stay off until the copied entry is edited.
      DlgDisableControl(dialog, t.add);
      DlgDisableControl(dialog, t.change);
      DlgClearSelection(dialog, t.otherList);
      DlgSetTextResource(dialog, t.otherFirst, 0);
      if (t.otherSecond) DlgSetTextResource(dialog, t.otherSecond, 0);
      // Event 13 makes the other editor work out its buttons again, now that its edits are empty.
      DlgSendEvent(t.otherFirst, dialog, 13);
    } else if (event == kEventSelectionLost || event == kEventEmpty) {
      disableButtons(t, dialog);
      DlgClearSelection(dialog, t.list);
    }
    return;
  }
  if (control == t.add) {
    if (!fieldsValid(t, dialog)) return;
    // Tested here ahead of RepmStoreListEntry, so that a duplicate also puts the focus back on the
    // name.
    if (listHasName(dialog, t, textOf(dialog, t.nameEdit))) {
      MgrWarningBox(2012, 0);
      DlgSetFocus(dialog, t.nameEdit);
      return;
    }
    if (RepmStoreListEntry(t, -1, dialog) == 0) return;
    emptyEdits(t, dialog);
    disableButtons(t, dialog);
    DlgClearSelection(dialog, t.list);
    DlgSetFocus(dialog, t.nameEdit);
    return;
  }
  if (control == t.change) {
    if (!fieldsValid(t, dialog)) return;
    std::vector<int32_t> sel = Selection(dialog, t.list);
    if (sel.empty()) return;
    if (RepmStoreListEntry(t, sel.front(), dialog) == 0) return;
    emptyEdits(t, dialog);
    DlgSetFocus(dialog, t.nameEdit);
    disableButtons(t, dialog);
    // The stored entry is done with, and the next one starts from empty edits with no item
    // selected.
    DlgClearSelection(dialog, t.list);
    return;
  }
  if (control == t.remove) removeEvent(t, dialog);
}

// The steps run from checks to changes: names, an entry not yet stored, the number of cells. The
// lists are rebuilt only when all have passed, so a failed check leaves the old cells in place.
void define(int32_t dialog) {
  if (RepmListDictionaryClash(kFactorList, dialog, true, 2011, dialog) ||
      RepmListDictionaryClash(kMeasureList, dialog, false, 2011, dialog))
    return;
  // An enabled Add or Change shows an entry typed but not stored. The question is asked once,
  // however many of the four are on.
  for (int32_t id : {kFactorAdd, kFactorChange, kMeasureAdd, kMeasureChange})
    if (enabled(dialog, id)) {
      if (MgrWarningBox(1105, 1) != 0) return StayOpen(dialog);
      break;
    }
  if (!RepmCheckCellCount(dialog, kFactorList, kMeasureList)) return;
  if (MainExists() && !RepmFactorsReset()) DlgDialogStateB(kMainDialog, 1);
  DlgClearSelection(dialog, kFactorList);
  DlgClearSelection(dialog, kMeasureList);
  for (int32_t id : {kFactorName, kFactorLevels, kMeasureName}) DlgSetTextResource(dialog, id, 0);
  DlgSetFocus(dialog, kFactorName);
  // The slot list must be emptied here, since vRepmBuildCellLists only appends to it; the cell
  // list it clears itself.
  DlgClearList(dialog, kSlotList);
  vRepmBuildCellLists(kSlotList, kFactorList, kMeasureList, dialog);
  DlgRedrawControl(dialog, kRedrawn);
  // Sent last, when the slots the main dialog takes are complete.
  if (int32_t window = MainWindow(); window != 0) MgrNotifyWindow(window, kSlotsRebuilt);
}

void reset(int32_t dialog) {
  // Clears the saved copy as well, so a Cancel after Reset cannot bring back identifiers from
  // before it.
  RepmFactorIds(-4);
  vRepmSetSectionMark(dialog, 1);
  RepmFactorsReset() = 1;
  DialogRecord* main = DlgDialogTable(kMainDialog);
  if (main && main->field28 != 0) DlgDialogStateB(kMainDialog, 1);
  if (int32_t window = MainWindow(); window != 0) MgrNotifyWindow(window, kCancel);
  // The main dialog's records are then out of date: they are made afresh at its next showing.
  main = DlgDialogTable(kMainDialog);
  // One below the dictionary's stamp marks the records as older than it: with the dictionary at 7,
  // a stamp of 9 becomes 6.
  if (main && main->stamp >= DlgDictionary().stamp) main->stamp = DlgDictionary().stamp - 1;
}

}  // namespace

// Manages the identifiers: -1 claims the lowest free one, -2 saves the table, -3 goes back to the
// saved one, -4 clears both, and 0 to 5 gives that identifier back. With 0 and 2 in use, -1
// returns 1; with all six in use it returns -1.
int16_t RepmFactorIds(int32_t operation) {
  FactorIdTable& t = ids();
  switch (operation) {
    case -1:
      for (int16_t i = 0; i < kIdentifiers; ++i)
        if (t.current[static_cast<size_t>(i)] == 0) {
          t.current[static_cast<size_t>(i)] = 1;
          return i;
        }
      return -1;
    case -2: t.saved = t.current; return 0;
    case -3: t.current = t.saved; return 0;
    case -4: t.current.fill(0), t.saved.fill(0); return 0;
    default:
      // Any other number changes nothing and returns -1.
      if (operation < 0 || operation >= kIdentifiers) return -1;
      t.current[static_cast<size_t>(operation)] = 0;
      return static_cast<int16_t>(operation);
  }
}

int16_t RepmDictionaryClash(const std::string& text, int32_t message) {
  for (const DictEntry& e : DlgDictionary().entries) {
    // Entries with a negative list position take no part in the test.
    if (e.listPos < 0) continue;
    // The name ends at a backspace character if there is one; otherwise the whole text is used.
    std::string name = e.name.substr(0, e.name.find('\b'));
    // The command language reads names without regard to case, so "AGE" clashes with "age".
    if (SameName(name, text)) {
      MgrWarningBox(message, 0);
      return 1;
    }
  }
  return 0;
}

// Stops at the first clash, so there is one warning, and selects that item. With cut set, the name
// before "(" is tested, as factors need; measures are tested whole.
int16_t RepmListDictionaryClash(int32_t list, int32_t ownerDialog, bool cut, int32_t message, int32_t dialog) {
  ControlRecord* c = findControl(ownerDialog, list);
  if (!c) return 0;
  StringList& items = ItemsOf(*c);
  for (int32_t i = 0; i < items.count(); ++i) {
    const std::string& text = items.elements[static_cast<size_t>(i)].text;
    if (!RepmDictionaryClash(cut ? NamePart(text) : text, message)) continue;
    DlgSelectItem(ownerDialog, list, i);
    StayOpen(dialog);
    return 1;
  }
  return 0;
}

// Returns 1 when the slot texts will fit. Their size is estimated as the number of slots times a
// length that grows with the factors, plus 256; a measure name adds 9 to each.
int16_t RepmCheckCellCount(int32_t dialog, int32_t factorList, int32_t measureList) {
  int32_t measures = ItemCount(dialog, measureList);
  // 64-bit: the product of up to six factors of 99 levels is far beyond 32 bits.
  int64_t product = measures > 0 ? measures : 1;
  int64_t extra = measures > 0 ? 9 : 0;
  ControlRecord* factors = findControl(dialog, factorList);
  if (!factors) return 0;
  const StringList& items = ItemsOf(*factors);
  for (int32_t i = 0; i < items.count(); ++i) {
    int32_t levels = LevelsOf(items.elements[static_cast<size_t>(i)].text);
    // A factor without a level would give no cell at all; one past 99 does not fit its index.
    if (levels < 1 || levels > kMaxLevels) {
      MgrWarningBox(2743, 0, std::to_string(levels));
      StayOpen(dialog);
      return 0;
    }
    product *= levels;
    // With 2 measures and factors of 3 and 4 levels, the first round gives 6 * (21 + 9) + 256 =
    // 436, the second 24 * (24 + 9) + 256 = 1048. Testing after each factor ends the loop before
    // the product can run away.
    if (product * (3 * (i + 7) + extra) + 256 >= kSlotTextLimit) {
      MgrWarningBox(2743, 0, std::to_string(product));
      StayOpen(dialog);
      return 0;
    }
  }
  return 1;
}

// Indexes 1 and 2 give the placeholder followed by "(1,2)", or "(1,2,score)" with the measure
// "score". The comma after the last index serves the measure and is cut off when there is none.
std::string RepmCellText(const std::vector<int32_t>& indexes, const std::string* measure) {
  std::string text = Placeholder() + "(";
  for (int32_t i : indexes) text += std::to_string(i) + ",";
  if (measure)
    text += *measure;
  else if (!indexes.empty())
    text.pop_back();
  return text + ")";
}

// Steps to the next cell with the last factor changing fastest. For levels 2 and 3, {1,3} becomes
// {2,1}: the last index is at its limit, so the first goes up and the later ones start again at 1.
// At {2,3} it returns 0 and changes nothing.
int16_t RepmNextCell(std::vector<int32_t>& indexes, const std::vector<int32_t>& levels) {
  for (size_t k = indexes.size(); k-- > 0;) {
    if (indexes[k] >= levels[k]) continue;
    ++indexes[k];
    for (size_t later = k + 1; later < indexes.size(); ++later) indexes[later] = 1;
    return 1;
  }
  return 0;
}

// Writes one cell per combination of levels, then one slot per cell and measure, all cells of the
// first measure before those of the second. Factors of 2 and 3 levels with 2 measures give 6 cells
// and 12 slots.
void vRepmBuildCellLists(int32_t slotList, int32_t factorList, int32_t measureList, int32_t dialog) {
  ControlRecord* factors = Control(dialog, factorList);
  ControlRecord* measures = Control(dialog, measureList);
  ControlRecord* slots = Control(dialog, slotList);
  ControlRecord* cells = Control(dialog, kCellList);
  if (!factors || !measures || !slots || !cells) return;
  std::vector<int32_t> levels;
  for (const Element& e : ItemsOf(*factors).elements) levels.push_back(LevelsOf(e.text));
  // Without a factor the function returns before the cell list is cleared, so that list stays as
  // it was.
  if (levels.empty()) return;
  std::vector<int32_t> indexes(levels.size(), 1);
  DlgClearList(dialog, kCellList);
  // The body runs before the first step, because the starting indexes, all 1, are themselves a
  // cell.
  do {
    if (!InsertItem(*cells, -1, RepmCellText(indexes, nullptr), nullptr)) return;
  } while (RepmNextCell(indexes, levels));
  std::vector<std::string> names = DlgListText(ItemsOf(*measures));
  auto slotsFor = [&](const std::string* measure) {
    // The run before leaves the indexes at the last cell, so each measure starts again from all 1.
    std::fill(indexes.begin(), indexes.end(), 1);
    do {
      if (!InsertItem(*slots, -1, RepmCellText(indexes, measure), nullptr)) return false;
    } while (RepmNextCell(indexes, levels));
    return true;
  };
  if (names.empty()) {
    slotsFor(nullptr);
    return;
  }
  for (const std::string& m : names)
    if (!slotsFor(&m)) return;
}

// The measure section starts disabled behind its button, and the focus goes to the levels because
// the factor name is already filled in. No identifier is in use yet.
void vRepmFactorsInit(int32_t dialog) {
  DlgEnableControl(dialog, kMeasureButton);
  for (int32_t id : {kMeasureSection, kMeasureAdd, kMeasureChange, kMeasureRemove, kMeasureName, kMeasureList})
    DlgDisableControl(dialog, id);
  DlgSetTextResource(dialog, kFactorName, 2727);
  for (int32_t id : {kDefine, kFactorAdd, kFactorRemove, kFactorChange}) DlgDisableControl(dialog, id);
  RepmNameListEditor(kFactorEditor, 0, kEventInitialise, dialog);
  DlgSetFocus(dialog, kFactorLevels);
  RepmFactorIds(-4);
}

void RepmFactorsEvent(int32_t dialog, int32_t control, int32_t event) {
  // A control number with a high word skips these cases but still reaches the editors and the
  // update of Define below.
  if ((control >> 16) == 0) switch (control) {
      case kCancel:
        // Goes back to the identifiers saved when the dialog was shown, dropping those claimed
        // since.
        RepmFactorIds(-3);
        if (MainExists() && !RepmFactorsReset()) {
          DlgDialogStateC(kMainDialog, 1);
          DlgDialogStateB(kMainDialog, 1);
        }
        break;
      case kReset: reset(dialog); break;
      case kDefine:
        if (event == kEventPressed) {
          DlgHoldEvents(1);
          define(dialog);
          DlgHoldEvents(0);
        }
        break;
      case kMeasureButton:
        if (event != kEventPressed) break;
        // The measure section opens once its button is pressed, and the button itself then goes
        // off.
        vRepmSetSectionMark(dialog, 3);
        DlgDisableControl(dialog, kMeasureButton);
        for (int32_t id : {kMeasureSection, kMeasureName, kMeasureList}) DlgEnableControl(dialog, id);
        RepmNameListEditor(kMeasureEditor, control, event, dialog);
        DlgSetFocus(dialog, kMeasureName);
        break;
      case kFactorsShown:
        // The state Cancel returns to is saved at each showing, before the user can change a
        // factor.
        RepmFactorIds(-2);
        RepmFactorsReset() = 0;
        if (MainExists()) DlgDialogStateA(kMainDialog, 1);
        vRepmSetSectionMark(dialog, 2);
        break;
      default: break;
    }
  // Both editors see the event after the cases above, and each reacts to the controls of its own
  // table.
  RepmNameListEditor(kFactorEditor, control, event, dialog);
  RepmNameListEditor(kMeasureEditor, control, event, dialog);
  ControlRecord* factors = findControl(dialog, kFactorList);
  // Worked out after the editors have run, so that Define follows an addition or removal made by
  // this same event.
  SetControlEnabled(dialog, kDefine, factors && WinListCountAll(factors->box) > 0);
}

}  // namespace velkdlg::repeated
