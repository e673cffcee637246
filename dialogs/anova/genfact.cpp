// GENFACTANOVA and MULTIVARANOVA: initialisation and the dispatch of the general factorial and
// multivariate dialogs' events.
#include "dialogs/anova/anova.h"
#include "dialogs/categorical/catcov.h"
#include "dialogs/common/listbox.h"
#include "dialogs/common/records.h"
#include "dialogs/common/transfer.h"
#include "dialogs/loglinear/loglinear.h"
#include "host/dialog.h"

namespace velkdlg {
using namespace host::dlg;
using namespace anova;

namespace {

constexpr std::initializer_list<TransferEntry> kTransfers = {
    {kDependentArrow, kDependents, 0}, {kFactorArrow, kFactors, kDefineRange}, {kCovariateArrow, kCovariates, 0}};

// Controls enabled exactly while the first of the pair is enabled and on.
using Pairs = std::vector<std::pair<int32_t, int32_t>>;
const Pairs kFactorialPairs = {{360, 399}, {360, 385}, {360, 389}};
const Pairs kMultivariatePairs = {{360, 390}, {360, 391}, {360, 392}, {360, 393},
                                  {360, 385}, {391, 399}, {392, 410}, {393, 420}};

// Handlers of the sub-dialogs' controls by id range.
struct RangeHandler {
  int32_t low, high;
  void (*handler)(int32_t control, int32_t event, int32_t dialog);
};
constexpr RangeHandler kRanges[] = {
    {300, 301, [](int32_t, int32_t, int32_t dialog) { vRangeContinueUpdate(dialog); }},
    {310, 420, vContrastEvent},
    {430, 610, vModelEvent},
    {620, 790, vFactorSelectEvent},
};

void initialise(int32_t dialog) {
  DlgFillVariableList(dialog, kSource);
  DlgPresetControl(dialog, kTermType, 0);
  DlgDisableControl(dialog, kDefineRange);
  DlgEnableControl(dialog, kLastReference);
  DlgEnableControl(dialog, kFullFactorial);
  vModelEvent(kFullFactorial, kEventOn, dialog);
  DlgPresetControl(dialog, kContrastType, 0);
  for (int32_t id : {kChange, kContrastType, kContrastValue, 399, kNoContrasts, kContrastFactors, kLastReference,
                     kFirstReference, kReferenceLabel})
    DlgDisableControl(dialog, id);
  if (dialog == kFactorialDialog)
    for (int32_t id : {385, 389}) DlgDisableControl(dialog, id);
  DlgEnableControl(dialog, kLastReference);
  DlgSetTextResource(dialog, kContrastValue, 2144);
  vContrastEvent(kUseContrasts, kEventOff, dialog);
  DlgSetTextResource(dialog, kLevelField, 4519);
  vFactorSelectEvent(kLevelCheck, kEventOff, dialog);
  vAnovaOkUpdate(dialog);
}

// The main lists: the move, with what follows the factors and covariates that leave or arrive.
void transfer(int32_t dialog, int32_t control, int32_t event) {
  bool in = false;
  const TransferEntry* t = TransferOf(kTransfers, control, event, in);
  if (t && !in && t->target == kCovariates)
    loglinear::vLoglinRemoveTerms(dialog, kCovariates, kModelVariables, kTerms, 0);
  if (t && !in && t->target == kFactors) {
    DlgHoldEvents(1);
    loglinear::vLoglinRemoveContrasts(dialog, kFactors, kContrastFactors);
    vFactorsRemovedFromLists(kNames, kChosenNames, kFactors, dialog);
    loglinear::vLoglinRemoveTerms(dialog, kFactors, kModelVariables, kTerms, 0);
    DlgHoldEvents(0);
  }
  bool changed = DlgTransferByTable(dialog, kTransfers, control, event);
  // Only the factors that did arrive (they are the ones selected now) get a contrast item.
  if (t && in && t->target == kFactors && changed) loglinear::vLoglinAddContrasts(dialog, kFactors, kContrastFactors);
  vAnovaOkUpdate(dialog);
}

void dispatch(int32_t dialog, int32_t control, int32_t event) {
  switch (control) {
    case 1:
    case 6:
      if (event != kEventTransferIn) AnovaAccept(dialog);
      return;
    case kRangeContinue:
      // A usable range enables the accept flag; anything else keeps the sub-dialog open.
      if (!RangeContinueCheck(dialog, kRangeLow, kRangeAccepted)) loglinear::stayOpen(dialog);
      return;
    case kSource:
    case kDependentArrow:
    case kFactorArrow:
    case kCovariateArrow:
    case kDependents:
    case kFactors:
    case kCovariates: return transfer(dialog, control, event);
    case kDefineRange:
      DefineRangeRun(kFactors, kRangeLow, kRangeAccepted, SubDialogNumber(dialog, 0), dialog);
      return vAnovaOkUpdate(dialog);
    case kContrastsButton: return DlgOpenSubDialog(dialog, SubDialogNumber(dialog, 1));
    case kModelButton:
      vModelSourceFill(kModelVariables, kFactors, kCovariates, dialog);
      DlgDisableControl(dialog, kTermArrow);
      DlgOpenSubDialog(dialog, SubDialogNumber(dialog, 3));
      return vAnovaOkUpdate(dialog);
    case kNamesButton:
      vFactorNamesFill(kNames, kFactors, dialog);
      DlgDisableControl(dialog, kNameArrow);
      return DlgOpenSubDialog(dialog, SubDialogNumber(dialog, 2));
    case kSignificanceBox: return vModelEvent(control, event, dialog);
    default: break;
  }
  for (int32_t k : {3, 2})
    if (control == kSubDialogNotice + SubDialogNumber(dialog, k)) return vSubDialogOpened(dialog);
  for (const RangeHandler& r : kRanges)
    if (control >= r.low && control <= r.high) return r.handler(control, event, dialog);
}

}  // namespace

int32_t GENFACTANOVA(int32_t dialog, int32_t control, int32_t event) {
  if (dialog != kFactorialDialog && dialog != kMultivariateDialog) return 0;
  if (event == kEventInitialise) {
    // Records kept from the last opening show the dialog as it was left: starting them again
    // would list the variables already moved to a target in the source list once more.
    if (DlgDialogTable(dialog)->remembered == 0) initialise(dialog);
  } else if ((static_cast<uint32_t>(control) >> 16) == 0) {
    dispatch(dialog, control, event);
  }
  DlgHandlePairs(dialog, dialog == kMultivariateDialog ? kMultivariatePairs : kFactorialPairs);
  return 0;
}

int32_t MULTIVARANOVA(int32_t dialog, int32_t control, int32_t event) {
  if (event == kEventInitialise && DlgDialogTable(dialog) && DlgDialogTable(dialog)->remembered == 0) {
    DlgEnableControl(dialog, 390);
    if (ControlRecord* counter = findControl(dialog, kSignificanceCount)) counter->current().counter = 0;
    DlgCheck(dialog, 530);
    DlgCheck(dialog, 540);
  }
  return GENFACTANOVA(dialog, control, event);
}

}  // namespace velkdlg
