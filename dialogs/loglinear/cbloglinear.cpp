// CBLOGLINEAR: the general (43), logit (100) and hierarchical (44) loglinear dialogs.
#include "dialogs/loglinear/cbloglinear.h"

#include <cctype>
#include <cstdio>
#include <set>

#include "dialogs/categorical/catcov.h"
#include "dialogs/common/listbox.h"
#include "dialogs/common/records.h"
#include "dialogs/terms/terms.h"

namespace velkdlg {
using namespace host::dlg;

namespace {

// The controls of the loglinear templates.
constexpr int32_t kFactors = 140, kFactorArrow = 141, kDefineRange = 150, kCells = 160;
constexpr int32_t kCovariates = 190, kCovariateArrow = 191, kCustom = 241, kModelVariables = 245;
constexpr int32_t kTermArrow = 246, kTermType = 247, kTerms = 250, kHierarchyOrders = 74;
constexpr int32_t kDependent = 130, kIncludeDependent = 255;
constexpr int32_t kModelOpened = 0;  // the notice sent when the model sub-dialog opens

bool isLoglinear(int32_t dialog) {
  return dialog == kGeneralLoglinearDialog || dialog == kLogitLoglinearDialog || dialog == kHierarchicalLoglinearDialog;
}

void stayOpen(int32_t dialog) {
  if (DialogRecord* d = DlgDialogTable(dialog)) d->stayOpen = 1;
}

std::string cutAtParenthesis(const std::string& text) { return text.substr(0, text.find('(')); }

int32_t orderList(int32_t dialog) { return dialog == kHierarchicalLoglinearDialog ? kHierarchyOrders : 0; }

bool isCustom(int32_t dialog) {
  const ControlRecord* c = findControl(dialog, kCustom);
  return c && c->current().state != 0;
}

int32_t itemCount(int32_t dialog, int32_t list) {
  StringList* l = ListOf(dialog, list);
  return l ? l->count() : 0;
}

std::vector<int32_t> selection(int32_t dialog, int32_t list) {
  const ControlRecord* c = findControl(dialog, list);
  return c && c->onScreen ? WinListGetSel(c->box) : std::vector<int32_t>{};
}

// The selected items of a variable list leave the model: every term holding one goes.
void vLoglinRemoveTerms(int32_t dialog, int32_t variables, int32_t modelVariables, int32_t terms, int32_t orders) {
  StringList* from = ListOf(dialog, variables);
  std::vector<int32_t> picked = selection(dialog, variables);
  if (!from || picked.empty() || itemCount(dialog, terms) == 0) return;
  StringList* removed = newStringList();
  for (int32_t at : picked)
    if (Element* e = DlgListElementAt(*from, at); e && e->data)
      SlistAdd(*removed, cutAtParenthesis(e->text), DlgCopyVarElement(e->data));
  vTermRemoveWithVariables(terms, modelVariables, orders, *removed, dialog);
  DlgDisposeList(removed, true);
}

// Fills the model sub-dialog's variable list with the factors and the covariates, marked.
void vLoglinModelInit(int32_t dialog, int32_t factors, int32_t modelVariables, int32_t covariates) {
  if (ControlIndex(dialog, modelVariables) < 0) return;
  DlgClearList(dialog, modelVariables);
  auto addFrom = [&](int32_t list, const std::string& mark) {
    if (StringList* l = ListOf(dialog, list))
      for (const Element& e : l->elements) {
        std::string name = mark.empty() ? cutAtParenthesis(e.text) : e.text.substr(0, e.text.find(' ')) + mark;
        addListItem(dialog, modelVariables, name, e.data ? DlgCopyVarElement(e.data) : nullptr);
      }
  };
  addFrom(factors, "");
  if (covariates) addFrom(covariates, resourceString(2147));
}

// The hidden design list becomes the factor names, sorted.
void vLoglinSortedFactors(int32_t dialog, int32_t hidden, int32_t factors) {
  ControlRecord* h = findControl(dialog, hidden);
  StringList* f = ListOf(dialog, factors);
  if (!h || !f) return;
  ValueRecord& v = h->current();
  DlgDisposeList(v.items, true);
  v.items = newStringList();
  for (const Element& e : f->elements)
    SlistAddSorted(*v.items, cutAtParenthesis(e.text), e.data ? DlgCopyVarElement(e.data) : nullptr);
  v.state = static_cast<int16_t>(v.items->count());
}

// The dependent of the logit dialog enters the design list first when it is asked for.
void vLoglinInsertDependent(int32_t dialog, int32_t hidden) {
  ControlRecord* h = findControl(dialog, hidden);
  StringList* dependent = ListOf(dialog, kDependent);
  if (!h || !h->current().items || !dependent || dependent->count() == 0 || !DlgIsChecked(dialog, kIncludeDependent))
    return;
  const Element& first = dependent->elements.front();
  DlgListInsertFirst(*h->current().items, cutAtParenthesis(first.text), first.data ? DlgCopyVarElement(first.data) : nullptr);
  h->current().state = static_cast<int16_t>(h->current().items->count());
}

// A term holds the candidate when one of its variables is the candidate's.
bool inModel(const StringList& terms, const Element& candidate) {
  if (!candidate.data) return true;  // nothing to find: never reported missing
  for (const Element& t : terms.elements)
    for (int32_t key : TermKeys(t))
      if (key == candidate.data->key) return true;
  return false;
}

// 1 keeps the dialog open: an empty custom model, or the user's wish after being told which
// factors and covariates the model leaves out.
int32_t LoglinModelCheck(int32_t dialog, int32_t terms, const StringList& candidates) {
  StringList* t = ListOf(dialog, terms);
  bool dependentTerm = dialog == kLogitLoglinearDialog && DlgIsChecked(dialog, kIncludeDependent);
  if ((!t || t->count() == 0) && !dependentTerm) return MgrQuestionBox(2110, 0), 1;
  if (!t || t->count() == 0) return 0;
  std::vector<std::string> missing;
  for (const Element& c : candidates.elements)
    if (!inModel(*t, c)) missing.push_back(cutAtParenthesis(c.text));
  if (missing.empty()) return 0;
  std::string joined;
  for (const std::string& name : missing) joined += (joined.empty() ? "" : resourceString(2146)) + name;
  if (joined.size() + dialogMessageText(2111).size() < 256) return MgrQuestionBox(2111, 1, joined) == 1 ? 1 : 0;
  return MgrQuestionBox(2112, 1) == 1 ? 1 : 0;
}

// The logit dialog's custom design: each term joined with the dependent.
void vLoglinLogitDesign(int32_t dialog, int32_t hidden) {
  ControlRecord* h = findControl(dialog, hidden);
  StringList* t = ListOf(dialog, kTerms);
  StringList* dependent = ListOf(dialog, kDependent);
  if (!h || !t) return;
  ValueRecord& v = h->current();
  DlgDisposeList(v.items, true);
  v.items = newStringList();
  std::string prefix = dependent && dependent->count() > 0 ? cutAtParenthesis(dependent->elements.front().text) + "*" : "";
  for (const Element& e : t->elements) SlistAdd(*v.items, prefix + e.text, e.data ? DlgCopyVarElement(e.data) : nullptr);
  v.state = static_cast<int16_t>(v.items->count());
  vLoglinInsertDependent(dialog, hidden);
}

// OK and Paste. The candidates hold copies of the factors and of the cell covariates, so the
// model check reads real item data for every one of them.
void LoglinAccept(int32_t dialog) {
  StringList* factors = ListOf(dialog, kFactors);
  if (!factors) return;
  StringList* candidates = DlgCopyList(*factors);
  int32_t covariates = dialog == kHierarchicalLoglinearDialog ? 0 : itemCount(dialog, kCovariates);
  if (covariates > 0)
    for (const Element& e : ListOf(dialog, kCovariates)->elements)
      SlistAdd(*candidates, e.text, e.data ? DlgCopyVarElement(e.data) : nullptr);
  int32_t design = dialog == kHierarchicalLoglinearDialog ? 76 : dialog == kGeneralLoglinearDialog ? 77 : 79;
  if (covariates > 0 && !isCustom(dialog)) {
    MgrQuestionBox(5108, 0);
    stayOpen(dialog);
  } else if (isCustom(dialog)) {
    if (LoglinModelCheck(dialog, kTerms, *candidates) == 1) stayOpen(dialog);
    else if (dialog == kLogitLoglinearDialog) vLoglinLogitDesign(dialog, 77);
  } else {
    vLoglinSortedFactors(dialog, design, kFactors);
    if (dialog == kLogitLoglinearDialog) vLoglinInsertDependent(dialog, design);
  }
  DlgDisposeList(candidates, true);
}

// A factor or covariate arrow: the leaving variables take their terms with them before the
// transfer, and the number of cells follows the factors after it.
void factorsMoved(int32_t dialog, int32_t arrow, int32_t list, int32_t event) {
  if (event == kEventTransferOut) vLoglinRemoveTerms(dialog, list, kModelVariables, kTerms, orderList(dialog));
  DlgHandleTransfer(dialog, arrow, event);
  stayOpen(dialog);
  vLoglinShowCellCount(dialog, kFactors, kCells);
}

}  // namespace

bool LoglinParseRange(const std::string& text, int64_t& lo, int64_t& hi) {
  lo = hi = 0;
  size_t at = text.find('(');
  if (at == std::string::npos || text.find('?', at) != std::string::npos) return false;
  int64_t numbers[2] = {0, 0};
  for (int64_t& n : numbers) {
    while (at < text.size() && !std::isdigit(static_cast<unsigned char>(text[at]))) ++at;
    if (at >= text.size()) return false;
    bool negative = at > 0 && text[at - 1] == '-';
    size_t digits = 0;
    for (; at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])); ++at, ++digits) {
      if (digits >= 12) return false;  // no factor has such a range
      n = n * 10 + (text[at] - '0');
    }
    if (negative) n = -n;
  }
  if (numbers[1] < numbers[0]) return false;
  lo = numbers[0];
  hi = numbers[1];
  return true;
}

