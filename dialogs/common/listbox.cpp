// List-box and range-dialog routines several dialogs share.
#include "dialogs/common/listbox.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "dialogs/common/records.h"

namespace velkdlg {
using namespace host::dlg;

// Keeps list boxes and dependent controls in line with the dialog's records, and runs the range
// sub-dialog. The accept flag links the two range routines: DefineRangeRun disables it before
// opening the sub-dialog, RangeContinueCheck enables it for a valid range, and DefineRangeRun
// applies the range only if it finds the flag enabled afterwards.
void vListBoxSetExtent(int32_t list, int32_t dialog) {
  ControlRecord* c = findControl(dialog, list);
  if (!c || DlgControlWindow(dialog, list) == 0) return;
  ++c->box.suspend;
  size_t longest = 7;  // only an item of 8 or more characters is measured
  for (const std::string& t : c->box.texts) longest = std::max(longest, t.size());
  // A longest text of 12 characters gives an extent of 96.
  if (longest >= 8) c->box.extent = static_cast<int32_t>(longest) * kCharacterWidth;
  --c->box.suspend;
}

void EnableWhenAllFilled(int32_t dialog, int32_t target, std::initializer_list<int32_t> controls) {
  bool all = true;
  for (int32_t id : controls) {
    if (id == 0) continue;
    // An unknown control ends the routine before the target is touched.
    if (ControlIndex(dialog, id) < 0) return;
    all = all && !findControl(dialog, id)->current().text.empty();
  }
  if (ControlIndex(dialog, target) < 0) return;
  // The state is compared first, so the enable and disable calls are made only on a real change.
  bool enabled = findControl(dialog, target)->current().enabled;
  if (all && !enabled) DlgEnableControl(dialog, target);
  if (!all && enabled) DlgDisableControl(dialog, target);
}

void vListMoveToTop(int32_t dialog, int32_t list, int32_t stringNumber) {
  if (ControlIndex(dialog, list) < 0) return;
  ControlRecord& c = *findControl(dialog, list);
  std::string name = resourceString(stringNumber);
  StringList* items = c.current().items;
  int32_t from = items ? DlgListFind(*items, name) : -1;
  if (from < 0) return;
  // The box and the list take the item at the same place, so that positions agree.
  int32_t to = name == "PRED_" && items->count() > 1 && from != 0 ? 1 : 0;
  if (name == "PRED_" && from == 0) to = 0;
  // Copied before the erase destroys the element. The target is never behind the old place, so the
  // erase doesn't shift it.
  Element moved = items->elements[static_cast<size_t>(from)];
  items->elements.erase(items->elements.begin() + from);
  items->elements.insert(items->elements.begin() + to, moved);
  if (c.onScreen) {
    // Read before the row is deleted; the selection then moves with the item.
    bool selected = c.box.selected[static_cast<size_t>(from)];
    WinListDelete(c.box, from);
    WinListAdd(c.box, to, moved.text);
    c.box.selected[static_cast<size_t>(to)] = selected;
  }
  DictMirror& m = DlgDictionary();
  // Moving an item from position 3 to 0 also shifts the former 0 to 2 by one, so the dictionary
  // positions are renewed for the whole list.
  for (int32_t i = 0; i < items->count(); ++i) {
    const VarList* data = items->elements[static_cast<size_t>(i)].data;
    if (data && data->key >= 0 && data->key < m.count()) m.entries[static_cast<size_t>(data->key)].listPos = i;
  }
}

namespace {

// A whole number, optionally signed, blanks around it allowed; at most nine digits.
bool wholeNumber(const std::string& text, int64_t& value) {
  size_t at = text.find_first_not_of(' '), end = text.find_last_not_of(' ');
  if (at == std::string::npos) return false;
  bool negative = text[at] == '-';
  if (text[at] == '-' || text[at] == '+') ++at;
  // After the sign, at must still lie within the text, which rejects a lone "+". Nine digits give
  // a difference of 8 and pass, ten give 9 and fail.
  if (at > end || end - at >= 9) return false;
  value = 0;
  for (; at <= end; ++at) {
    if (!std::isdigit(static_cast<unsigned char>(text[at]))) return false;
    value = value * 10 + (text[at] - '0');
  }
  if (negative) value = -value;
  return true;
}

}  // namespace

bool RangeContinueCheck(int32_t dialog, int32_t firstRange, int32_t acceptFlag) {
  if (ControlIndex(dialog, firstRange) < 0 || ControlIndex(dialog, firstRange + 1) < 0 ||
      ControlIndex(dialog, acceptFlag) < 0)
    return false;
  int64_t lo = 0, hi = 0;
  if (!wholeNumber(findControl(dialog, firstRange)->current().text, lo) ||
      !wholeNumber(findControl(dialog, firstRange + 1)->current().text, hi)) {
    MgrErrorBox(5109);
    return false;
  }
  // Equal bounds pass, so 5 to 5 is a valid range; -2 to -5 is not.
  if (hi < lo) {
    MgrErrorBox(5110);
    return false;
  }
  DlgEnableControl(dialog, acceptFlag);
  return true;
}

int32_t DefineRangeRun(int32_t factorList, int32_t firstRange, int32_t acceptFlag, int32_t subDialog, int32_t dialog) {
  if (ControlIndex(dialog, acceptFlag) < 0) return 0;
  DlgBeforeSubDialog(dialog, factorList, firstRange);
  // Must precede the opening: a flag left enabled from an earlier run would make a cancelled
  // sub-dialog look accepted.
  DlgDisableControl(dialog, acceptFlag);
  DlgOpenSubDialog(dialog, subDialog);
  if (!findControl(dialog, acceptFlag)->current().enabled) return 0;
  return DlgAfterSubDialog(dialog, factorList, firstRange);
}

}  // namespace velkdlg
