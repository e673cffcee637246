// PROBITANALYSIS: enabling rules of the probit analysis dialog, its initialisation, and the
// options sub-dialog opened with the engine link suspended.
#include "dialogs/probit/probit.h"

#include "dialogs/categorical/catcov.h"
#include "dialogs/common/enabling.h"
#include "dialogs/common/listbox.h"
#include "dialogs/common/records.h"
#include "dialogs/common/transfer.h"
#include "dialogs/loglinear/loglinear.h"
#include "host/dialog.h"

namespace velkdlg::probit {
using namespace host::dlg;
using loglinear::itemCount;

namespace {

constexpr std::initializer_list<TransferEntry> kTransfers = {
    {kResponseArrow, kResponse, 0}, {kTotalArrow, kTotal, 0}, {kFactorArrow, kFactor, kDefineRange},
    {kCovariateArrow, kCovariates, 0}};

// The state word of a check box in its current value record.
bool isOn(int32_t dialog, int32_t id) { return DlgIsChecked(dialog, id); }

bool enabledAndOn(int32_t dialog, int32_t id) {
  const ControlRecord* c = findControl(dialog, id);
  return c && c->current().enabled && c->current().state != 0;
}

void vProbitOkState(int32_t dialog) {
  (ProbitComplete(dialog) ? DlgEnableControl : DlgDisableControl)(dialog, 1);
  (ProbitComplete(dialog) ? DlgEnableControl : DlgDisableControl)(dialog, 6);
}

// The hidden "no statistics" flag: on when no enabled statistic is on (a disabled one does not
// count, whatever its state).
void vProbitNoneOption(int32_t dialog) {
  bool none = true;
  for (int32_t id : {kPotency, kFiducial, kParallelism, kFrequencies})
    if (enabledAndOn(dialog, id)) none = false;
  (none ? DlgCheck : DlgUncheck)(dialog, kNoStatistics);
}

// The fiducial intervals' level field and its label follow the check box.
void levelFollowsFiducial(int32_t dialog) {
  if (isOn(dialog, kFiducial)) EnableControls(dialog, {kLevelLabel, kLevel});
}

// Relative median potency and the parallelism test need a factor; potency and the fiducial
// intervals need a single covariate.
void statisticsFollowLists(int32_t dialog) {
  bool factor = itemCount(dialog, kFactor) > 0;
  if (!factor) DisableControls(dialog, {kDefineRange, kParallelism, kPotency});
  if (itemCount(dialog, kCovariates) > 1) {
    DisableControls(dialog, {kPotency, kFiducial, kLevelLabel, kLevel});
    return;
  }
  if (factor) EnableControls(dialog, {kParallelism, kPotency});
  EnableControls(dialog, {kFiducial});
  levelFollowsFiducial(dialog);
}

void vProbitTransfer(int32_t dialog, int32_t control, int32_t event) {
  DlgTransferByTable(dialog, kTransfers, control, event);
  vProbitOkState(dialog);
  statisticsFollowLists(dialog);
  vProbitNoneOption(dialog);
}

// Continue of the options sub-dialog needs the iteration count, the level while fiducial
// intervals are asked for, and the rate while a value is chosen.
void vProbitFieldsState(int32_t dialog) {
  EnableWhenAllFilled(dialog, kOptionsContinue,
                      {isOn(dialog, kFiducial) ? kLevel : 0, isOn(dialog, kRateValue) ? kRateField : 0, kIterations});
}

void vProbitOptionsOpen(int32_t dialog) {
  if (itemCount(dialog, kFactor) > 0) {
    EnableControls(dialog, {kParallelism});
    if (itemCount(dialog, kCovariates) > 1) {
      DisableControls(dialog, {kPotency, kFiducial, kLevelLabel, kLevel});
    } else {
      EnableControls(dialog, {kPotency, kFiducial});
      levelFollowsFiducial(dialog);
    }
  } else {
    if (itemCount(dialog, kCovariates) < 2) {
      EnableControls(dialog, {kFiducial});
      levelFollowsFiducial(dialog);
    } else {
      DisableControls(dialog, {kFiducial, kLevelLabel, kLevel});
    }
    DisableControls(dialog, {kParallelism, kPotency});
  }
  IpcSuspend();
  DlgOpenSubDialog(dialog, kOptionsWindow);
  IpcResume();
  vProbitNoneOption(dialog);
}

void initialise(int32_t dialog) {
  DisableControls(dialog, {1, 6, kDefineRange});
  DlgSelectOption(dialog, kModelProbit);
  DlgPresetControl(dialog, kTransform, 0);
  DlgCheck(dialog, kFrequencies);
  DlgCheck(dialog, kFiducial);
  DlgSetTextResource(dialog, kLevel, 2704);
  DlgCheck(dialog, kPotency);
  DisableControls(dialog, {kPotency, kParallelism});
  DlgUncheck(dialog, kNoStatistics);
  DlgSelectOption(dialog, kRateNone);
  DlgSetTextResource(dialog, kIterations, 2705);
  DlgPresetControl(dialog, kHeterogeneity, 1);
  DisableControls(dialog, {kRangeContinue});
  EnableControls(dialog, {kLevel, kLevelLabel, kOptionsContinue});
  DisableControls(dialog, {kRateField});
  DlgFillVariableList(dialog, kSource);
}

}  // namespace

bool ProbitComplete(int32_t dialog) {
  StringList* factor = ListOf(dialog, kFactor);
  bool rangeDefined = !factor || factor->count() == 0 ||
                      factor->elements.front().text.find(resourceString(3001)) == std::string::npos;
  return rangeDefined && itemCount(dialog, kResponse) > 0 && itemCount(dialog, kTotal) > 0 &&
         itemCount(dialog, kCovariates) > 0;
}

}  // namespace velkdlg::probit

