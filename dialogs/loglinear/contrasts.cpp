// Contrast items "name(contrast)" of the loglinear dialogs: one per factor (and one for the
// logit dialog's dependent), kept in step with the lists, and the contrast syntax they give.
#include <algorithm>

#include "dialogs/categorical/catcov.h"
#include "dialogs/common/records.h"
#include "dialogs/loglinear/loglinear.h"

namespace velkdlg::loglinear {
using namespace host::dlg;

namespace {

std::vector<int32_t> selection(int32_t dialog, int32_t list) {
  const ControlRecord* c = findControl(dialog, list);
  return c && c->onScreen ? WinListGetSel(c->box) : std::vector<int32_t>{};
}

void addContrastItem(int32_t dialog, int32_t contrasts, const Element& variable, bool sorted) {
  StringList* items = ListOf(dialog, contrasts);
  if (!items) return;
  std::string text = cutAtParenthesis(variable.text) + resourceString(2145);
  int32_t at = items->count();
  if (sorted)
    at = static_cast<int32_t>(std::upper_bound(items->elements.begin(), items->elements.end(), text,
                                               [](const std::string& t, const Element& e) { return t < e.text; }) -
                              items->elements.begin());
  VarList* data = copyData(variable.data);
  if (!addListItem(dialog, contrasts, text, data, at)) releaseData(data);
}

}  // namespace

void vLoglinAddContrasts(int32_t dialog, int32_t variables, int32_t contrasts) {
  if (ControlIndex(dialog, variables) < 0 || ControlIndex(dialog, contrasts) < 0) return;
  StringList* from = ListOf(dialog, variables);
  for (int32_t at : selection(dialog, variables))
    if (const Element* e = DlgListElementAt(*from, at)) addContrastItem(dialog, contrasts, *e, false);
}

// The item of a name is the one whose text before "(" is that name: a contrast keyword that
// happens to be another factor's name must not take that factor's item away.
void vLoglinRemoveContrastOf(int32_t dialog, const std::string& name, int32_t contrasts) {
  StringList* items = ListOf(dialog, contrasts);
  if (!items || name.empty()) return;
  for (int32_t i = 0; i < items->count(); ++i)
    if (cutAtParenthesis(items->elements[static_cast<size_t>(i)].text) == name) return removeListItem(dialog, contrasts, i);
}

void vLoglinRemoveContrasts(int32_t dialog, int32_t variables, int32_t contrasts) {
  if (ControlIndex(dialog, variables) < 0 || ControlIndex(dialog, contrasts) < 0) return;
  StringList* from = ListOf(dialog, variables);
  for (int32_t at : selection(dialog, variables)) {
    if (itemCount(dialog, contrasts) == 0) return;
    if (const Element* e = DlgListElementAt(*from, at)) vLoglinRemoveContrastOf(dialog, cutAtParenthesis(e->text), contrasts);
  }
}

void vLoglinDependentArrived(int32_t dialog) {
  StringList* dependent = ListOf(dialog, kDependent);
  if (!dependent || dependent->count() == 0 || ControlIndex(dialog, kDependentName) < 0) return;
  const Element& first = dependent->elements.front();
  DlgSetControlText(dialog, kDependentName, cutAtParenthesis(first.text));
  if (ControlIndex(dialog, kContrasts) >= 0) addContrastItem(dialog, kContrasts, first, true);
}

// The dependent's contrast item and name go when the dependent has left its list (a mere
// selection of it leaves both in place, so that the design keeps its dependent).
void vLoglinDependentChanged(int32_t dialog) {
  ControlRecord* name = findControl(dialog, kDependentName);
  if (!name || name->current().text.empty()) return;
  StringList* dependent = ListOf(dialog, kDependent);
  if (dependent && dependent->count() > 0 && cutAtParenthesis(dependent->elements.front().text) == name->current().text)
    return;
  vLoglinRemoveContrastOf(dialog, name->current().text, kContrasts);
  DlgSetControlText(dialog, kDependentName, "");
}

void vLoglinBuildContrastSyntax(int32_t dialog, int32_t contrasts, int32_t hidden) {
  vBuildContrastFragments(dialog, contrasts, hidden, resourceString(5107));
}

void vLoglinReferenceFollows(int32_t dialog) {
  std::string contrast;
  if (ControlIndex(dialog, kContrastType) < 0 || !DlgGetItemText(dialog, kContrastType, contrast)) return;
  bool takesReference = contrast == resourceString(4509) || contrast == resourceString(4510);
  for (int32_t id : {kLastReference, kFirstReference})
    (takesReference ? DlgEnableControl : DlgDisableControl)(dialog, id);
}

}  // namespace velkdlg::loglinear
