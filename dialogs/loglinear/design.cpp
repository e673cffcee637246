// OK and Paste of the loglinear dialogs: the custom-model check and the hidden design lists.
#include "dialogs/categorical/catcov.h"
#include "dialogs/common/records.h"
#include "dialogs/loglinear/cbloglinear.h"
#include "dialogs/loglinear/loglinear.h"
#include "dialogs/terms/terms.h"

namespace velkdlg::loglinear {
using namespace host::dlg;

namespace {

// A term holds the candidate when one of its variables is the candidate's.
bool inModel(const StringList& terms, const Element& candidate) {
  if (!candidate.data) return true;  // nothing to find: never reported missing
  for (const Element& t : terms.elements)
    for (int32_t key : TermKeys(t))
      if (key == candidate.data->key) return true;
  return false;
}

// A design list's items give way to new ones; the count follows once they are in.
StringList& restart(ValueRecord& v) {
  DlgDisposeList(v.items, true);
  v.items = newStringList();
  return *v.items;
}

// The hidden design list's items are replaced by the factor names, sorted.
void vLoglinSortedFactors(int32_t dialog, int32_t hidden, int32_t factors) {
  ControlRecord* h = findControl(dialog, hidden);
  StringList* f = ListOf(dialog, factors);
  if (!h) return MgrErrorBox(1068, hidden);
  if (!f) return MgrErrorBox(1068, factors);
  ValueRecord& v = h->current();
  StringList& design = restart(v);
  for (const Element& e : f->elements) SlistAddSorted(design, cutAtParenthesis(e.text), copyData(e.data));
  v.state = static_cast<int16_t>(v.items->count());
}

// The logit dialog's dependent enters a design list first when its check box asks for it.
void vLoglinInsertDependent(int32_t dialog, int32_t hidden) {
  ControlRecord* h = findControl(dialog, hidden);
  StringList* dependent = ListOf(dialog, kDependent);
  if (!h || !h->current().items || !dependent || dependent->count() == 0 || !DlgIsChecked(dialog, kIncludeDependent))
    return;
  const Element& first = dependent->elements.front();
  DlgListInsertFirst(*h->current().items, cutAtParenthesis(first.text), copyData(first.data));
  h->current().state = static_cast<int16_t>(h->current().items->count());
}

// The logit dialog's custom design: each term joined with the dependent.
void vLoglinLogitDesign(int32_t dialog, int32_t hidden) {
  ControlRecord* h = findControl(dialog, hidden);
  StringList* t = ListOf(dialog, kTerms);
  if (!h) return MgrErrorBox(1068, hidden);
  if (!t) return MgrErrorBox(1068, kTerms);
  ValueRecord& v = h->current();
  StringList& design = restart(v);
  const ControlRecord* name = findControl(dialog, kDependentName);
  const std::string dependent = name ? name->current().text : "";
  for (const Element& e : t->elements) SlistAdd(design, (dependent.empty() ? "" : dependent + "*") + e.text, copyData(e.data));
  v.state = static_cast<int16_t>(v.items->count());
  vLoglinInsertDependent(dialog, hidden);
}

// Saturated: the sorted factors; custom: the check, whose 1 keeps the dialog open.
void LoglinDesign(int32_t dialog, const StringList& candidates, int32_t hidden) {
  if (!isCustom(dialog))
    vLoglinSortedFactors(dialog, hidden, kFactors);
  else if (LoglinModelCheck(dialog, kTerms, candidates) == 1)
    stayOpen(dialog);
}

}  // namespace

int32_t LoglinModelCheck(int32_t dialog, int32_t terms, const StringList& candidates) {
  const ControlRecord* control = findControl(dialog, terms);
  if (!control) return MgrErrorBox(1068, terms), 1;
  const StringList* t = control->current().items;
  bool dependentTerm = dialog == kLogitLoglinearDialog && DlgIsChecked(dialog, kIncludeDependent);
  bool empty = !t || t->count() == 0;
  if (empty && !dependentTerm) return MgrQuestionBox(2110, 0), 1;
  if (empty || !control->current().enabled || candidates.count() == 0) return 0;
  std::vector<std::string> missing;
  for (const Element& c : candidates.elements)
    if (!inModel(*t, c)) missing.push_back(cutAtParenthesis(c.text));
  if (missing.empty()) return 0;
  std::string joined;
  for (const std::string& name : missing) joined += (joined.empty() ? "" : resourceString(2146)) + name;
  if (joined.size() + dialogMessageText(2111).size() < 256) return MgrQuestionBox(2111, 1, joined) == 1 ? 1 : 0;
  return MgrQuestionBox(2112, 1) == 1 ? 1 : 0;
}

// The candidates hold copies of the factors and of the cell covariates (text and data), so that
// the model check reads real item data for each and names a left-out covariate like a factor.
void LoglinAccept(int32_t dialog) {
  const DialogLayout* layout = LayoutOf(dialog);
  StringList* factors = ListOf(dialog, kFactors);
  if (!factors) return MgrErrorBox(1068, kFactors);
  StringList* candidates = DlgCopyList(*factors);
  if (!candidates) return MgrOutOfMemoryBox(), stayOpen(dialog);
  int32_t covariates = itemCount(dialog, kCovariates);
  if (covariates > 0)
    for (const Element& e : ListOf(dialog, kCovariates)->elements) SlistAdd(*candidates, e.text, copyData(e.data));
  bool open = false;
  if (covariates > 0 && !isCustom(dialog)) {
    MgrQuestionBox(5108, 0);
    open = true;
  } else if (dialog == kGeneralLoglinearDialog) {
    LoglinDesign(dialog, *candidates, layout->design);
  } else if (isCustom(dialog)) {
    if (LoglinModelCheck(dialog, kTerms, *candidates) == 1) {
      open = true;
    } else {
      vLoglinLogitDesign(dialog, 77);
    }
  } else {
    vLoglinSortedFactors(dialog, layout->design, kFactors);
    vLoglinInsertDependent(dialog, layout->design);
  }
  if (open) stayOpen(dialog);
  if (DlgDialogTable(dialog)->stayOpen != 1) {
    if (DlgIsChecked(dialog, kAskContrasts)) {
      DlgEnableControl(dialog, kContrastSyntax);
      vLoglinBuildContrastSyntax(dialog, kContrasts, kContrastSyntax);
    } else {
      DlgDisableControl(dialog, kContrastSyntax);
    }
  }
  DlgDisposeList(candidates, true);
}

void LoglinHierarchicalAccept(int32_t dialog) {
  StringList* factors = ListOf(dialog, kFactors);
  if (!factors) return MgrErrorBox(1068, kFactors);
  StringList* copy = DlgCopyList(*factors);
  if (!copy) return MgrOutOfMemoryBox(), stayOpen(dialog);
  LoglinDesign(dialog, *copy, LayoutOf(dialog)->design);
  DlgDisposeList(copy, true);
}

}  // namespace velkdlg::loglinear
