// String lists, item data and list boxes of the dialog toolkit.
#include <algorithm>

#include "host/dlg/lists.h"
#include "host/dlg/memory.h"

namespace host::dlg {

// The two functions set here are what releaseData and copyData call later; without them the data
// would be neither freed nor copied.
VarList* newVariableData(int32_t key) {
  VarList* v = dlgNew<VarList>("VARLIST");
  if (!v) return nullptr;
  v->freeFn = DlgFreeVarElement;
  v->copyFn = DlgCopyVarElement;
  v->key = key;
  return v;
}

// The next pointer is read before the node is deleted. A payload without a payloadFree function is
// left alone.
void DlgFreeVarElement(VarList* data) {
  if (!data) return;
  for (VlNode* n = data->first; n;) {
    VlNode* next = n->next;
    if (n->payloadFree) n->payloadFree(n->payload);
    dlgDelete(n);
    n = next;
  }
  dlgDelete(data);
}

// Copies the whole chain or nothing: on a failure the part made so far is freed and null comes
// back.
VarList* DlgCopyVarElement(const VarList* data) {
  if (!data) return nullptr;
  VarList* copy = dlgNew<VarList>("VARLIST");
  if (!copy) return nullptr;
  *copy = *data;
  // The assignment above also copied the pointer to the source's chain. Without this reset new
  // nodes would be appended to the source, and freeing the copy would free the source's nodes.
  copy->first = nullptr;
  for (const VlNode* n = data->first; n; n = n->next) {
    VlNode* node = dlgNew<VlNode>("VLNODE");
    void* payload = node && n->payloadCopy ? n->payloadCopy(n->payload) : nullptr;
    // A null payload is fine, but a payload that has no payloadCopy function, or whose copy fails,
    // refuses the whole copy.
    if (!node || (n->payload && !payload)) {
      dlgDelete(node);
      DlgFreeVarElement(copy);
      return nullptr;
    }
    *node = *n;
    node->next = nullptr;
    node->payload = payload;
    DlgAddExtension(copy, node);
  }
  return copy;
}

// Walks to the last link, which for an empty chain is data->first itself. The node then belongs to
// the chain, and its own next should be null unless more nodes are meant to follow it.
void DlgAddExtension(VarList* data, VlNode* node) {
  if (!data || !node) return;
  VlNode** tail = &data->first;
  while (*tail) tail = &(*tail)->next;
  *tail = node;
}

VlNode* DlgFindExtension(const VarList* data, int16_t kind) {
  for (VlNode* n = data ? data->first : nullptr; n; n = n->next)
    if (n->kind == kind) return n;
  return nullptr;
}

void releaseData(VarList* data) {
  if (data && data->freeFn) data->freeFn(data);
}

// Null means either that there was nothing to copy or that the copy was refused; DlgCopyList tells
// them apart by looking at the source pointer.
VarList* copyData(const VarList* data) {
  return data && data->copyFn ? data->copyFn(data) : nullptr;
}

StringList* newStringList() { return new StringList; }

void SlistAdd(StringList& list, std::string text, VarList* data, int32_t word) {
  list.elements.push_back(Element{std::move(text), data, word});
}

// The list must already be sorted by text. Equal texts go after the existing ones: "b" added to
// "a", "b", "b", "c" lands at position 3.
int32_t SlistAddSorted(StringList& list, std::string text, VarList* data) {
  auto at = std::upper_bound(list.elements.begin(), list.elements.end(), text,
                             [](const std::string& t, const Element& e) { return t < e.text; });
  // The position is taken before the insertion, which invalidates the iterator.
  auto pos = static_cast<int32_t>(at - list.elements.begin());
  list.elements.insert(at, Element{std::move(text), data, 0});
  return pos;
}

// The pointer holds only until the list next gains or loses an element.
Element* DlgListElementAt(StringList& list, int32_t position) {
  if (position < 0 || position >= list.count()) return nullptr;
  return &list.elements[static_cast<size_t>(position)];
}

int32_t DlgListFind(const StringList& list, std::string_view text) {
  for (int32_t i = 0; i < list.count(); ++i)
    if (list.elements[static_cast<size_t>(i)].text == text) return i;
  return -1;
}

bool DlgListLacksName(const StringList& list, std::string_view name) { return DlgListFind(list, name) < 0; }

void DlgListInsertFirst(StringList& list, std::string text, VarList* data) {
  list.elements.insert(list.elements.begin(), Element{std::move(text), data, 0});
}

// The item data is released first, since erasing the element would drop the pointer without
// freeing what it points to.
void DlgListDeleteAt(StringList& list, int32_t position) {
  if (position < 0 || position >= list.count()) return;
  releaseData(list.elements[static_cast<size_t>(position)].data);
  list.elements.erase(list.elements.begin() + position);
}

// The caller owns the result. Item data without a copy function counts as refused, so such a list
// cannot be copied and gives null.
StringList* DlgCopyList(const StringList& list) {
  auto* copy = new StringList;
  for (const Element& e : list.elements) {
    VarList* data = copyData(e.data);
    if (e.data && !data) {  // a refused copy leaves no half-copied list behind
      DlgDisposeList(copy, true);
      return nullptr;
    }
    copy->elements.push_back(Element{e.text, data, e.word});
  }
  return copy;
}

// With withData false the item data stays alive for whoever else holds it.
void DlgDisposeList(StringList* list, bool withData) {
  if (!list) return;
  if (withData)
    for (Element& e : list->elements) releaseData(e.data);
  delete list;
}

std::vector<std::string> DlgListText(const StringList& list) {
  std::vector<std::string> texts;
  for (const Element& e : list.elements) texts.push_back(e.text);
  return texts;
}

// Texts and selection flags are inserted together so that row i has flag i. A position of -1 or
// past the end appends; a full box refuses the row and gives false.
bool WinListAdd(ListBox& box, int32_t position, std::string text) {
  if (WinListCountAll(box) >= box.capacity) return false;
  if (position < 0 || position > WinListCountAll(box)) position = WinListCountAll(box);
  box.texts.insert(box.texts.begin() + position, std::move(text));
  box.selected.insert(box.selected.begin() + position, false);
  return true;
}

void WinListDelete(ListBox& box, int32_t position) {
  if (position < 0 || position >= WinListCountAll(box)) return;
  box.texts.erase(box.texts.begin() + position);
  box.selected.erase(box.selected.begin() + position);
}

int32_t WinListCountAll(const ListBox& box) { return static_cast<int32_t>(box.texts.size()); }

int32_t WinListCountSel(const ListBox& box) {
  return static_cast<int32_t>(std::count(box.selected.begin(), box.selected.end(), true));
}

// The positions come in ascending order, so the first one is the topmost selected row.
std::vector<int32_t> WinListGetSel(const ListBox& box) {
  std::vector<int32_t> sel;
  for (size_t i = 0; i < box.selected.size(); ++i)
    if (box.selected[i]) sel.push_back(static_cast<int32_t>(i));
  return sel;
}

void WinListClear(ListBox& box) {
  box.texts.clear();
  box.selected.clear();
}

}  // namespace host::dlg
