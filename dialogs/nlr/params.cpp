// Parameters of the nonlinear regression dialog: names and starting values, the name checks,
// and what removing or renaming a parameter does to the loss expression and the constraints.
#include <algorithm>
#include <cstring>

#include "dialogs/nlr/nlr.h"
#include "dialogs/nlr/nlr_support.h"

namespace velkdlg {
using namespace host::dlg;
using namespace nlr;

namespace {

// strchr also finds the terminating null of its search string, hence the separate test for '\0'.
bool whiteSpace(char c) { return std::strchr(" \t\n\v\f\r", c) != nullptr && c != '\0'; }

// Whether any name of the list, normalised, equals `name`.
bool listHolds(const StringList* list, const std::string& name) {
  // `name` must come in already normalised, since only the list's side is converted here. A null
  // list holds nothing.
  if (!list) return false;
  return std::any_of(list->elements.begin(), list->elements.end(),
                     [&](const Element& e) { return NormalisedName(e.text) == name; });
}

bool isVariableName(const std::string& name) {
  StringList* names = DlgVariableNames(1, 0, 0);
  bool found = listHolds(names, name);
  // The list of names was obtained for this one test and is disposed of here, after the answer has
  // been taken from it.
  DlgDisposeList(names, true);
  return found;
}

void refuseName(int32_t dialog, int32_t nameEdit, int32_t message) {
  MgrErrorBox(message);
  StayOpen(dialog);
  DlgSetFocus(dialog, nameEdit);
}

}  // namespace

// "b1 (0.5)" is cut to "b1 " and ends at the blank, giving "B1". An item that starts with white
// space gives an empty name.
std::string NormalisedName(std::string_view item) {
  std::string name;
  for (char c : item.substr(0, item.find('('))) {
    if (whiteSpace(c)) break;  // codes of 128 and above never end a name
    name += MgrToUpper(c);
  }
  return name;
}

// The whole name is compared: "sse" is reserved, "SSE1" is not. Nothing is cut at a parenthesis or
// blank, so callers pass a bare name.
bool IsReservedName(std::string_view name) {
  static const char* const kReserved[] = {"RESID_", "NCASES", "SSE", "SAMPLE", "PRED_"};
  std::string upper;
  for (char c : name) upper += MgrToUpper(c);
  return std::any_of(std::begin(kReserved), std::end(kReserved), [&](const char* r) { return upper == r; });
}

std::string NlrHostString(int32_t number) {
  std::string text;
  if (!GetResStr(number, text)) MgrErrorBox(1078, number);
  return text;
}

void ParamNameCheck(int32_t dialog, int32_t button, int32_t nameEdit, int32_t parameterList, int32_t changedList) {
  if (!Have(dialog, {nameEdit, parameterList, changedList})) return;
  // A name the engine could not take as a name would only fail later, in the command.
  DlgCheckNameField(dialog, nameEdit);
  // A refusal by the field check is seen only through the stay-open flag, which is also how
  // ParamRemoveCheck reports back below.
  if (StaysOpen(dialog)) return DlgSetFocus(dialog, nameEdit);
  std::string name = NormalisedName(Current(dialog, nameEdit).text);
  if (isVariableName(name)) return refuseName(dialog, nameEdit, 2012);
  if (button == 420) {
    std::optional<std::string> selected = FirstSelectedText(dialog, changedList);
    // Returning here keeps the loss expression and the constraints. Changing "B1(2)" to "b1(3)"
    // must not give them up, and the duplicate test below would find the parameter itself.
    if (selected && NormalisedName(*selected) == name) return;  // the same name, a new value
    // A new name means the old one disappears, so its uses are handled as for a removal: 370 is
    // the loss expression, 350 and 351 the two loss options, 280 the constraints list.
    ParamRemoveCheck(dialog, changedList, 370, 350, 351, 280);
    if (StaysOpen(dialog)) return;
  }
  if (listHolds(Current(dialog, parameterList).items, name)) return refuseName(dialog, nameEdit, 2012);
  if (IsReservedName(name)) return refuseName(dialog, nameEdit, 4653);
}

void ParamRemoveCheck(int32_t dialog, int32_t list, int32_t lossExpression, int32_t lossSquares, int32_t lossUser,
                      int32_t constraints) {
  if (!Have(dialog, {list, lossExpression, lossSquares, lossUser, constraints})) return;
  std::optional<std::string> selected = FirstSelectedText(dialog, list);
  if (!selected) return;
  std::string name = NormalisedName(*selected);
  ControlRecord& loss = Control(dialog, lossExpression);
  bool usedInLoss = DlgTextUsesName(loss.stored.text, name) != 0;
  // Only the question comes here; the loss is changed at the very end, so that keeping the dialog
  // open at either question leaves it as it was.
  if (usedInLoss && MgrWarningBox(4627, 1) == 1) return StayOpen(dialog);

  bool asked = false;
  StringList* items = Current(dialog, constraints).items;
  for (int32_t i = items ? items->count() - 1 : -1; i >= 0; --i) {
    // Backwards, so that positions stay valid; the question still comes before the first removal.
    if (DlgTextUsesName(items->elements[static_cast<size_t>(i)].text, name) == 0) continue;
    // Asked once, at the first constraint found from the end. Any answer other than 1 covers all
    // the others that use the name.
    if (!asked) {
      asked = true;
      if (MgrWarningBox(4628, 1) == 1) return StayOpen(dialog);
    }
    removeListItem(dialog, constraints, i);
    // The list is fetched again after each removal, so the loop does not rely on the earlier
    // pointer.
    items = Current(dialog, constraints).items;
  }
  // `asked` is still true only if this call removed something, so a list that was empty from the
  // start does not touch the option.
  if (asked && (!items || items->count() == 0)) DlgSelectOption(dialog, 240);

  if (usedInLoss) {
    loss.stored.text.clear();
    // Both option states are set before the event is forwarded, so whatever handles it finds the
    // squares option on and the user's loss off.
    Control(dialog, lossSquares).stored.state = 1;
    Control(dialog, lossUser).stored.state = 0;
    DlgForwardEvent(lossSquares, lossSquares, kEventOn, dialog);
  }
}

void ParamsContinueCheck(int32_t dialog, int32_t add, int32_t change, int32_t nameEdit, int32_t valueEdit) {
  if (!Have(dialog, {add, change, nameEdit, valueEdit})) return;
  bool addOn = Current(dialog, add).enabled, changeOn = Current(dialog, change).enabled;
  // Add takes precedence: 4626 whenever it is enabled, 4625 when only Change is, and no question
  // when neither has an entry pending.
  int32_t question = changeOn && !addOn ? 4625 : addOn ? 4626 : 0;
  if (question != 0 && MgrWarningBox(question, 1) == 1) return StayOpen(dialog);
  // Going on drops the pending entry, so both buttons are switched off before the two edits are
  // refreshed.
  Current(dialog, add).enabled = false;
  Current(dialog, change).enabled = false;
  DlgRefreshControl(dialog, nameEdit);
  DlgRefreshControl(dialog, valueEdit);
}

void vParamSplit(int32_t dialog, int32_t list, int32_t nameEdit, int32_t valueEdit) {
  if (!Have(dialog, {list, nameEdit, valueEdit})) return;
  std::optional<std::string> item = FirstSelectedText(dialog, list);
  if (!item) return;
  size_t open = item->find('(');
  if (open == std::string::npos) return;
  // The whole item: a long starting value is shown as it stands, never cut.
  std::string value = item->substr(open + 1);
  // Drops the closing parenthesis, which is taken to be the last character. "B1(0.5)" splits into
  // "B1" and "0.5"; "B1(" gives an empty value.
  if (!value.empty()) value.pop_back();
  DlgSetControlText(dialog, nameEdit, item->substr(0, open));
  DlgSetControlText(dialog, valueEdit, value);
}

int32_t vParamEditsChanged(int32_t dialog, int32_t composed, int32_t nameEdit, int32_t valueEdit, int32_t add,
                           int32_t change, int32_t remove, int32_t list) {
  if (!Have(dialog, {composed, nameEdit, valueEdit, add, change, remove, list})) return 0;
  // With both edits filled, the result is that of checking the composed text, and the buttons are
  // left alone. Otherwise Add and Change go off, the composed text is cleared and the result is 0.
  if (!Current(dialog, nameEdit).text.empty() && !Current(dialog, valueEdit).text.empty())
    return MgrCheckText(Current(dialog, composed).text);
  if (Current(dialog, add).enabled) DlgDisableControl(dialog, add);
  if (Current(dialog, change).enabled) DlgDisableControl(dialog, change);
  if (!Current(dialog, remove).enabled && FirstSelected(dialog, list)) DlgEnableControl(dialog, remove);
  Current(dialog, composed).text.clear();
  return 0;
}

void vParamNameTyped(int32_t dialog, int32_t nameEdit, int32_t list, int32_t add) {
  if (!Have(dialog, {nameEdit, list, add})) return;
  std::optional<std::string> selected = FirstSelectedText(dialog, list);
  if (!selected) return;
  std::string typed = Current(dialog, nameEdit).text;
  // The search starts at the second character, so a leading blank does not cut the text to
  // nothing; for an empty text it simply finds none.
  size_t blank = typed.find(' ', 1);
  if (blank != std::string::npos) typed.resize(blank);
  // Typing the selected parameter's own name would add it twice, so Add goes off. This routine
  // never switches it on again.
  if (NormalisedName(*selected) == NormalisedName(typed)) DlgDisableControl(dialog, add);
}

void vStartValuesUpdate(int32_t dialog, int32_t check, int32_t previous) {
  if (!Have(dialog, {check, previous})) return;
  DlgCheckValue(dialog, previous, 4635);
  // The check box is usable only while the value in `previous` does not test as zero.
  if (MgrTestValue(Current(dialog, previous)) == 0)
    DlgDisableControl(dialog, check);
  else if (!Current(dialog, check).enabled)
    DlgEnableControl(dialog, check);
}

void vLossDependentUpdate(int32_t dialog, int32_t dependent, int32_t lossUser) {
  if (!Have(dialog, {dependent, lossUser})) return;
  // Off screen the control's current record is its stored one: both cases alike.
  if (Control(dialog, lossUser).stored.state != 0)
    DlgEnableControl(dialog, dependent);
  else
    DlgDisableControl(dialog, dependent);
}

void vParamSyntaxList(int32_t dialog, int32_t parameters, int32_t hidden, int32_t useLast) {
  if (!Have(dialog, {parameters, hidden, useLast})) return;
  // Its items carry no data: the old list goes without any, the box with it.
  ControlRecord& target = Control(dialog, hidden);
  DlgDisposeList(target.current().items, false);
  target.current().items = newStringList();
  target.current().state = 0;
  WinListClear(target.box);
  // Only the first character of the host string is used. An empty string gives an empty separator
  // here, not an exception.
  std::string separator = NlrHostString(4553).substr(0, 1);
  // A disabled check box cannot ask for the previous values, whatever state it was left in.
  const ControlRecord& last = Control(dialog, useLast);
  bool namesOnly = last.stored.state != 0 && last.current().enabled;
  const StringList* items = Current(dialog, parameters).items;
  // The hidden list is already empty by now, so without parameters no entries of an earlier run
  // remain.
  if (!items) return;
  for (const Element& e : items->elements) {
    size_t open = e.text.find('(');
    if (open == std::string::npos) continue;
    std::string entry = e.text.substr(0, open);
    if (!namesOnly) {
      std::string value = e.text.substr(open + 1);
      if (!value.empty()) value.pop_back();
      // Only the first decimal character is replaced. Where it is a comma and the separator is
      // "=", "B1(0,5)" becomes "B1=0.5".
      size_t decimal = value.find(DlgDecimalChar());
      if (decimal != std::string::npos) value[decimal] = '.';
      entry += separator + value;
    }
    addListItem(dialog, hidden, entry, nullptr);
  }
}

void MethodCheck(int32_t dialog, int32_t lossUser, int32_t lm, int32_t sqp, int32_t constrained) {
  if (!Have(dialog, {lossUser, lm, sqp, constrained})) return;
  // Names that clash with variables are reported first; the method question is not asked while
  // that error keeps the dialog open.
  ParamDuplicatesCheck(dialog, 431);
  if (StaysOpen(dialog)) return;
  if (Current(dialog, lm).state == 0) return;
  // Only constraints or a loss of the user's own rule the method out; without them it stays.
  if (Current(dialog, lossUser).state == 0 && Current(dialog, constrained).state == 0) return;
  if (MgrWarningBox(4629, 1) == 1) return StayOpen(dialog);
  // The switch is made in the stored states, then the fields 500 and 555 are checked, and the
  // event goes out last, when all of this is in place.
  Control(dialog, sqp).stored.state = 1;
  Control(dialog, lm).stored.state = 0;
  vOptionFieldsCheck(dialog, 500, 555);
  DlgForwardEvent(sqp, sqp, kEventOn, dialog);
}

void vOptionFieldsCheck(int32_t dialog, int32_t first, int32_t second) {
  if (!Have(dialog, {first, second})) return;
  for (int32_t id : {first, second}) {
    ControlRecord& c = Control(dialog, id);
    // An empty field is accepted as it is. Others must lie within the control's own bounds, both
    // ends included.
    if (c.stored.text.empty()) continue;
    int32_t v = DlgTextToLong(c.stored.text);
    if (v >= c.lo && v <= c.hi) continue;
    // The two fields recover differently: the first becomes empty, the second gets the text of
    // host string 4622.
    if (id == first)
      c.stored.text.clear();
    else
      c.stored.text = NlrHostString(4622);
  }
}

void ParamDuplicatesCheck(int32_t dialog, int32_t list) {
  if (!Have(dialog, {list})) return;
  const StringList* items = Current(dialog, list).items;
  // Fetched once for the whole loop, unlike in isVariableName, and disposed of before either way
  // out.
  StringList* variables = DlgVariableNames(1, 0, 0);
  std::string clashes;
  if (items)
    for (const Element& e : items->elements) {
      std::string name = NormalisedName(e.text);
      // Variable names compared in the same form: "age" clashes with a parameter "AGE".
      if (listHolds(variables, name)) clashes += name + " ";
    }
  DlgDisposeList(variables, true);
  if (clashes.empty()) return;
  StayOpen(dialog);
  MgrErrorBox(4654, clashes);
}

namespace {
// The opening of dialog 36 in which a PRED_ variable was found; 0 when none was. Kept per
// opening, so that a clash found once never closes a later opening unchecked.
int32_t gClashOpening = 0;
}  // namespace

void PredClashCheck(int32_t dialog) {
  const DialogRecord* d = DlgDialogTable(dialog);
  if (!d) return;
  // A second call in the same opening, after a clash was found, closes the dialog instead of
  // scanning again.
  if (gClashOpening != 0 && gClashOpening == d->openings) {
    // Reset before the event is sent, so that a call arriving while it is handled starts a fresh
    // scan and does not send it again.
    gClashOpening = 0;
    DispatchEvent(dialog, d->mainWindow, kEventOff);
    return;
  }
  // Drops a mark left by an earlier opening; the scan below sets it anew if the clash is still
  // there.
  gClashOpening = 0;
  std::string pred = NlrHostString(4638);
  std::string upperPred = NormalisedName(pred);
  const DictMirror& m = DlgDictionary();
  for (int32_t i = m.count() - 1; i >= 0; --i) {
    const DictEntry& e = m.entries[static_cast<size_t>(i)];
    if (e.listPos < 0 || e.type == kTypeModelProgram) continue;
    std::string upper;
    for (char c : e.name) upper += MgrToUpper(c);
    if (upper != upperPred) continue;
    // The opening is remembered and the scan ends at the first match, so several matching
    // variables still give one message.
    gClashOpening = d->openings;
    MgrErrorBox(4649);
    return;
  }
}

void vListRemovePred(int32_t dialog, int32_t list) {
  if (!Have(dialog, {list})) return;
  const StringList* items = Current(dialog, list).items;
  // Runs from the end, so a removal does not shift the items still to be looked at. Only the exact
  // lower-case text is removed.
  for (int32_t i = items ? items->count() - 1 : -1; i >= 0; --i)
    if (items->elements[static_cast<size_t>(i)].text == "pred_") {
      removeListItem(dialog, list, i);
      items = Current(dialog, list).items;
    }
}

void vInsertSelectedName(int32_t dialog, int32_t list, int32_t edit, int32_t otherList) {
  if (!Have(dialog, {list, edit, otherList})) return;
  if (std::optional<std::string> item = FirstSelectedText(dialog, list)) {
    // Inserted where the caret stands (headless: the end), so that the expression is kept.
    std::string text = Current(dialog, edit).text + item->substr(0, item->find('('));
    // The name is appended without its starting value: "2*" and the item "B1(0.5)" give "2*B1".
    DlgSetControlText(dialog, edit, text);
  } else if (otherList != 0 && FirstSelected(dialog, otherList)) {
    DlgLinkControls(dialog, edit, otherList, 2);
  }
}

void ArrowEnableUpdate(int32_t dialog, int32_t option, int32_t firstList, int32_t list, int32_t button) {
  if (!Have(dialog, {option, firstList, list, button})) return;
  // An `option` of 0 means that there is none, and the list is then always enabled; a `firstList`
  // of 0 is likewise left out of the selection test.
  if (option != 0 && Current(dialog, option).state != 0) {
    DlgDisableControl(dialog, list);
    DlgDisableControl(dialog, button);
    return;
  }
  DlgEnableControl(dialog, list);
  bool selected = FirstSelected(dialog, list).has_value() || (firstList != 0 && FirstSelected(dialog, firstList).has_value());
  if (selected)
    DlgEnableControl(dialog, button);
  else
    DlgDisableControl(dialog, button);
}

}  // namespace velkdlg
