// The nonlinear regression dialog (36) and its sub-dialogs: parameters with starting values,
// the loss function, constraints, the estimation method and the model program the dialog
// hands to the engine so that it can check the expressions.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "host/dialog.h"

namespace velkdlg {

int32_t CBNLRE(int32_t control, int32_t p2, int32_t p3, int32_t p4, int32_t p5, int32_t dialog, int32_t window);

// --- Parameters, loss options and the method rule ---------------------------------------

// An item's name as parameter names are compared: the text before "(", in upper case (ASCII
// letters only), ending at its first white-space character.
std::string NormalisedName(std::string_view item);
// True for RESID_, NCASES, SSE, SAMPLE and PRED_ in any case.
bool IsReservedName(std::string_view name);
// A host string read whole; a missing one shows 1078 with its number and gives "".
std::string NlrHostString(int32_t number);

// Add (410) and Change (420): the name in the name edit must be a valid name, no variable of
// the active file, not already a parameter and not reserved; else the message, the stay-open
// flag and the focus on the name edit.
void ParamNameCheck(int32_t dialog, int32_t button, int32_t nameEdit, int32_t parameterList, int32_t changedList);
// Before the selected parameter of `list` goes: the loss expression and the constraints that
// use it are given up, after questions 4627 and 4628 (answer 1 keeps the dialog open).
void ParamRemoveCheck(int32_t dialog, int32_t list, int32_t lossExpression, int32_t lossSquares, int32_t lossUser,
                      int32_t constraints);
void ParamsContinueCheck(int32_t dialog, int32_t add, int32_t change, int32_t nameEdit, int32_t valueEdit);
// The selected "name(value)" item shown in the name and value edits, whatever its length.
void vParamSplit(int32_t dialog, int32_t list, int32_t nameEdit, int32_t valueEdit);
int32_t vParamEditsChanged(int32_t dialog, int32_t composed, int32_t nameEdit, int32_t valueEdit, int32_t add,
                           int32_t change, int32_t remove, int32_t list);
void vParamNameTyped(int32_t dialog, int32_t nameEdit, int32_t list, int32_t add);
void vStartValuesUpdate(int32_t dialog, int32_t check, int32_t previous);
void vLossDependentUpdate(int32_t dialog, int32_t dependent, int32_t lossUser);
// Hidden list 73 at OK: "name" when starting values come from the previous analysis, else
// "name=value" with "." as the decimal point.
void vParamSyntaxList(int32_t dialog, int32_t parameters, int32_t hidden, int32_t useLast);
// Levenberg-Marquardt (520) cannot serve constraints (241) or a loss of the user's own (351):
// question 4629, answer 1 keeps the dialog open, any other switches to method 521.
void MethodCheck(int32_t dialog, int32_t lossUser, int32_t lm, int32_t sqp, int32_t constrained);
void vOptionFieldsCheck(int32_t dialog, int32_t first, int32_t second);
// Parameters that have the name of a variable (any case): error 4654 naming them.
void ParamDuplicatesCheck(int32_t dialog, int32_t list);
// A listed variable named PRED_ (any case, not made by a model program): 4649 once; the next
// notice of the same opening closes the dialog.
void PredClashCheck(int32_t dialog);
void vListRemovePred(int32_t dialog, int32_t list);
void vInsertSelectedName(int32_t dialog, int32_t list, int32_t edit, int32_t otherList);
// With `option` on (when given) `list` and `button` are disabled; otherwise the list is
// enabled and the button follows the selection of `firstList` or `list`.
void ArrowEnableUpdate(int32_t dialog, int32_t option, int32_t firstList, int32_t list, int32_t button);

// --- Constraints, the expression scan and the model program -----------------------------

// Payload of a constraint item (node kind 10).
struct ConstraintExpr {
  char* left = nullptr;   // the left-hand expression
  int16_t op = 0;         // the operator list button's item
  char* value = nullptr;  // the right-hand value
};
void* CopyConstraintExpr(const void* payload);
void vFreeConstraintExpr(void* payload);
// The constraint of a list item, null when it carries none.
const ConstraintExpr* ConstraintOf(const host::dlg::VarList* data);

void vConstraintEditsChanged(int32_t dialog, int32_t left, int32_t op, int32_t value, int32_t text, int32_t add,
                             int32_t change, int32_t remove, int32_t list);
// "left op value", or "" after 3346 (no operator) or the out-of-memory box.
std::string ConstraintText(int32_t dialog, int32_t left, int32_t op, int32_t value);
void vConstraintShow(int32_t dialog, int32_t list, int32_t left, int32_t op, int32_t value);
void vConstraintAdd(int32_t dialog, int32_t list, int32_t left, int32_t op, int32_t value);
void vConstraintChange(int32_t dialog, int32_t list, int32_t left, int32_t op, int32_t value);
// Every quoted part of the text blanked, quotes included; an unmatched quote stays.
void vBlankQuotedText(std::string& text);
void ExpressionCheck(int32_t dialog, int32_t parameterList, int32_t button, int32_t expression, int32_t nameControl);
std::string ModelProgramText(int32_t dialog, int32_t parameterList, bool mode);
std::string ComputeText(int32_t dialog, int32_t nameControl, int32_t expression);
inline constexpr int32_t kNoCheckControl = 0;
inline constexpr int32_t kLossMode = 21;
void ModelProgramSubmit(int32_t dialog, int32_t parameterList, int32_t modeControl, int32_t expression,
                        int32_t nameControl, int32_t checkControl);
void vPrintbackCommands(int32_t dialog, int32_t on, int32_t off);

}  // namespace velkdlg
