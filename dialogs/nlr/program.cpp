// The model program the nonlinear regression dialog hands to the engine, so that the engine
// can check the expression and the parameter names, and the printback commands at OK.
#include <cctype>

#include "dialogs/nlr/nlr.h"
#include "dialogs/nlr/nlr_support.h"

namespace velkdlg {
using namespace host::dlg;
using namespace nlr;

// Each parameter is cut at its first "(", so an item "b1(0.5)" gives "b1 "; an item without one
// goes in whole. An empty result means a missing control, and ModelProgramSubmit then sends
// nothing.
std::string ModelProgramText(int32_t dialog, int32_t parameterList, bool mode) {
  if (!Have(dialog, {parameterList})) return {};
  std::string text = NlrHostString(4639) + " ";
  if (const StringList* items = Current(dialog, parameterList).items)
    for (const Element& e : items->elements) text += e.text.substr(0, e.text.find('(')) + " ";
  if (mode) {
    text += NlrHostString(4638);
    std::string residuals = NlrHostString(4636);
    // The text is added only when the query returns 0; otherwise the program goes on without it.
    if (IpcQueryText(1, residuals) == 0) text += " " + residuals;
  }
  return text + NlrHostString(3041);
}

std::string ComputeText(int32_t dialog, int32_t nameControl, int32_t expression) {
  if (!Have(dialog, {nameControl, expression})) return {};
  return NlrHostString(3388) + Current(dialog, nameControl).text + NlrHostString(3021) + Current(dialog, expression).text +
         NlrHostString(3041);
}

void ModelProgramSubmit(int32_t dialog, int32_t parameterList, int32_t modeControl, int32_t expression,
                        int32_t nameControl, int32_t checkControl) {
  if (!Have(dialog, {parameterList, modeControl, expression, nameControl, checkControl})) return;
  // With a check control that is off, nothing is submitted: the press is forwarded to modeControl
  // at once.
  if (checkControl != kNoCheckControl && Control(dialog, checkControl).live.state == 0) {
    DlgForwardEvent(modeControl, modeControl, kEventPressed, dialog);
    return;
  }
  std::string program = ModelProgramText(dialog, parameterList, modeControl == kLossMode);
  std::string compute = ComputeText(dialog, nameControl, expression);
  if (program.empty() || compute.empty()) return;
  if (IpcEngineReady() == 0) {
    MgrWarningBox(3405, 0);
    return StayOpen(dialog);
  }
  // Program and compute command each end with string 3041 and stand on a line of their own before
  // the closing command.
  std::string command = program + "\n" + compute + "\n" + NlrHostString(4643) + NlrHostString(3041);
  // The confirmation comes before the submission, so a refusal leaves the engine untouched and the
  // dialog open.
  if (DlgConfirmDialog(dialog, modeControl, expression) == 0) return StayOpen(dialog);
  if (IpcSubmitCommand(kSubmitCheck, command, DlgSubmitCallback) != 0) {
    MgrErrorBox(3387);
    DlgAbortSubmit();
    // What the check guards (the constraint's Add, the sub-dialog's opening) does not happen.
    StayOpen(dialog);
  }
}

void vPrintbackCommands(int32_t dialog, int32_t on, int32_t off) {
  if (!Have(dialog, {on, off})) return;
  // The value is compared in capitals, so "off" and "Off" both count as OFF.
  std::string value = IpcGetSetting(250, "printback", "on");
  for (char& c : value) c = MgrToUpper(c);
  bool printbackOff = value == "OFF";
  // Both texts are written in either case, so that commands from an earlier call do not linger
  // once printback is on.
  Current(dialog, on).text = printbackOff ? NlrHostString(4644) : std::string();
  Current(dialog, off).text = printbackOff ? NlrHostString(4645) : std::string();
}

}  // namespace velkdlg