namespace velkdlg {
using namespace host::dlg;
using namespace probit;

int32_t PROBITANALYSIS(int32_t dialog, int32_t control, int32_t event) {
  if ((static_cast<uint32_t>(control) >> 16) != 0) return 0;
  if (event == kEventInitialise) {
    // Records kept from the last opening show the dialog as it was left: starting them again
    // would list the variables already moved to a target in the source list once more.
    if (const DialogRecord* d = DlgDialogTable(dialog); d && d->remembered == 0) initialise(dialog);
    return 0;
  }
  switch (control) {
    case kSource:
    case kResponseArrow:
    case kTotalArrow:
    case kFactorArrow:
    case kCovariateArrow:
    case kTotal:
    case kResponse:
    case kFactor:
    case kCovariates: vProbitTransfer(dialog, control, event); break;
    case kRangeContinue:
      // Only a usable range opens the way; anything else keeps the sub-dialog open.
      if (!RangeContinueCheck(dialog, kRangeLow, kRangeAccepted)) loglinear::stayOpen(dialog);
      break;
    case kDefineRange:
      DefineRangeRun(kFactor, kRangeLow, kRangeAccepted, kRangeWindow, dialog);
      // Potency comes back with the factor's range, but never beside two covariates.
      if (itemCount(dialog, kCovariates) <= 1) DlgEnableControl(dialog, kPotency);
      vProbitNoneOption(dialog);
      vProbitOkState(dialog);
      break;
    case kOptionsButton: vProbitOptionsOpen(dialog); break;
    case kFiducial:
      if (isOn(dialog, kFiducial)) {
        EnableControls(dialog, {kLevelLabel, kLevel});
        DlgSetFocus(dialog, kLevel);
      } else {
        DisableControls(dialog, {kLevelLabel, kLevel});
      }
      vProbitFieldsState(dialog);
      break;
    case kRateNone:
    case kRateFromData:
      DlgDisableControl(dialog, kRateField);
      vProbitFieldsState(dialog);
      break;
    case kRateValue:
      vProbitFieldsState(dialog);
      DlgEnableControl(dialog, kRateField);
      DlgSetFocus(dialog, kRateField);
      break;
    case kRateField:
    case kIterations:
    case kLevel: vProbitFieldsState(dialog); break;
    case kRangeLow:
    case kRangeHigh: EnableWhenAllFilled(dialog, kRangeContinue, {kRangeLow, kRangeHigh}); break;
    case kSubDialogNotice + kOptionsWindow:
      (enabledAndOn(dialog, kFiducial) ? EnableControls : DisableControls)(dialog, {kLevelLabel, kLevel});
      break;
    default: break;
  }
  return 0;
}

}  // namespace velkdlg