void vLoglinShowCellCount(int32_t dialog, int32_t factors, int32_t field) {
  StringList* f = ListOf(dialog, factors);
  if (!f || ControlIndex(dialog, field) < 0) return;
  double product = 0.0;
  for (const Element& e : f->elements) {
    int64_t lo = 0, hi = 0;
    if (!LoglinParseRange(e.text, lo, hi)) continue;  // undefined or invalid ranges do not count
    if (product == 0.0) product = 1.0;
    product *= static_cast<double>(hi - lo + 1);
  }
  char text[32];
  std::snprintf(text, sizeof text, "%g", product);
  DlgSetControlText(dialog, field, text);
}

int32_t CBLOGLINEAR(int32_t control, int32_t arg2, int32_t arg3, int32_t, int32_t, int32_t dialog, int32_t) {
  if (!isLoglinear(dialog) || (control >> 16) != 0) return 0;
  int32_t event = arg2;
  switch (control) {
    case 1:
    case 6:
      if (dialog == kHierarchicalLoglinearDialog) {
        if (isCustom(dialog)) {
          StringList* factors = ListOf(dialog, kFactors);
          StringList* candidates = factors ? DlgCopyList(*factors) : nullptr;
          if (candidates && LoglinModelCheck(dialog, kTerms, *candidates) == 1) stayOpen(dialog);
          DlgDisposeList(candidates, true);
        } else {
          vLoglinSortedFactors(dialog, 76, kFactors);
        }
      } else {
        LoglinAccept(dialog);
      }
      break;
    case kFactorArrow: factorsMoved(dialog, kFactorArrow, kFactors, event); break;
    case kCovariateArrow:
      if (dialog != kHierarchicalLoglinearDialog) factorsMoved(dialog, kCovariateArrow, kCovariates, event);
      break;
    case kDefineRange: {
      const ControlRecord* gate = arg3 ? findControl(dialog, arg3) : nullptr;
      if (!gate || gate->current().enabled) vLoglinShowCellCount(dialog, kFactors, kCells);
      break;
    }
    case kTermArrow:
      TermListEvent(kTermArrow, kModelVariables, kTerms, orderList(dialog), kTermType, event, dialog,
                    dialog == kHierarchicalLoglinearDialog ? 0 : kCovariates);
      stayOpen(dialog);  // the builder moved what was to move
      break;
    case kModelOpened:
      vLoglinModelInit(dialog, kFactors, kModelVariables, dialog == kHierarchicalLoglinearDialog ? 0 : kCovariates);
      vListBoxSetExtent(kTerms, dialog);
      break;
    case kTerms: vListBoxSetExtent(kTerms, dialog); break;
    default: vLoglinShowCellCount(dialog, kFactors, kCells); break;
  }
  return 0;
}

}  // namespace velkdlg
