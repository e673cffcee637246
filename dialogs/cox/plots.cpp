// Covariate values of the Cox plots and their patterns.
#include "dialogs/cox/plots.h"

#include <algorithm>
#include <set>

#include "dialogs/categorical/catcov.h"
#include "dialogs/common/records.h"

namespace velkdlg {
using namespace host::dlg;

namespace {

std::string meanText() { return resourceString(4525); }

// A string value as the command needs it, through the dialog manager's quoting.
std::string quoted(const std::string& value) {
  // The first call, without a buffer, only asks for the length, which includes the terminating
  // zero. The second call fills the buffer of that size.
  std::string out(static_cast<size_t>(DlgQuoteString(value, nullptr)), '\0');
  DlgQuoteString(value, out.data());
  out.pop_back();  // the terminating zero
  return out;
}

}  // namespace

// A variable stands in either the values list or the separate-lines list. If one of them has it,
// only its count rises and its text stays, so a typed value survives another use of the variable.
// Otherwise it enters the values list at its mean: "age" becomes "age(" plus the mean text and
// ")".
void vCoxCovValueAdd(int32_t dialog, int32_t source, int32_t values, int32_t separate, int32_t position) {
  StringList* src = ListOf(dialog, source);
  StringList* v = ListOf(dialog, values);
  StringList* s = ListOf(dialog, separate);
  if (!src || !v || !s) return;
  Element* item = DlgListElementAt(*src, position);
  if (!item || !item->data) return;
  int32_t variable = item->data->key;
  for (StringList* list : {v, s})
    if (int32_t at = FindByVariable(*list, variable); at >= 0) {
      if (int16_t* n = UseCountOf(list->elements[static_cast<size_t>(at)].data)) ++*n;
      return;
    }
  std::string text = item->text + "(" + meanText() + ")";
  if (IsStringVariable(variable)) text += DlgStringMark();
  VarList* data = NewCountedItem(variable, "COX6");
  // If the list refuses the item, the data still belongs to this routine and is released.
  if (data && !addListItem(dialog, values, text, data)) releaseData(data);
}

// Looks for the list that holds the variable and lets CatCovCountDown do the counting there. The
// result is 0 when neither list has it, which countOut reports as an internal error.
int16_t CoxCovValueCountDown(int32_t dialog, int32_t values, int32_t separate, int32_t variable) {
  for (int32_t list : {values, separate}) {
    StringList* l = ListOf(dialog, list);
    if (l && FindByVariable(*l, variable) >= 0) return CatCovCountDown(dialog, list, variable);
  }
  return 0;
}

// Brings the marks in line with the right list: a variable found there gets the mark, any other
// loses it. Items that are already correct are not rewritten, so repeated calls change nothing.
void vCoxInsertCatInCovvalLB(int32_t dialog, int32_t values, int32_t right, int32_t markResource) {
  StringList* v = ListOf(dialog, values);
  StringList* r = ListOf(dialog, right);
  if (!v || !r) return MgrErrorBox(1068, !v ? values : right);
  const std::string mark = resourceString(markResource);
  for (int32_t at = 0; at < v->count(); ++at) {
    const Element& e = v->elements[static_cast<size_t>(at)];
    if (!e.data) continue;
    bool categorical = FindByVariable(*r, e.data->key) >= 0;
    size_t has = e.text.find(mark);
    if (categorical && has == std::string::npos) {
      // The mark goes between name and value: with a mark M, "sex(1)" becomes "sexM(1)". Without a
      // parenthesis, min turns npos into the text length and the mark goes to the end.
      size_t open = std::min(e.text.find('('), e.text.size());
      ReplaceItemText(dialog, values, at, e.text.substr(0, open) + mark + e.text.substr(open));
    } else if (!categorical && has != std::string::npos) {
      ReplaceItemText(dialog, values, at, e.text.substr(0, has) + e.text.substr(has + mark.size()));
    }
  }
}

// This only disables the arrow. A single selected item without the mark is enough, and with no
// selection or only marked items the arrow keeps its state.
void vCoxSepLinesCheck(int32_t dialog, int32_t values, int32_t arrow, int32_t markResource) {
  ControlRecord* c = findControl(dialog, values);
  if (!c) return MgrErrorBox(1068, values);
  const std::string mark = resourceString(markResource);
  for (int32_t at : WinListGetSel(c->box))
    if (c->box.texts[static_cast<size_t>(at)].find(mark) == std::string::npos) return DlgDisableControl(dialog, arrow);
}

void vCoxValueInputMode(int32_t dialog, int32_t values, int32_t field) {
  ControlRecord* f = findControl(dialog, field);
  StringList* v = ListOf(dialog, values);
  if (!f || !v) return MgrErrorBox(1068, !f ? field : values);
  if (CountSelectedOfType(dialog, values, *v, kTypeNumeric) < 1) {
    // String values: vCoxChangeCovValue puts the text between apostrophes.
    f->current().inputMode = kInputQuoted;
    return;
  }
  // The text is replaced only on the change to number input, since what was typed under the other
  // mode may not be a number. While the mode stays the same, a typed number survives further
  // selections.
  if (f->current().inputMode != kInputNumbers) {
    DlgSetTextResource(dialog, field, 0);
    DlgSendEvent(field, dialog, kEventTextChanged);
    f->current().inputMode = kInputNumbers;
  }
}

// Writes the same value into every selected item. It is the mean text if the mean option is both
// enabled and on, otherwise the content of the field.
void vCoxChangeCovValue(int32_t dialog, int32_t values, int32_t meanOption, int32_t field) {
  ControlRecord* c = findControl(dialog, values);
  ControlRecord* mean = findControl(dialog, meanOption);
  ControlRecord* f = findControl(dialog, field);
  if (!c || !mean || !f) return MgrErrorBox(1068, !c ? values : !mean ? meanOption : field);
  bool atMean = mean->current().enabled && mean->current().state != 0;
  const std::string typed = atMean ? meanText() : f->current().text;
  const std::string mark = resourceString(4549);
  StringList* v = ListOf(dialog, values);
  for (int32_t at : WinListGetSel(c->box)) {
    const Element& e = v->elements[static_cast<size_t>(at)];
    std::string text = CutMarkPadding(e.text);
    size_t has = text.find(mark);
    // Everything up to the old value is kept. With a mark the cut falls right behind it, so a
    // parenthesis inside the mark does no harm; without one it falls before the first parenthesis.
    text = has != std::string::npos ? text.substr(0, has + mark.size()) : text.substr(0, text.find('('));
    bool isString = e.data && IsStringVariable(e.data->key);
    std::string value = typed;
    // The mean text is not a value of the variable, so it is never quoted, not even for a string
    // variable.
    if (!atMean && isString) {
      value = quoted(typed);
    } else if (!atMean) {
      // The stored value uses a point whatever the local decimal character is: with a comma, 1,5
      // typed for "age(2)" gives "age(1.5)".
      size_t comma = value.find(DlgDecimalChar());
      if (comma != std::string::npos) value[comma] = '.';
    }
    text += "(" + value + ")";
    // The string mark comes last, behind the parenthesis, and vCoxBuildPatterns relies on that
    // when it cuts the text there.
    if (isString) text += DlgStringMark();
    ReplaceItemText(dialog, values, at, text);
  }
}

void vCoxCatLeavesSepLines(int32_t dialog, int32_t right, int32_t separate, int32_t values) {
  ControlRecord* r = findControl(dialog, right);
  StringList* s = ListOf(dialog, separate);
  if (!r || !s || !findControl(dialog, values)) return MgrErrorBox(1068, !r ? right : !s ? separate : values);
  StringList* items = ListOf(dialog, right);
  // Every selected categorical covariate that has a separate line gives it up, not only the
  // first: a BY variable that is no longer categorical would reach the procedure.
  std::set<int32_t> leaving;
  for (int32_t at : WinListGetSel(r->box)) {
    const Element& e = items->elements[static_cast<size_t>(at)];
    // Variables are collected instead of positions, because each move below shifts the positions
    // in the separate list. The set also asks for each variable only once.
    if (e.data && FindByVariable(*s, e.data->key) >= 0) leaving.insert(e.data->key);
  }
  if (leaving.empty()) return;
  // The question comes before any change, so a nonzero answer leaves both lists as they were.
  if (MgrYesNoBox(4551, 1) != 0) {
    DlgDialogTable(dialog)->stayOpen = 1;
    return;
  }
  for (int32_t variable : leaving) {
    int32_t at = FindByVariable(*s, variable);
    Element& e = s->elements[static_cast<size_t>(at)];
    // The search for the value's parenthesis starts behind the mark if there is one, so name and
    // mark are kept and only the old value is dropped.
    std::string text = e.text.substr(0, e.text.find('(', e.text.find(resourceString(4549)) == std::string::npos ? 0 : e.text.find(resourceString(4549)) + resourceString(4549).size()));
    text += "(" + meanText() + ")";
    if (IsStringVariable(variable)) text += DlgStringMark();
    VarList* moved = e.data;
    e.data = nullptr;  // the data moves with the item
    // The new text and the data pointer were taken out first, because `e` refers to the element
    // that is removed here.
    removeListItem(dialog, separate, at);
    if (!addListItem(dialog, values, text, moved)) releaseData(moved);
  }
}

// Rebuilds the hidden list from nothing on each call, so a repeated OK adds no pattern twice.
// Variables at their mean are left out: of "age" at its mean and "dose(2)", only "dose(2)" is
// added.
void vCoxBuildPatterns(int32_t dialog, int32_t values, int32_t hidden) {
  ControlRecord* h = findControl(dialog, hidden);
  StringList* v = ListOf(dialog, values);
  if (!h || !v) return MgrErrorBox(1068, !h ? hidden : values);
  DlgClearList(dialog, hidden);
  const std::string atMean = "(" + meanText() + ")";
  const std::string mark = resourceString(4549);
  for (const Element& e : v->elements) {
    // This drops the string mark and whatever follows it. In a text without the mark find returns
    // npos and the whole text is kept.
    std::string text = e.text.substr(0, e.text.find(DlgStringMark()));
    if (text.find(atMean) != std::string::npos) continue;
    // The categorical mark is taken out as well, so with a mark M "sexM(1)" goes into the hidden
    // list as "sex(1)".
    if (size_t has = text.find(mark); has != std::string::npos) text.erase(has, mark.size());
    addListItem(dialog, hidden, text, nullptr);
  }
}

}  // namespace velkdlg
