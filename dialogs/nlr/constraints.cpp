// Constraints of the nonlinear regression dialog: the "left op value" items with their
// records, and the scan that lets only parameters, functions and TO stand in a constraint.
#include <cctype>
#include <cstring>

#include "dialogs/nlr/nlr.h"
#include "dialogs/nlr/nlr_support.h"

namespace velkdlg {
using namespace host::dlg;
using namespace nlr;

namespace {

// An empty text still takes one byte, so a null result means only that the allocation failed. The
// caller owns the copy, and freeExpr releases it.
char* copyText(std::string_view text, const char* tag) {
  auto* copy = static_cast<char*>(DlgAlloc(text.size() + 1, tag));
  if (copy) std::memcpy(copy, text.data(), text.size());
  return copy;
}

// Allocation tags for one constraint, with one set for Add and one for Change; CopyConstraintExpr
// passes its own.
struct Tags {
  const char *data, *node, *payload, *left, *value;
};
constexpr Tags kAdded{"NLRData1", "NLRNode1", "NLREXPR1", "NLRdef1", "NLRnum1"};
constexpr Tags kChanged{"NLRData2", "NLRNode2", "NLREXPR2", "NLRdef2", "NLRnum2"};

// Also takes a record that is only half built: both builders call it when one of the two texts
// could not be allocated, so `left` or `value` can be null here.
void freeExpr(ConstraintExpr* e) {
  if (!e) return;
  DlgFree(e->left);
  DlgFree(e->value);
  dlgDelete(e);
}

// Item data carrying the constraint now in the edits; null after its message.
VarList* constraintData(int32_t dialog, int32_t left, int32_t op, int32_t value, const Tags& tags) {
  VarList* data = dlgNew<VarList>(tags.data);
  if (!data) {
    MgrInternalErrorBox(3337);
    return nullptr;
  }
  // Filled in before the payload and the node are made, so both failure paths below hand
  // DlgFreeVarElement an element with its functions set.
  data->freeFn = DlgFreeVarElement;
  data->copyFn = DlgCopyVarElement;
  data->key = -1;
  ConstraintExpr* e = dlgNew<ConstraintExpr>(tags.payload);
  if (e) {
    e->left = copyText(Current(dialog, left).text, tags.left);
    // The operator is kept as the item number of its list button, narrowed to 16 bits;
    // vConstraintShow puts the same number back into that control.
    e->op = static_cast<int16_t>(DlgCurrentItem(dialog, op));
    e->value = copyText(Current(dialog, value).text, tags.value);
  }
  // The payload is not attached to `data` yet, so the two have to be freed separately, here and
  // when the node fails.
  if (!e || !e->left || !e->value) {
    MgrOutOfMemoryBox();
    freeExpr(e);
    DlgFreeVarElement(data);
    return nullptr;
  }
  // The node carries the free and copy functions for its payload, and its kind is what
  // ConstraintOf searches for.
  VlNode* node = NewVlNode(vFreeConstraintExpr, CopyConstraintExpr, kNodeConstraint);  // shows its own box
  if (!node) {
    freeExpr(e);
    DlgFreeVarElement(data);
    return nullptr;
  }
  // Ownership passes on here: the payload to the node and the node to `data`. The caller then has
  // a single pointer to place in a list or free.
  node->payload = e;
  DlgAddExtension(data, node);
  return data;
}

// The element at `position` gets new data: a new element with its text goes after it and the
// old one is removed with its data.
void replaceData(int32_t dialog, int32_t list, int32_t position, VarList* data) {
  // Taken as a copy, because the next call inserts into the list that holds this text.
  std::string text = Current(dialog, list).items->elements[static_cast<size_t>(position)].text;
  // Adding first means that a failure leaves the old item untouched and only the new data to free.
  // With position 2, the new element goes to 3, the old one is still at 2 for the removal, and the
  // new one then moves down to 2.
  if (!addListItem(dialog, list, text, data, position + 1)) {
    DlgFreeVarElement(data);
    return;
  }
  removeListItem(dialog, list, position);
}

bool sameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (MgrToUpper(a[i]) != MgrToUpper(b[i])) return false;
  return true;
}

}  // namespace

