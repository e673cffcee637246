// Term items, order counts, regrouping and the removal of terms with their variables.
#include <algorithm>

#include "dialogs/terms/terms.h"

namespace velkdlg {
using namespace host::dlg;

// Stores terms as list items whose data carries a node of type kNodeTerm, and keeps their grouping
// by order. The items of the order-count list use the same node type with a different payload, so
// the payload's free function is compared before any cast. The count list holds one item per
// order; its counts give the position at which new terms are inserted and must be adjusted
// whenever a term enters or leaves the target. Regrouping rebuilds the target in ascending order,
// using the term marks to carry the selection over.
TermInfo* TermOf(const VarList* data) {
  VlNode* node = DlgFindExtension(data, kNodeTerm);
  return node && node->payloadFree == FreeTermInfo ? static_cast<TermInfo*>(node->payload) : nullptr;
}

std::vector<int32_t> TermKeys(const Element& e) {
  const TermInfo* t = TermOf(e.data);
  // An item without data yields no keys, and KeysSubset is false for an empty first set, so such
  // an item never counts as contained in a term.
  if (!t) return e.data ? std::vector<int32_t>{e.data->key} : std::vector<int32_t>{};
  return std::vector<int32_t>(t->keys, t->keys + t->variables);
}

VarList* NewTermItem(const std::vector<int32_t>& keys, int32_t mark) {
  VarList* data = newVariableData(-1);
  VlNode* node = data ? NewVlNode(FreeTermInfo, CopyTermInfo, kNodeTerm) : nullptr;
  TermInfo* term = node ? NewTermInfo(static_cast<int16_t>(keys.size()), static_cast<int32_t>(keys.size())) : nullptr;
  // A failed step leaves the later pointers null, so one test covers all three. The node is not
  // yet attached to the data here, which is why both are released separately.
  if (!term) {
    if (!data) MgrOutOfMemoryBox();
    dlgDelete(node);
    releaseData(data);
    return nullptr;
  }
  std::copy(keys.begin(), keys.end(), term->keys);
  term->mark = mark;
  node->payload = term;
  DlgAddExtension(data, node);
  return data;
}

namespace {
// At least 1 even for an item without keys, so that TermRegroup can use order - 1 as a group
// index.
int16_t orderOf(const Element& e) { return static_cast<int16_t>(std::max<size_t>(1, TermKeys(e).size())); }

MoreData* orderItem(StringList& list, int16_t order) {
  for (Element& e : list.elements)
    if (VlNode* n = DlgFindExtension(e.data, kNodeTerm); n && n->payloadFree == FreeMoreData)
      if (auto* m = static_cast<MoreData*>(n->payload); m->order == order) return m;
  return nullptr;
}

VarList* newOrderItem(int16_t order) {
  VarList* data = newVariableData(-1);
  VlNode* node = data ? NewVlNode(FreeMoreData, CopyMoreData, kNodeTerm) : nullptr;
  auto* more = node ? dlgNew<MoreData>("MOREDATA") : nullptr;
  if (!more) {
    if (!data || node) MgrOutOfMemoryBox();
    dlgDelete(node);
    releaseData(data);
    return nullptr;
  }
  more->order = order;
  node->payload = more;
  DlgAddExtension(data, node);
  return data;
}
}  // namespace

int32_t TermOrderCountAdd(int32_t orderList, int16_t order, int32_t delta, int32_t add, int32_t dialog) {
  if (ControlIndex(dialog, orderList) < 0) return -1;
  ControlRecord& c = *findControl(dialog, orderList);
  // Fills gaps below as well: the first order-3 term in a list that has only order 1 creates items
  // for 2 and 3. The order must be 1 or more, otherwise no item exists for the lookup after the
  // loop.
  for (int16_t i = 1; i <= order; ++i) {
    if (c.current().items && orderItem(*c.current().items, i)) continue;
    VarList* data = newOrderItem(i);
    if (!data) return -1;
    if (!addListItem(dialog, orderList, resourceString(2150), data)) {
      releaseData(data);
      return -1;
    }
  }
  MoreData* m = orderItem(*c.current().items, order);
  if (add) {
    m->count += delta;
  } else if (m->count < delta) {
    MgrErrorBox(3346, "TRM001");
    m->count = 0;
  } else {
    m->count -= delta;
  }
  return m->count;
}

int32_t TermOrderPosition(int32_t orderList, int16_t order, int32_t dialog) {
  if (ControlIndex(dialog, orderList) < 0) return -1;
  StringList* items = findControl(dialog, orderList)->current().items;
  int32_t total = 0;
  // Orders without an item add nothing. With counts 3 and 2, order 1 gives 3 and order 2 gives 5.
  for (int16_t i = 1; items && i <= order; ++i)
    if (const MoreData* m = orderItem(*items, i)) total += m->count;
  return total;
}

int32_t TermMaxOrder(const StringList& list) {
  int32_t most = 0;
  for (const Element& e : list.elements) most = std::max<int32_t>(most, orderOf(e));
  return most;
}

void TermRegroup(int32_t dialog, int32_t target) {
  if (ControlIndex(dialog, target) < 0) return;
  ControlRecord& c = *findControl(dialog, target);
  StringList* list = c.current().items;
  // Past this test the largest order is at least 1, so there is a group for each item.
  if (!list || list->count() == 0) return;
  // The items move into their order's group (sorted within it) with their data; the marks
  // carry the selection across the refill of the box.
  std::vector<StringList> groups(static_cast<size_t>(TermMaxOrder(*list)));
  for (size_t i = 0; i < list->elements.size(); ++i) {
    Element& e = list->elements[i];
    // Box rows and list items must correspond one to one here, since i indexes both. Off screen
    // the box is not read and the marks become 0.
    if (TermInfo* t = TermOf(e.data)) t->mark = c.onScreen && c.box.selected[i] ? 1 : 0;
    SlistAddSorted(groups[static_cast<size_t>(orderOf(e) - 1)], e.text, e.data);
  }
  // The groups hold the items by now. "a*b", "c", "a" come back as "a", "c", "a*b".
  list->elements.clear();
  for (StringList& g : groups)
    for (Element& e : g.elements) list->elements.push_back(std::move(e));
  if (!c.onScreen) return;
  WinListClear(c.box);
  for (const Element& e : list->elements) {
    WinListAdd(c.box, -1, e.text);
    if (const TermInfo* t = TermOf(e.data); t && t->mark == 1) c.box.selected.back() = true;
  }
}

int32_t ListFindText(int32_t list, const std::string& text, int32_t dialog) {
  if (text.empty() || ControlIndex(dialog, list) < 0) return -1;
  const StringList* items = findControl(dialog, list)->current().items;
  return items ? DlgListFind(*items, text) : -1;
}

bool ListHasKey(const StringList& list, int32_t key) {
  return std::any_of(list.elements.begin(), list.elements.end(),
                     [&](const Element& e) { return e.data && e.data->key == key; });
}

bool KeysSubset(const std::vector<int32_t>& a, const std::vector<int32_t>& b) {
  // The order of keys does not matter: {2,1} is a subset of {1,2,3}.
  if (a.empty()) return false;
  return std::all_of(a.begin(), a.end(), [&](int32_t k) { return std::find(b.begin(), b.end(), k) != b.end(); });
}

bool KeysProperSubset(const std::vector<int32_t>& a, const std::vector<int32_t>& b) {
  return a.size() < b.size() && KeysSubset(a, b);
}

void vTermClearMarks(StringList& list) {
  for (Element& e : list.elements)
    if (TermInfo* t = TermOf(e.data)) t->mark = 0;
}

void vTermRemoveWithVariables(int32_t termList, int32_t variableList, int32_t orderList, const StringList& removed,
                              int32_t dialog) {
  if (ControlIndex(dialog, termList) < 0 || ControlIndex(dialog, variableList) < 0) return;
  const StringList* variables = findControl(dialog, variableList)->current().items;
  StringList* terms = findControl(dialog, termList)->current().items;
  if (!variables || !terms || variables->count() == 0 || terms->count() == 0) return;
  for (const Element& r : removed.elements) {
    // Membership is tested at the time of the call, so a variable already taken out of
    // variableList is passed over and its terms stay.
    if (!r.data || !ListHasKey(*variables, r.data->key)) continue;
    // Runs backwards, so a removal does not shift the positions still to be visited.
    for (int32_t i = terms->count() - 1; i >= 0; --i) {
      const Element& e = terms->elements[static_cast<size_t>(i)];
      std::vector<int32_t> keys = TermKeys(e);
      if (std::find(keys.begin(), keys.end(), r.data->key) == keys.end()) continue;
      // Taken before the removal, because e refers to the element that is about to go.
      int16_t order = orderOf(e);
      removeListItem(dialog, termList, i);
      if (orderList) TermOrderCountAdd(orderList, order, 1, 0, dialog);
    }
  }
}

}  // namespace velkdlg
