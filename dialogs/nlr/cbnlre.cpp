// CBNLRE, the callback of the nonlinear regression dialog (36) and its sub-dialogs: parameters
// (5520), loss function (5510), constraints (5500) and options (5530).
#include "dialogs/common/listbox.h"
#include "dialogs/nlr/nlr.h"
#include "dialogs/nlr/nlr_support.h"

namespace velkdlg {
using namespace host::dlg;
using namespace nlr;

namespace {

bool isOn(int32_t dialog, int32_t id) { return Have(dialog, {id}) && Current(dialog, id).state != 0; }

// OK and Paste: the hidden syntax pieces the command template reads.
void okProcessing(int32_t dialog) {
  vLossDependentUpdate(dialog, 490, 351);
  vParamSyntaxList(dialog, 120, 73, 450);
  vPrintbackCommands(dialog, 83, 84);
  DlgCopyControl(dialog, 150, dialog, 90);
  DlgCopyControl(dialog, 160, dialog, 88);
  DlgCopyControl(dialog, 370, dialog, 89);
  // The loss pieces go into the command only with a loss of the user's own.
  bool userLoss = isOn(dialog, 351);
  for (int32_t id : {90, 88, 89}) {
    if (!Have(dialog, {id})) continue;
    if (userLoss)
      DlgEnableControl(dialog, id);
    else
      DlgDisableControl(dialog, id);
  }
}

// OK and Paste: the model goes into the command only as the engine checks it for Loss... and
// Constraints... (a whole expression, its names parameters, variables or functions), and the
// equation only with its dependent; otherwise the dialog stays open.
void modelCheck(int32_t dialog) {
  const int32_t required = isOn(dialog, 351) ? 216 : 160;  // a loss of the user's own needs no dependent
  ModelProgramSubmit(dialog, 120, required, 150, 77, kNoCheckControl);
}

}  // namespace

int32_t CBNLRE(int32_t control, int32_t p2, int32_t p3, int32_t p4, int32_t p5, int32_t dialog, int32_t) {
  if ((static_cast<uint32_t>(control) >> 16) != 0) return 0;
  switch (control) {
    case 1:
    case 6:
      modelCheck(dialog);
      if (!StaysOpen(dialog)) okProcessing(dialog);
      break;
    case 20: ParamsContinueCheck(dialog, 410, 420, 440, 401); break;
    case 22:
      if (isOn(dialog, 241)) MethodCheck(dialog, 351, 520, 521, 241);
      break;
    case 70: return vParamEditsChanged(dialog, 70, 440, 401, 410, 420, 430, 431);
    case 85: PredClashCheck(dialog); break;
    case 86:
      if (Have(dialog, {330})) {
        vListMoveToTop(dialog, 330, 4636);
        vListMoveToTop(dialog, 330, 4638);
      }
      break;
    case 100:
    case 120: ArrowEnableUpdate(dialog, 0, 100, 120, 140); break;
    case 140:
    case 220:
    case 360: vInsertSelectedName(dialog, p3, p4, p5); break;
    case 215:
    case 216:
      MethodCheck(dialog, 351, 520, 521, 241);
      if (!StaysOpen(dialog)) ModelProgramSubmit(dialog, p3, p4, p2, p5, kNoCheckControl);
      break;
    case 240:
    case 241:
    case 270: ArrowEnableUpdate(dialog, 240, 0, 270, 220); break;
    case 230:
    case 250:
    case 260: vConstraintEditsChanged(dialog, 250, p3, p4, p5, 285, 290, 300, 280); break;
    case 280: vConstraintShow(dialog, 280, 250, 260, 230); break;
    case 285:
    case 290:
      ParamDuplicatesCheck(dialog, 431);
      if (!StaysOpen(dialog)) ExpressionCheck(dialog, 270, control == 285 ? 288 : 292, 250, p3);
      break;
    case 288: vConstraintAdd(dialog, 280, 250, 260, 230); break;
    case 292: vConstraintChange(dialog, 280, 250, 260, 230); break;
    case 340:
    case 350:
    case 351:
      vListRemovePred(dialog, 330);
      ArrowEnableUpdate(dialog, 350, 330, 340, 360);
      break;
    case 410:
    case 420: ParamNameCheck(dialog, control, p3, p4, p5); break;
    case 430: ParamRemoveCheck(dialog, 431, 370, 350, 351, 280); break;
    case 431: vParamSplit(dialog, 431, 440, 401); break;
    case 440: vParamNameTyped(dialog, 440, p3, 410); break;
    case 450: vStartValuesUpdate(dialog, 450, 76); break;
    case 490: vLossDependentUpdate(dialog, 490, 351); break;
    case 830:
      if (isOn(dialog, 351)) {
        MethodCheck(dialog, 351, 520, 521, 241);
        if (!StaysOpen(dialog)) ModelProgramSubmit(dialog, p3, p4, p2, p5, 351);
      }
      break;
    default: break;
  }
  return 0;
}

}  // namespace velkdlg