// Makes a deep copy, so the original and the copy can be freed independently. Null texts are
// copied as empty ones; a null text in the copy therefore means a failed allocation, and the
// half-built copy is given up.
void* CopyConstraintExpr(const void* payload) {
  const auto* from = static_cast<const ConstraintExpr*>(payload);
  if (!from) return nullptr;
  ConstraintExpr* copy = dlgNew<ConstraintExpr>("NLREXPR3");
  if (!copy) return nullptr;
  copy->left = copyText(from->left ? from->left : "", "NLRDef3");
  copy->op = from->op;
  copy->value = copyText(from->value ? from->value : "", "NLRNum3");
  if (!copy->left || !copy->value) {
    freeExpr(copy);
    return nullptr;
  }
  return copy;
}

void vFreeConstraintExpr(void* payload) { freeExpr(static_cast<ConstraintExpr*>(payload)); }

// The result still belongs to the item's data: use it before the item is removed or its data
// replaced, and do not free it.
const ConstraintExpr* ConstraintOf(const VarList* data) {
  const VlNode* node = DlgFindExtension(data, kNodeConstraint);
  return node ? static_cast<const ConstraintExpr*>(node->payload) : nullptr;
}

// The parts are joined by single blanks, as in "a <= 5". vConstraintChange looks the list item up
// by this very text, so a different spacing here would stop it from finding the item.
std::string ConstraintText(int32_t dialog, int32_t left, int32_t op, int32_t value) {
  std::string opText;
  if (!DlgGetItemText(dialog, op, opText)) return {};
  return Current(dialog, left).text + " " + opText + " " + Current(dialog, value).text;
}

void vConstraintEditsChanged(int32_t dialog, int32_t left, int32_t op, int32_t value, int32_t text, int32_t add,
                             int32_t change, int32_t remove, int32_t list) {
  if (!Have(dialog, {left, op, value, text, add, change, remove, list})) return;
  // Cleared before the tests, so that incomplete edits never leave an earlier constraint standing
  // in the text control.
  Current(dialog, text).text.clear();
  if (Current(dialog, text).enabled && !Current(dialog, left).text.empty() && !Current(dialog, value).text.empty()) {
    std::string composed = ConstraintText(dialog, left, op, value);
    if (!composed.empty()) {
      Current(dialog, text).text = composed;
      DlgSendEvent(text, dialog, kEventTextChanged);  // the host offers Add and Change
      return;
    }
  }
  // Reached when an edit is empty, the text control is disabled or no text could be composed.
  // Nothing can be added or changed then, but a selected item can still be removed.
  if (Current(dialog, add).enabled) DlgDisableControl(dialog, add);
  if (Current(dialog, change).enabled) DlgDisableControl(dialog, change);
  if (!Current(dialog, remove).enabled && FirstSelected(dialog, list)) DlgEnableControl(dialog, remove);
}

void vConstraintShow(int32_t dialog, int32_t list, int32_t left, int32_t op, int32_t value) {
  if (!Have(dialog, {list, left, op, value})) return;
  std::optional<int32_t> at = FirstSelected(dialog, list);
  StringList* items = Current(dialog, list).items;
  Element* e = at && items ? DlgListElementAt(*items, *at) : nullptr;
  const ConstraintExpr* c = e ? ConstraintOf(e->data) : nullptr;
  // Without a selection, or with an item that has no constraint data, the edits keep what they
  // show.
  if (!c) return;
  DlgSetControlText(dialog, left, c->left);
  DlgSetControlText(dialog, value, c->value);
  // The operator button shows the stored operator: on screen its live record, else a preset.
  if (Control(dialog, op).onScreen)
    Current(dialog, op).state = c->op;
  else
    DlgPresetControl(dialog, op, c->op);
}

