// CBLOGLINEAR: the general (43), logit (100) and hierarchical (44) loglinear dialogs, dispatched
// on the dialog and then on the window the event happened in.
#include "dialogs/loglinear/cbloglinear.h"

#include "dialogs/categorical/catcov.h"
#include "dialogs/common/listbox.h"
#include "dialogs/common/records.h"
#include "dialogs/loglinear/loglinear.h"
#include "dialogs/terms/terms.h"

namespace velkdlg {
using namespace host::dlg;
using namespace loglinear;

namespace {

std::vector<int32_t> selection(int32_t dialog, int32_t list) {
  const ControlRecord* c = findControl(dialog, list);
  return c && c->onScreen ? WinListGetSel(c->box) : std::vector<int32_t>{};
}

}  // namespace

void loglinear::vLoglinRemoveTerms(int32_t dialog, int32_t variables, int32_t modelVariables, int32_t terms,
                                   int32_t orders) {
  StringList* from = ListOf(dialog, variables);
  std::vector<int32_t> picked = selection(dialog, variables);
  if (!from || picked.empty() || itemCount(dialog, terms) == 0) return;
  StringList* removed = newStringList();
  for (int32_t at : picked)
    if (Element* e = DlgListElementAt(*from, at); e && e->data)
      SlistAdd(*removed, cutAtParenthesis(e->text), copyData(e->data));
  vTermRemoveWithVariables(terms, modelVariables, orders, *removed, dialog);
  DlgDisposeList(removed, true);
}

namespace {

// The model sub-dialog's variable list: the factors and, when given, the covariates marked.
void vLoglinModelInit(int32_t dialog, int32_t factors, int32_t modelVariables, int32_t covariates) {
  if (ControlIndex(dialog, modelVariables) < 0 || ControlIndex(dialog, factors) < 0) return;
  DlgClearList(dialog, modelVariables);
  auto addFrom = [&](int32_t list, const std::string& mark) {
    if (StringList* l = ListOf(dialog, list))
      for (const Element& e : l->elements) {
        std::string name = mark.empty() ? cutAtParenthesis(e.text) : e.text.substr(0, e.text.find(' ')) + mark;
        VarList* data = copyData(e.data);
        if (!addListItem(dialog, modelVariables, name, data)) releaseData(data);
      }
  };
  addFrom(factors, "");
  if (covariates) addFrom(covariates, resourceString(2147));
}

// Argument 3 names a flag control that says whether the dialog can be accepted.
void setFlag(int32_t dialog, int32_t flag, bool on) {
  if (flag == 0 || ControlIndex(dialog, flag) < 0) return;
  (on ? DlgCheck : DlgUncheck)(dialog, flag);
}

void factorFlag(int32_t dialog, int32_t flag) {
  int32_t factors = itemCount(dialog, kFactors);
  bool ready = dialog == kHierarchicalLoglinearDialog ? factors >= 2
                                                      : factors >= 2 || (factors >= 1 && itemCount(dialog, kCovariates) >= 1);
  setFlag(dialog, flag, ready);
}

// An arrow's transfer, done here so that what follows sees the moved items; the callback then
// vetoes the standard transfer.
void transfer(int32_t dialog, int32_t arrow, int32_t event) {
  DlgHandleTransfer(dialog, arrow, event);
  stayOpen(dialog);
}

// The factor arrow: leaving factors take their terms and contrast items with them, arriving
// ones get a contrast item; the cell count follows.
void factorArrow(int32_t dialog, int32_t event, int32_t flag) {
  const DialogLayout& l = *LayoutOf(dialog);
  bool contrasts = dialog != kHierarchicalLoglinearDialog;
  if (flag != 0 && dialog != kLogitLoglinearDialog) factorFlag(dialog, flag);
  if (event == kEventTransferOut) {
    vLoglinRemoveTerms(dialog, kFactors, kModelVariables, kTerms, l.orders);
    if (contrasts) vLoglinRemoveContrasts(dialog, kFactors, kContrasts);
  }
  if (event != kEventTransferIn && event != kEventTransferOut) return;
  int32_t before = itemCount(dialog, kFactors);
  transfer(dialog, kFactorArrow, event);
  if (contrasts && event == kEventTransferIn && itemCount(dialog, kFactors) > before)
    vLoglinAddContrasts(dialog, kFactors, kContrasts);
  vLoglinShowCellCount(dialog, kFactors, kCells);
}

void covariateArrow(int32_t dialog, int32_t event, int32_t flag) {
  if (flag != 0 && dialog == kGeneralLoglinearDialog) factorFlag(dialog, flag);
  if (event == kEventTransferOut) vLoglinRemoveTerms(dialog, kCovariates, kModelVariables, kTerms, LayoutOf(dialog)->orders);
  if (event == kEventTransferIn || event == kEventTransferOut) transfer(dialog, kCovariateArrow, event);
}

// Define Range: the range sub-dialog for the selected factors (the logit dialog's dependent
// when it is the one selected); the cell count follows once a range was accepted.
void defineRange(int32_t dialog, int32_t event, int32_t gate) {
  if (event == kEventPressed) {
    bool dependent = dialog == kLogitLoglinearDialog && !selection(dialog, kDependent).empty();
    int32_t list = dependent ? kDependent : kFactors;
    DefineRangeRun(list, kRangeLow, kRangeAccepted, LayoutOf(dialog)->range, dialog);
    stayOpen(dialog);
  }
  const ControlRecord* g = gate ? findControl(dialog, gate) : nullptr;
  if (g && !g->current().enabled) return;
  vLoglinShowCellCount(dialog, kFactors, kCells);
}

void mainEvent(int32_t dialog, int32_t control, int32_t event, int32_t arg3) {
  const DialogLayout& l = *LayoutOf(dialog);
  switch (control) {
    case 1:
    case 6:
      if (dialog == kHierarchicalLoglinearDialog)
        LoglinHierarchicalAccept(dialog);
      else
        LoglinAccept(dialog);
      return;
    case kFactorArrow: return factorArrow(dialog, event, arg3);
    case kDefineRange: return defineRange(dialog, event, arg3);
    default: break;
  }
  if (control == kCovariateArrow && dialog != kHierarchicalLoglinearDialog) return covariateArrow(dialog, event, arg3);
  if (control == l.modelButton) {
    if (isCustom(dialog))
      setFlag(dialog, arg3, itemCount(dialog, kTerms) > 0 ||
                                (dialog == kLogitLoglinearDialog && DlgIsChecked(dialog, kIncludeDependent)));
    return;
  }
  // The logit dialog's two range lists: a selection in one clears the other's, so that
  // Define Range serves the list the user picked.
  if (dialog == kLogitLoglinearDialog && event == kEventSelection && (control == kDependent || control == kFactors))
    DlgClearSelection(dialog, control == kDependent ? kFactors : kDependent);
  if (control == kDependent && dialog == kLogitLoglinearDialog) {
    if (event == kEventFirstItem)
      vLoglinDependentArrived(dialog);
    else
      vLoglinDependentChanged(dialog);
    return;
  }
  vLoglinShowCellCount(dialog, kFactors, kCells);
}

void modelEvent(int32_t dialog, int32_t control, int32_t event) {
  const DialogLayout& l = *LayoutOf(dialog);
  bool hierarchical = dialog == kHierarchicalLoglinearDialog;
  switch (control) {
    case kTermArrow:
      TermListEvent(kTermArrow, kModelVariables, kTerms, l.orders, l.termType, event, dialog, hierarchical ? 0 : kCovariates);
      stayOpen(dialog);  // the builder moved what was to move
      break;
    case kModelOpened:
      vLoglinModelInit(dialog, kFactors, kModelVariables, hierarchical ? 0 : kCovariates);
      vListBoxSetExtent(kTerms, dialog);
      break;
    case kTerms:
      if (hierarchical) vListBoxSetExtent(kTerms, dialog);
      break;
    default: break;
  }
}

void rangeEvent(int32_t dialog, int32_t control) {
  if (control == kRangeContinue) {
    if (!RangeContinueCheck(dialog, kRangeLow, kRangeAccepted)) stayOpen(dialog);
    return;
  }
  EnableWhenAllFilled(dialog, kRangeContinue, {kRangeLow, kRangeLow + 1});
}

}  // namespace

int32_t CBLOGLINEAR(int32_t control, int32_t arg2, int32_t arg3, int32_t, int32_t, int32_t dialog, int32_t window) {
  const DialogLayout* l = LayoutOf(dialog);
  if (!l) return 0;
  int32_t event = arg2;
  if (window == l->main) {
    mainEvent(dialog, control, event, arg3);
  } else if (window == l->model) {
    modelEvent(dialog, control, event);
  } else if (window == l->range) {
    rangeEvent(dialog, control);
  } else if (window == l->second && dialog == kHierarchicalLoglinearDialog) {
    bool on = findControl(dialog, kOptionsCheck) && findControl(dialog, kOptionsCheck)->current().state != 0;
    for (int32_t id : {kOptionsFirst, kOptionsSecond}) (on ? DlgEnableControl : DlgDisableControl)(dialog, id);
  } else if (window == l->second) {
    if (control == kChange) vCoxChangeContrast(dialog, kContrasts, kContrastType, kLastReference, kFirstReference);
    if (control == kContrastType || control == kModelOpened) vLoglinReferenceFollows(dialog);
  }
  return 0;
}

}  // namespace velkdlg
