// The categorical-covariates sub-dialog: use counts, contrasts and the contrast fragments.
#include "dialogs/categorical/catcov.h"

#include <cctype>

#include "dialogs/common/listbox.h"
#include "dialogs/common/records.h"

namespace velkdlg {
using namespace host::dlg;

// Keeps the lists of categorical covariates in step with the model. Each item's data is a VarList
// with an extension node that holds a heap-allocated use count: vCoxCatCovAdd creates an item with
// count 1 or raises the count it finds, and CatCovCountDown lowers it and removes the item at
// zero. A contrast is stored only in the item's text, in parentheses after the name, so
// vCoxChangeContrast rewrites that text and vBuildContrastFragments later parses it. Whatever
// changes the text must therefore keep the form name(contrast) or name(contrast(reference)).
void vFreeCount1(void* payload) { DlgFree(payload); }

// Gives a copied item a count of its own, so counting one item up or down leaves the other alone.
void* CopyCount1(const void* payload) {
  auto* copy = static_cast<int16_t*>(DlgAlloc(sizeof(int16_t), "Count1"));
  if (copy && payload) *copy = *static_cast<const int16_t*>(payload);
  return copy;
}

VarList* NewCountedItem(int32_t variable, const char* nodeTag) {
  VarList* data = dlgNew<VarList>("CATCOV");
  VlNode* node = data ? dlgNew<VlNode>(nodeTag) : nullptr;
  auto* count = node ? static_cast<int16_t*>(DlgAlloc(sizeof(int16_t), "Count1")) : nullptr;
  // Each allocation is tried only after the one before it succeeded, so a null count covers a
  // failure of any of the three.
  if (!count) {
    dlgDelete(node);
    dlgDelete(data);
    MgrInternalErrorBox(3337);
    return nullptr;
  }
  *count = 1;
  data->freeFn = DlgFreeVarElement;
  data->copyFn = DlgCopyVarElement;
  data->key = variable;
  // The count came from DlgAlloc, so the node carries the matching DlgFree wrapper rather than a
  // dlgDelete.
  node->payloadFree = vFreeCount1;
  node->payloadCopy = CopyCount1;
  node->payload = count;
  node->kind = kNodeCount;
  DlgAddExtension(data, node);
  return data;
}

// The result points into the node, so a caller changes the stored count in place.
int16_t* UseCountOf(VarList* data) {
  VlNode* node = data ? DlgFindExtension(data, kNodeCount) : nullptr;
  return node ? static_cast<int16_t*>(node->payload) : nullptr;
}

void vFreeArrofindNodes(void* first) {
  for (auto* n = static_cast<ArroFind*>(first); n;) {
    // Read before the delete, because the link goes away with the node.
    ArroFind* next = n->next;
    dlgDelete(n);
    n = next;
  }
}

// Copies all or nothing: if a node can't be allocated, the part already built is freed. Null
// therefore comes back both for an empty chain and for a failed copy.
void* CopyArrofindNodes(const void* first) {
  ArroFind* head = nullptr;
  // Points at the link to fill next, first head and then the next field of the newest node, which
  // keeps the order without a special case for the first node.
  ArroFind** tail = &head;
  for (auto* n = static_cast<const ArroFind*>(first); n; n = n->next) {
    *tail = dlgNew<ArroFind>("COX33", n->variable);
    if (!*tail) {
      vFreeArrofindNodes(head);
      return nullptr;
    }
    tail = &(*tail)->next;
  }
  return head;
}

// Here useCount acts as a tag: only the value kCompoundTerm marks an interaction, and the chain is
// looked up only then.
const ArroFind* ChainOf(const VarList* data) {
  if (!data || data->useCount != kCompoundTerm) return nullptr;
  VlNode* node = DlgFindExtension(data, kNodeChain);
  return node ? static_cast<const ArroFind*>(node->payload) : nullptr;
}

// Cuts at the first white space, not just at the end, so "AGE  (x)" gives "AGE". The cast is
// needed because isspace is undefined for negative char values.
std::string TrimAtBlank(const std::string& text) {
  size_t at = 0;
  while (at < text.size() && !std::isspace(static_cast<unsigned char>(text[at]))) ++at;
  return text.substr(0, at);
}

bool IsStringVariable(int32_t variable) {
  const DictMirror& m = DlgDictionary();
  return variable >= 0 && variable < m.count() && m.entries[static_cast<size_t>(variable)].type == kTypeString;
}

std::string VariableName(int32_t variable) {
  const DictMirror& m = DlgDictionary();
  return variable >= 0 && variable < m.count() ? m.entries[static_cast<size_t>(variable)].name : std::string();
}

// Creates the list on first use, so an existing control without items gives an empty list and
// callers can add to it directly.
StringList* ListOf(int32_t dialog, int32_t control) {
  ControlRecord* c = findControl(dialog, control);
  if (!c) return nullptr;
  if (!c->current().items) c->current().items = newStringList();
  return c->current().items;
}

// Interaction items are passed over, so a variable that occurs only inside an interaction is not
// found.
int32_t FindByVariable(const StringList& list, int32_t variable) {
  for (int32_t i = 0; i < list.count(); ++i) {
    const VarList* data = list.elements[static_cast<size_t>(i)].data;
    if (data && data->useCount != kCompoundTerm && data->key == variable) return i;
  }
  return -1;
}

// The text is held twice, in the item list and in the box. Both are written, the box only while on
// screen and only if it has that row.
void ReplaceItemText(int32_t dialog, int32_t control, int32_t position, const std::string& text) {
  ControlRecord* c = findControl(dialog, control);
  StringList* l = ListOf(dialog, control);
  if (!c || !l || position < 0 || position >= l->count()) return;
  l->elements[static_cast<size_t>(position)].text = text;
  if (c->onScreen && position < WinListCountAll(c->box)) c->box.texts[static_cast<size_t>(position)] = text;
}

// With "AGE", six blanks and a mark at index 9, end moves from 9 back to 3, the six blanks are
// erased and the mark follows the name directly. At least one character is always kept in front of
// the mark.
std::string CutMarkPadding(std::string text) {
  if (text.size() > 9 && (text[9] == DlgItemMarkA() || text[9] == DlgItemMarkC() || text[9] == DlgStringMark())) {
    size_t end = 9;
    while (end > 1 && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
    text.erase(end, 9 - end);
  }
  return text;
}

std::string CategoricalMark() { return "(" + resourceString(4522) + ")"; }

std::string VariableText(int32_t dialog, int32_t variable, int32_t right) {
  StringList* r = ListOf(dialog, right);
  // The left list is not consulted: a numeric variable standing there keeps its plain name.
  bool categorical = IsStringVariable(variable) || (r && FindByVariable(*r, variable) >= 0);
  return TrimAtBlank(VariableName(variable)) + (categorical ? CategoricalMark() : "");
}

std::string CovariateText(int32_t dialog, const VarList* data, int32_t right) {
  if (!data) return {};
  const ArroFind* chain = ChainOf(data);
  if (!chain) return VariableText(dialog, data->key, right);
  std::string text;
  // The star goes in only once some text exists, so AGE and SEX, with only SEX categorical, give
  // "AGE*SEX" followed by the mark.
  for (const ArroFind* n = chain; n; n = n->next) text += (text.empty() ? "" : "*") + VariableText(dialog, n->variable, right);
  return text;
}

void vCoxCatCovAdd(int32_t dialog, int32_t source, int32_t left, int32_t right, int32_t position) {
  StringList* src = ListOf(dialog, source);
  StringList* l = ListOf(dialog, left);
  StringList* r = ListOf(dialog, right);
  if (!src || !l || !r) return;
  Element* item = DlgListElementAt(*src, position);
  if (!item || !item->data) return;
  int32_t v = item->data->key;
  auto countUp = [](StringList& list, int32_t at) {
    if (int16_t* n = UseCountOf(list.elements[static_cast<size_t>(at)].data)) ++*n;
  };
  int32_t target = right;
  std::string text = item->text;
  if (IsStringVariable(v)) {
    // A string variable is only ever added to the right list by this routine, so that is the only
    // list searched for it.
    if (int32_t at = FindByVariable(*r, v); at >= 0) return countUp(*r, at);
    text += "(" + resourceString(4523) + ")" + DlgStringMark();
  } else {
    // A numeric variable may stand in either list, so both are searched before a new item is made;
    // otherwise it could be listed twice with separate counts.
    if (int32_t at = FindByVariable(*l, v); at >= 0) return countUp(*l, at);
    if (int32_t at = FindByVariable(*r, v); at >= 0) return countUp(*r, at);
    target = left;
  }
  VarList* data = NewCountedItem(v, "COX5");
  // When the list does not take the item, the data still belongs to this routine and must be
  // released here.
  if (data && !addListItem(dialog, target, text, data)) releaseData(data);
}

// Returns 1 only when a use was taken off. A count of 2 drops to 1 and the item stays; a count of
// 1 drops to 0 and the item goes, along with the contrast in its text.
int16_t CatCovCountDown(int32_t dialog, int32_t control, int32_t variable) {
  StringList* list = ListOf(dialog, control);
  int32_t at = list ? FindByVariable(*list, variable) : -1;
  if (at < 0) return 0;
  int16_t* count = UseCountOf(list->elements[static_cast<size_t>(at)].data);
  // A zero count would go negative below, so it is reported as an internal error and the item is
  // left alone.
  if (!count || *count == 0) {
    MgrInternalErrorBox(3346);
    return 0;
  }
  if (--*count == 0) removeListItem(dialog, control, at);
  return 1;
}

int16_t CountSelectedOfType(int32_t dialog, int32_t control, const StringList& list, int32_t mask) {
  ControlRecord* c = findControl(dialog, control);
  if (!c) return 0;
  int16_t n = 0;
  for (int32_t at : WinListGetSel(c->box)) {
    // One selected item without data voids the whole count, not just its own share.
    if (at >= list.count() || !list.elements[static_cast<size_t>(at)].data) return 0;  // the toolkit beeps
    int32_t v = list.elements[static_cast<size_t>(at)].data->key;
    int32_t type = IsStringVariable(v) ? kTypeString : kTypeNumeric;
    // Every bit of the item's type must be in the mask, so a mask may combine types.
    if (type == (mask & type)) ++n;
  }
  return n;
}

// Takes recordIndex as a position in the dialog's control table, while the other control arguments
// are ids. Nothing is relabelled unless the record at that position is enabled.
void vCoxRelabelCovariates(int32_t dialog, int32_t covariates, int32_t right, int32_t recordIndex, int32_t blockControl) {
  DialogRecord* d = DlgDialogTable(dialog);
  if (!d || recordIndex < 0 || recordIndex >= static_cast<int32_t>(d->controls.size())) return;
  if (!d->controls[static_cast<size_t>(recordIndex)].current().enabled) return;
  int32_t current = ControlIndex(dialog, covariates);
  if (current < 0 || ControlIndex(dialog, blockControl) < 0) return;
  DlgClearSelection(dialog, covariates);
  // Several records can share the covariates id, so the texts of all of them are rewritten, though
  // only the one ControlIndex finds is redrawn below.
  for (ControlRecord& c : d->controls) {
    if (c.id != covariates || !c.current().items) continue;
    for (Element& e : c.current().items->elements) e.text = CovariateText(dialog, e.data, right);
  }
  ControlRecord& shown = controlAt(dialog, current);
  if (shown.onScreen && shown.current().items) {
    WinListClear(shown.box);
    for (const std::string& t : DlgListText(*shown.current().items)) WinListAdd(shown.box, -1, t);
  }
  // Comes last because it measures the texts now in the box. Note that the list id precedes the
  // dialog here.
  vListBoxSetExtent(covariates, dialog);
}

// Only ever disables: as soon as one record of the covariates control holds an item, the follow
// controls stay as they are. An id of 0 is skipped.
void vCoxBlocksEmptyCheck(int32_t dialog, int32_t covariates, int32_t blockControl, int32_t followA, int32_t followB) {
  DialogRecord* d = DlgDialogTable(dialog);
  if (!d || ControlIndex(dialog, covariates) < 0 || ControlIndex(dialog, blockControl) < 0) return;
  for (const ControlRecord& c : d->controls)
    if (c.id == covariates && c.current().items && c.current().items->count() > 0) return;
  for (int32_t id : {followA, followB})
    if (ControlRecord* c = id ? findControl(dialog, id) : nullptr) c->current().enabled = false;
}

void vCoxFilterLeft(int32_t dialog, int32_t left, int32_t right, int32_t arrow) {
  ControlRecord* l = findControl(dialog, left);
  ControlRecord* r = findControl(dialog, right);
  ControlRecord* a = findControl(dialog, arrow);
  if (!l || !r || !a) {
    MgrErrorBox(1068, !l ? left : !r ? right : arrow);
    return;
  }
  StringList* items = ListOf(dialog, right);
  int32_t selected = WinListCountSel(r->box);
  // Only numeric variables may go back: a string variable is categorical whatever the user says.
  int32_t movable = CountSelectedOfType(dialog, right, *items, kTypeNumeric);
  if (dialog == 22) {
    std::string timeCovariate = resourceString(4533);
    for (int32_t at : WinListGetSel(r->box)) {
      const Element& e = items->elements[static_cast<size_t>(at)];
      // Without a parenthesis find gives npos and the whole text is compared. Two numeric items
      // and one such string item make movable 3, which equals a selection of 3.
      if (e.data && IsStringVariable(e.data->key) && e.text.substr(0, e.text.find('(')) == timeCovariate) ++movable;
    }
  }
  ValueRecord& v = a->current();
  v.state = kArrowBack;
  // The test for a selection is needed because with nothing selected 0 would equal 0 and enable
  // the arrow.
  v.enabled = l->current().enabled && selected > 0 && movable == selected;
}

// Any contrast other than these three leaves the controls as they stand; nothing is disabled here.
void vCoxReferenceEnable(int32_t dialog, int32_t contrastButton, int32_t group, int32_t option, int32_t firstOption) {
  std::string contrast;
  if (ControlIndex(dialog, contrastButton) < 0 || !DlgGetItemText(dialog, contrastButton, contrast)) return;
  for (int32_t withReference : {4509, 4510, 4515})
    if (contrast == resourceString(withReference)) {
      for (int32_t id : {group, option, firstOption}) DlgEnableControl(dialog, id);
      return;
    }
}

void vCoxChangeContrast(int32_t dialog, int32_t right, int32_t contrastButton, int32_t, int32_t firstOption) {
  ControlRecord* r = findControl(dialog, right);
  if (!r) return MgrErrorBox(1068, right);
  std::string contrast;
  if (ControlIndex(dialog, contrastButton) < 0 || !DlgGetItemText(dialog, contrastButton, contrast)) return;
  ControlRecord* first = findControl(dialog, firstOption);
  bool reference = first && first->current().enabled && first->current().state != 0;
  StringList* items = ListOf(dialog, right);
  bool warned = false;
  for (int32_t at : WinListGetSel(r->box)) {
    const Element& e = items->elements[static_cast<size_t>(at)];
    bool isString = e.data && IsStringVariable(e.data->key);
    if (isString && contrast == resourceString(4514)) {
      if (!warned) MgrErrorBox(4550);
      warned = true;
      // Only this string variable is skipped; the rest of the selection still gets the contrast,
      // and the box appears once per call.
      continue;
    }
    std::string name = CutMarkPadding(e.text);
    // Dropping everything from the first parenthesis removes the old contrast, so repeated changes
    // replace it instead of piling up.
    name = name.substr(0, name.find('('));
    std::string text = name + "(" + contrast + (reference ? "(" + resourceString(4524) + ")" : "") + ")";
    // The string mark was cut off with the old contrast and has to be put back.
    if (isString) text += DlgStringMark();
    ReplaceItemText(dialog, right, at, text);
  }
}

void vMarkSelectedItems(int32_t dialog, int32_t list, int32_t resource, bool stringMark) {
  ControlRecord* c = findControl(dialog, list);
  if (!c) return MgrErrorBox(1068, list);
  StringList* items = ListOf(dialog, list);
  // The name, with the value items' categorical mark when it follows the name.
  const std::string keep = resourceString(4549);
  for (int32_t at : WinListGetSel(c->box)) {
    const Element& e = items->elements[static_cast<size_t>(at)];
    std::string base = TrimAtBlank(c->box.texts[static_cast<size_t>(at)]);
    size_t open = base.find('(');
    // With a kept mark "(K)", "AGE(K)(X)" moves open from 3 to 6, so "AGE(K)" survives and only
    // "(X)" is replaced.
    if (open != std::string::npos && !keep.empty() && base.compare(open, keep.size(), keep) == 0) open = base.find('(', open + keep.size());
    base = base.substr(0, open);
    const std::string marked = "(" + resourceString(resource) + ")";
    // Avoids doubling the mark when the kept one is the same as the one to add.
    std::string text = base.ends_with(marked) ? base : base + marked;
    if (stringMark && e.data && IsStringVariable(e.data->key)) text += DlgStringMark();
    ReplaceItemText(dialog, list, at, text);
  }
}

void vBuildContrastFragments(int32_t dialog, int32_t right, int32_t hidden, const std::string& prefix) {
  ControlRecord* h = findControl(dialog, hidden);
  if (!h) return MgrErrorBox(1068, hidden);
  StringList* items = ListOf(dialog, right);
  if (!items) return MgrErrorBox(1068, right);
  // Cleared first, so fragments of an earlier call don't remain beside the new ones.
  DlgClearList(dialog, hidden);
  for (const Element& e : items->elements) {
    const std::string& t = e.text;
    size_t open = t.find('(');
    std::string fragment;
    if (open != std::string::npos) {
      std::string rest = t.substr(open + 1);
      // Drops the string mark, which must not reach the fragment.
      rest = rest.substr(0, rest.find(DlgStringMark()));
      size_t second = rest.find('(');
      // With prefix P, "SEX(Dev(First))" leaves "Dev(First))" and becomes "P(SEX)=Dev(1)".
      // "SEX(Dev)" has no second parenthesis, loses just the closing one and becomes "P(SEX)=Dev".
      if (second != std::string::npos)
        rest = rest.substr(0, second + 1) + "1)";
      else if (!rest.empty())
        rest.pop_back();
      fragment = prefix + "(" + t.substr(0, open) + ")=" + rest;
    } else {
      fragment = prefix + "(" + TrimAtBlank(t) + ")=" + resourceString(4523);
    }
    addListItem(dialog, hidden, fragment, nullptr);
  }
}

}  // namespace velkdlg