// Attaches data to the last item of the list and adds no constraint text of its own, so the new
// item must already stand at the end when this runs.
void vConstraintAdd(int32_t dialog, int32_t list, int32_t left, int32_t op, int32_t value) {
  if (!Have(dialog, {list, left, op, value})) return;
  StringList* items = Current(dialog, list).items;
  if (!items || items->count() == 0) return;
  VarList* data = constraintData(dialog, left, op, value, kAdded);
  if (data) replaceData(dialog, list, items->count() - 1, data);
}

// The item is found by the text composed from the edits, not by the selection, so it must already
// show its new text. If it is not found, nothing changes.
void vConstraintChange(int32_t dialog, int32_t list, int32_t left, int32_t op, int32_t value) {
  if (!Have(dialog, {list, left, op, value})) return;
  std::string text = ConstraintText(dialog, left, op, value);
  StringList* items = Current(dialog, list).items;
  int32_t at = items && !text.empty() ? DlgListFind(*items, text) : -1;
  if (at < 0) return;
  VarList* data = constraintData(dialog, left, op, value, kChanged);
  if (data) replaceData(dialog, list, at, data);
}

// Blanks replace the characters instead of erasing them, so the length and all later positions
// stay the same; ExpressionCheck needs that for its selection. For example, a+'TO b'+c keeps its
// length, with six blanks between the plus signs.
void vBlankQuotedText(std::string& text) {
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\'' && text[i] != '"') continue;
    // The search is for the same kind of quote, so a quote of the other kind inside the pair is
    // blanked with the rest.
    size_t close = text.find(text[i], i + 1);
    if (close == std::string::npos) return;  // an unmatched quote is left as it is
    for (size_t k = i; k <= close; ++k) text[k] = ' ';
    i = close;
  }
}

void ExpressionCheck(int32_t dialog, int32_t parameterList, int32_t button, int32_t expression, int32_t nameControl) {
  if (!Have(dialog, {parameterList, button, expression, nameControl})) return;
  std::string text = Current(dialog, expression).text;
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
  // Only the local copy is blanked; the edit keeps its quoted text.
  vBlankQuotedText(text);
  std::string nameChars = NlrHostString(4650), startChars = NlrHostString(4651);
  auto isName = [&](char c) { return nameChars.find(c) != std::string::npos; };
  const StringList* parameters = Current(dialog, parameterList).items;
  bool usesParameter = false;
  for (size_t i = 0; i < text.size();) {
    if (!isName(text[i])) {
      ++i;
      continue;
    }
    size_t start = i;
    while (i < text.size() && isName(text[i])) ++i;
    std::string token = text.substr(start, i - start);
    // The token was read to its end above, so `i` already stands behind it and the scan goes on
    // from there.
    if (startChars.find(token[0]) == std::string::npos) continue;  // a number
    bool parameter = false;
    if (parameters)
      for (const Element& e : parameters->elements)
        parameter = parameter || sameIgnoringCase(token, e.text.substr(0, e.text.find('(')));
    if (parameter) {
      usesParameter = true;
      continue;
    }
    // Blanks may stand between a function name and its parenthesis, so "LN (x)" counts as a call
    // just as "LN(x)" does.
    size_t next = text.find_first_not_of(' ', i);
    bool call = next != std::string::npos && text[next] == '(';
    if (call || sameIgnoringCase(token, "TO")) continue;
    // Trimming the end and blanking quotes moved nothing, so these offsets also fit the text in
    // the edit. In "B1+foo" with only B1 a parameter, 3 to 6 is selected.
    WinSelectItemText(dialog, expression, static_cast<int32_t>(start), static_cast<int32_t>(i));
    MgrErrorBox(4642, token);
    return StayOpen(dialog);
  }
  // Every name was acceptable, but an expression made of numbers and functions alone restricts no
  // parameter and is refused.
  if (!usesParameter) {
    MgrErrorBox(4640);
    return StayOpen(dialog);
  }
  Current(dialog, nameControl).text = NlrHostString(4631) + "1_";
  ModelProgramSubmit(dialog, parameterList, button, expression, nameControl, kNoCheckControl);
}

}  // namespace velkdlg
