// The repeated-measures dialogs: Define Factors (30) and the main dialog (181) with its
// sub-dialogs, served by one callback. Control ids, the shared list helpers and the routines
// the two dialogs call in each other.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dialogs/anova/anova.h"
#include "host/dialog.h"

namespace velkdlg::repeated {

inline constexpr int32_t kFactorsDialog = 30, kMainDialog = 181;

// Define Factors (30).
inline constexpr int32_t kFactorName = 101, kFactorLevels = 103, kFactorList = 102;
inline constexpr int32_t kFactorAdd = 104, kFactorChange = 109, kFactorRemove = 111;
inline constexpr int32_t kMeasureName = 105, kMeasureList = 106;
inline constexpr int32_t kMeasureAdd = 107, kMeasureChange = 108, kMeasureRemove = 112;
inline constexpr int32_t kMeasureButton = 113, kMeasureSection = 70, kDefine = 25;
inline constexpr int32_t kSlotList = 74, kCellList = 77, kRedrawn = 281;
inline constexpr int32_t kCancel = 2, kReset = 8, kFactorsShown = 9130;

// The main dialog (181).
inline constexpr int32_t kSource = 100, kSlotArrow = 110, kBetweenArrow = 120, kLine1 = 138, kLine2 = 139;
inline constexpr int32_t kSlots = 140, kSlotsDown = 141, kSlotsUp = 142, kPlaced = 145, kBetween = 150;
inline constexpr int32_t kDefineRange = 160, kCellButton = 175, kContrastButton = 180, kModelButton = 190;
inline constexpr int32_t kOptionsButton = 200, kCellCount = 193;
inline constexpr int32_t kRangeContinue = 20, kContrastContinue = 21, kModelContinue = 22, kOptionsContinue = 23;
inline constexpr int32_t kCellContinue = 24, kRangeAccepted = 71, kContrastSyntax = 76;
inline constexpr int32_t kFactorCopy = 78, kMeasureCopy = 79, kOk = 1, kPaste = 6;
inline constexpr int32_t kSlotsRebuilt = 72, kMainShown = 9281;
inline constexpr int32_t kRangeWindow = 5450, kCellWindow = 5455, kContrastWindow = 5460, kModelWindow = 5465;
inline constexpr int32_t kOptionsWindow = 5470;
// Define range (5450).
inline constexpr int32_t kRangeLow = 300, kRangeHigh = 301;
// Contrasts (5460).
inline constexpr int32_t kContrasts = 310, kContrastType = 320, kContrastChange = 330;
inline constexpr int32_t kReferenceLast = 350, kReferenceFirst = 351;
// Model (5465).
inline constexpr int32_t kFullModel = 430, kCustomModel = 431, kWithinFactors = 433, kWithinTerms = 434;
inline constexpr int32_t kBetweenFactors = 437, kBetweenTerms = 439, kTermArrow = 443, kTermType = 470;
inline constexpr int32_t kTargetType = 6;
// Options (5470).
inline constexpr int32_t kOptionNames = 620, kOptionArrow = 630, kOptionChosen = 640;
// The cell-structured variable list (5455).
inline constexpr int32_t kCellSource = 800, kPlainMode = 801, kCellMode = 802, kCellArrow = 803;
inline constexpr int32_t kCellUp = 804, kCellDown = 805, kCellVariables = 810;

// Host strings.
inline constexpr int32_t kPlaceholderString = 2729, kTargetPrefix = 2737, kTargetJoiner = 2738;
inline constexpr int32_t kWithinContrast = 4514, kBetweenContrast = 4509, kUndefinedRange = 3001;

// --- list helpers (lists.cpp) ---
// The control's record after ControlIndex, null (after box 1068) when absent.
host::dlg::ControlRecord* Control(int32_t dialog, int32_t id);
// The items of the control's current value record, made when it has none.
host::dlg::StringList& ItemsOf(host::dlg::ControlRecord& c);
int32_t ItemCount(int32_t dialog, int32_t id);  // 0 when absent
// The selected positions of a list on screen, ascending; empty off screen.
std::vector<int32_t> Selection(int32_t dialog, int32_t id);
bool HasSelection(int32_t dialog, int32_t id);
bool IsSelected(const host::dlg::ControlRecord& c, int32_t position);
void SetSelected(host::dlg::ControlRecord& c, int32_t position, bool on);
// Inserts an item in list and box (position -1: at the end); false after box 5078 when the box
// refuses it (the caller keeps the data).
bool InsertItem(host::dlg::ControlRecord& c, int32_t position, std::string text, host::dlg::VarList* data,
                bool selected = false);
// Gives an item a new text in list and box, keeping its data and selection; false after 5078.
bool ReplaceText(host::dlg::ControlRecord& c, int32_t position, std::string text);
// Gives an item a new text and new data (the old data is released), keeping its selection.
bool ReplaceItem(host::dlg::ControlRecord& c, int32_t position, std::string text, host::dlg::VarList* data);
// Removes an item from list and box, its data released unless `keepData`.
void EraseItem(host::dlg::ControlRecord& c, int32_t position, bool keepData = false);
// Refills the box from the list (on screen only) and sets the count word.
void RefreshBox(host::dlg::ControlRecord& c);
void SyncCount(host::dlg::ControlRecord& c);
void StayOpen(int32_t dialog);
bool MainExists();  // dialog 181 has records (its stamp is above 0)
int32_t MainWindow();  // dialog 181's window in front, 0 when not on screen

// Item texts: the name part before the first "(", the index part from it to the end.
std::string NamePart(const std::string& text);
std::string IndexPart(const std::string& text);
bool IsFree(const std::string& text);  // a placeholder item: its first character is "_"
std::string Placeholder();             // host string 2729
// Names compare without regard to case, as the command language reads them.
bool SameName(const std::string& a, const std::string& b);
// The number of levels in a factor item's text: "?" 1; "(lo hi)" hi - lo + 1; "(n)" n.
int32_t LevelsOf(const std::string& text);

// --- Define Factors (factors.cpp) ---
void vRepmFactorsInit(int32_t dialog);
void RepmFactorsEvent(int32_t dialog, int32_t control, int32_t event);
int16_t RepmFactorIds(int32_t operation);
int16_t RepmDictionaryClash(const std::string& text, int32_t message);
int16_t RepmListDictionaryClash(int32_t list, int32_t ownerDialog, bool cut, int32_t message, int32_t dialog);
// The product of levels and the check of the slot items' size; 1 when they may be generated.
int16_t RepmCheckCellCount(int32_t dialog, int32_t factorList, int32_t measureList);
void vRepmBuildCellLists(int32_t slotList, int32_t factorList, int32_t measureList, int32_t dialog);
std::string RepmCellText(const std::vector<int32_t>& indexes, const std::string* measure);
int16_t RepmNextCell(std::vector<int32_t>& indexes, const std::vector<int32_t>& levels);
inline constexpr int32_t kMaxLevels = 99;  // level indexes are written with at most two digits
inline constexpr int64_t kSlotTextLimit = 65536;

// --- main dialog (main.cpp, slots.cpp) ---
void vRepmMainInit(int32_t dialog);
void RepmMainEvent(int32_t dialog, int32_t control, int32_t event);
void vRepmFactorLines(int32_t dialog);
void vRepmSyncSlots(int32_t dialog, bool fromDefine);
void RepmSlotsComplete(int32_t dialog);
void RepmFillSlots(int32_t dialog);
int16_t RepmFreeSlots(int32_t dialog);
void RepmSelectSlotVariables(int32_t dialog);
void RepmMoveButtons(int32_t dialog, int32_t list, int32_t up, int32_t down);
void RepmMoveSlots(int32_t dialog, int32_t button, int32_t list);
void vRepmTemplateFlags(int32_t dialog);

// --- sub-dialogs (contrasts.cpp, options.cpp, cells.cpp) ---
void RepmRangeEvent(int32_t control, int32_t event, int32_t dialog);
void RepmContrastEvent(int32_t control, int32_t event, int32_t dialog);
int32_t RepmBuildContrastFactors(int32_t dialog);
void vRepmOptionsEvent(int32_t control, int32_t event, int32_t dialog);
void RepmCellListEvent(int32_t control, int32_t event, int32_t dialog);
int32_t RepmStripCells(int32_t dialog);
void vRepmRestoreCells(int32_t dialog);
// Gives every item of the cell-structured list the index part of its own cell (item i, cell
// i mod N of the current cell list), a free item staying free, and completes the last block.
void vRepmReshapeCells(int32_t dialog);
bool RepmNoFreeCell(int32_t dialog, int32_t list);
int32_t RepmFilledInWindow(int32_t dialog, int32_t list);
int32_t RepmFilledInList(int32_t dialog, int32_t list);

// --- model sub-dialog and targets (model.cpp, targets.cpp) ---
void RepmModelEvent(int32_t control, int32_t event, int32_t dialog);
void vRepmModelFactorList(int32_t sourceDialog, int32_t dialog, int32_t sourceList, int32_t targetList);
void RepmDropSelectedFactorTerms(int32_t factorList, int32_t modelFactors, int32_t modelTerms, int32_t dialog);
void RepmDropFactorTargets(int32_t termList, const host::dlg::StringList& factors, int32_t dialog);
void RepmDropModelFactors(int32_t dialog, int32_t modelFactors, const host::dlg::StringList& factors);
void RepmUpdateFactorLevels(int32_t sourceDialog, int32_t dialog, int32_t sourceList, int32_t modelFactors,
                            int32_t modelTerms);
// Continue 22 of the model sub-dialog follows whether list 434 or 439 holds a term.
void vRepmModelContinueFollows(int32_t dialog);

// The name lists of the options sub-dialog, the factor-range test and the list-button index
// are the analysis-of-variance dialogs' routines (anova.h): the two dialogs share those
// controls' ids and their rules.

// Whether the control holds a text (an edit that is not empty).
inline bool hasText(int32_t dialog, int32_t id) {
  const host::dlg::ControlRecord* c = host::dlg::findControl(dialog, id);
  return c && !c->current().text.empty();
}

}  // namespace velkdlg::repeated
