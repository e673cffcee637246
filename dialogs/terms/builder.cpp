// Building terms from a source selection and removing them from the target: the transfer
// handler of every model-term list.
#include <algorithm>

#include "dialogs/common/listbox.h"
#include "dialogs/terms/terms.h"

namespace velkdlg {
using namespace host::dlg;

namespace {

// Turns a source selection into terms of one order and puts them into the target list, or takes
// selected terms out again. The event handler picks the order and asks about covariates; the build
// step then expands the selection into combinations, tests each against a marked copy of the
// target and returns a list of result items, which are inserted or, if the term exists already,
// only selected. Marks carry the outcome between steps: 2 in the copy means to be removed, 1 in
// the results means already present. The order counts must change with each insertion or removal,
// because insert positions are computed from them.
std::string nameOf(const std::string& text) { return text.substr(0, text.find('(')); }

// The term text: the variables' names, sorted, joined by "*".
std::string TermJoinNames(std::vector<std::string> names) {
  // Sorting makes the text independent of the order of selection: "b" and "a" give "a*b".
  std::sort(names.begin(), names.end());
  std::string text;
  for (const std::string& n : names) text += (text.empty() ? "" : "*") + n;
  return text;
}

bool isCovariateText(const std::string& text) {
  // Only the character right after the first "(" counts: "x(C)" is a covariate, while "x(" and "x"
  // are not.
  size_t open = text.find('(');
  return open != std::string::npos && open + 1 < text.size() && text[open + 1] == 'C';
}

// 1 go on, 0 refused: covariates enter a term of order 2 or more only after a question.
int32_t TermCovariateCheck(const std::vector<std::string>& selected, int32_t order) {
  auto covariates = static_cast<int32_t>(std::count_if(selected.begin(), selected.end(), isCovariateText));
  auto n = static_cast<int32_t>(selected.size());
  if (order == 1 || covariates <= 1) return 1;
  // Refused when no term could do with fewer than two covariates. With 5 variables, 3 of them
  // covariates, order 4 fails because 2 others + 1 covariate = 3 < 4; order 3 passes on to the
  // question.
  if (order == n || (n - covariates) + 1 < order) {
    MgrQuestionBox(2166, 0);
    return 0;
  }
  // Reply 0 goes on; TermBuildCombinations then leaves out the combinations that hold two or more
  // covariates.
  return MgrQuestionBox(2167, 1) == 0 ? 1 : 0;
}

// A term equal to the candidate: as many variables, all of the candidate's among them.
int32_t TermFindSame(const StringList& terms, const std::vector<int32_t>& keys, int32_t& position) {
  for (int32_t i = 0; i < terms.count(); ++i) {
    std::vector<int32_t> t = TermKeys(terms.elements[static_cast<size_t>(i)]);
    if (t.size() == keys.size() && KeysSubset(keys, t)) {
      position = i;
      return 0;
    }
  }
  return 1;
}

// Hierarchy rules: 3 the candidate lies in an existing term; 1 it exists; 2 it is new and holds
// existing terms (marked 2 for removal); 0 new.
int32_t TermHierarchyCheck(StringList& terms, const std::vector<int32_t>& keys, int32_t& position) {
  // Terms marked 2 by an earlier candidate of the same build are treated as gone already. Items
  // without term data count as live.
  auto live = [](const Element& e) {
    const TermInfo* t = TermOf(e.data);
    return !t || t->mark != 2;
  };
  if (std::none_of(terms.elements.begin(), terms.elements.end(), live)) return 0;
  // This pass runs before any marking, so a candidate refused with 3 leaves the marks as they
  // were.
  for (const Element& e : terms.elements)
    if (live(e) && KeysProperSubset(keys, TermKeys(e))) return 3;
  int32_t result = 0;
  for (int32_t i = 0; i < terms.count(); ++i) {
    Element& e = terms.elements[static_cast<size_t>(i)];
    std::vector<int32_t> t = TermKeys(e);
    if (!live(e) || t.size() > keys.size()) continue;
    // An equal term is found whatever its mark 1 says: the mark only records the selection at
    // the last regroup, and skipping it let a term be built twice right after its first build.
    if (t.size() == keys.size() && KeysSubset(keys, t)) {
      position = i;
      return 1;
    }
    // The loop goes on after a hit, so that every contained term is marked. For candidate {1,2,3},
    // an existing {1,2} is marked and {4} stays.
    if (KeysSubset(t, keys)) {
      result = 2;
      if (TermInfo* info = TermOf(e.data)) info->mark = 2;
    }
  }
  return result;
}

int32_t TermCheckNew(StringList& terms, const std::vector<int32_t>& keys, int32_t& position, int32_t dialog) {
  if (dialog == kHierarchicalDialog) return TermHierarchyCheck(terms, keys, position);
  // TermFindSame returns 0 for a match, hence the inversion. Results 2 and 3 come only from the
  // hierarchy check, so other dialogs never remove terms during a build.
  return TermFindSame(terms, keys, position) == 0 ? 1 : 0;
}

void vTermReselect(ControlRecord& list, const std::vector<int32_t>& positions) {
  for (auto it = positions.rbegin(); it != positions.rend(); ++it)
    if (*it >= 0 && *it < WinListCountAll(list.box)) list.box.selected[static_cast<size_t>(*it)] = true;
}

void deselectAll(ControlRecord& list) { std::fill(list.box.selected.begin(), list.box.selected.end(), false); }

// Result items of one build: the new terms (mark 0) and the existing ones to select (mark 1,
// text = the existing term's text); null when nothing is to be done.
StringList* TermBuildCombinations(int32_t order, const std::vector<int16_t>& table, int32_t orderList, int32_t source,
                                  int32_t target, const std::vector<int32_t>& selection, int32_t dialog,
                                  int32_t covariateList) {
  ControlRecord& src = *findControl(dialog, source);
  ControlRecord& dst = *findControl(dialog, target);
  StringList empty;
  // Working on a copy keeps the removal marks out of the target until the user has answered. New
  // candidates are not added to it: they are distinct combinations of the same order, so they need
  // no test against each other.
  StringList* copy = DlgCopyList(dst.current().items ? *dst.current().items : empty);
  if (!copy) {
    MgrOutOfMemoryBox();
    return nullptr;
  }
  // Marks left by the last regroup say nothing about this build.
  vTermClearMarks(*copy);
  const StringList* covariates = nullptr;
  if (covariateList && ControlIndex(dialog, covariateList) >= 0) covariates = findControl(dialog, covariateList)->current().items;
  StringList* results = newStringList();
  bool contained = false, contains = false, full = false;
  // The table is flat, with order entries per combination, and the entries index the selection,
  // not the source list. For order 2, {0,1,0,2,1,2} holds three pairs; with selection {3,5,8} the
  // pair 0,2 means source items 3 and 8.
  for (size_t at = 0; at + static_cast<size_t>(order) <= table.size() && !full; at += static_cast<size_t>(order)) {
    std::vector<std::string> names;
    std::vector<int32_t> keys;
    int32_t covariateCount = 0;
    for (int32_t j = 0; j < order; ++j) {
      size_t s = static_cast<size_t>(table[at + static_cast<size_t>(j)]);
      const Element* e = s < selection.size() && src.current().items
                             ? DlgListElementAt(*src.current().items, selection[s]) : nullptr;
      if (!e || !e->data) {
        MgrErrorBox(3346, "TRM002");
        continue;
      }
      names.push_back(nameOf(e->text));
      keys.push_back(e->data->key);
      if (covariates && ListHasKey(*covariates, e->data->key)) ++covariateCount;
    }
    if (keys.empty() || covariateCount >= 2) continue;
    int32_t position = -1;
    int32_t check = TermCheckNew(*copy, keys, position, dialog);
    if (check == 3) {
      contained = true;
      continue;
    }
    if (check == 2) contains = true;
    bool existing = check == 1;
    // An item for an existing term carries the position in place of variable keys, so its keys
    // must not be read as variables; mark 1 tells the two kinds apart.
    VarList* data = existing ? NewTermItem({position}, 1) : NewTermItem(keys);
    if (!data) continue;
    std::string text = existing ? copy->elements[static_cast<size_t>(position)].text : TermJoinNames(names);
    SlistAdd(*results, std::move(text), data);
  }
  if (contained) MgrQuestionBox(2113, 0);
  // Asked once for the whole build. Any reply other than 0 drops all results, including terms that
  // would have replaced nothing.
  if (contains && MgrQuestionBox(2114, 1) != 0) {
    DlgDisposeList(results, true);
    results = nullptr;
  } else if (contains) {
    // The loop runs over the copy, so removals from the target cannot disturb it. The counts are
    // lowered here, before the caller computes the insert position from them.
    for (const Element& e : copy->elements) {
      const TermInfo* t = TermOf(e.data);
      if (!t || t->mark != 2) continue;
      int32_t at = ListFindText(target, e.text, dialog);
      if (at < 0) {
        MgrErrorBox(3346, "TRM003");
        break;
      }
      removeListItem(dialog, target, at);
      if (orderList) TermOrderCountAdd(orderList, t->variables, 1, 0, dialog);
    }
  }
  DlgDisposeList(copy, true);
  if (dst.current().items) vTermClearMarks(*dst.current().items);
  return results;
}

}  // namespace

int32_t TermBuildFromSelection(int32_t source, int32_t target, int32_t order, int32_t orderList, int32_t dialog,
                               int32_t covariateList) {
  if (ControlIndex(dialog, source) < 0 || ControlIndex(dialog, target) < 0) return 0;
  ControlRecord& src = *findControl(dialog, source);
  std::vector<int32_t> selection = WinListGetSel(src.box);
  if (selection.empty()) return 0;
  // The source loses its selection even if nothing gets built; TermListEvent restores it when this
  // method returns 0.
  deselectAll(src);
  auto n = static_cast<int32_t>(selection.size());
  std::vector<int16_t> table;
  if (order == 1) {
    for (int32_t i = 0; i < n; ++i) table.push_back(static_cast<int16_t>(i));
  } else {
    table = CombAll(order, n);
    if (table.empty()) return 0;
  }
  StringList* results =
      TermBuildCombinations(order, table, orderList, source, target, selection, dialog, covariateList);
  if (!results) return 0;
  ControlRecord& dst = *findControl(dialog, target);
  // Computed only after the build step, whose removals may have lowered the counts. With 3 terms
  // of order 1 and 2 of order 2, a new order-2 term goes to position 5, the end of its group.
  int32_t at = orderList ? TermOrderPosition(orderList, static_cast<int16_t>(order), dialog) : -1;
  if (at < 0) at = dst.current().items ? dst.current().items->count() : 0;
  int32_t added = 0;
  bool selected = false;
  for (Element& r : results->elements) {
    const TermInfo* t = TermOf(r.data);
    if (t && t->mark == 1) {
      // Found by text, since insertions and removals may have shifted the position noted in the
      // copy.
      int32_t existing = ListFindText(target, r.text, dialog);
      if (existing >= 0) DlgSelectItem(dialog, target, existing);
      selected = selected || existing >= 0;
      continue;
    }
    if (!addListItem(dialog, target, r.text, r.data, at + added)) break;  // 5078 shown
    // Without this, disposing of the results below would also release data that the target now
    // uses. After a failed insert the pointer stays, and the item is released with the rest.
    r.data = nullptr;  // the target owns it now
    DlgSelectItem(dialog, target, at + added);
    ++added;
    // A count of 1 right after an insert means that the list was empty before.
    if (dst.current().items->count() == 1) DlgSendEvent(target, dialog, kEventSelection);
  }
  if (added > 0 && orderList) TermOrderCountAdd(orderList, static_cast<int16_t>(order), added, 1, dialog);
  DlgDisposeList(results, true);
  return added > 0 || selected ? 1 : 0;
}

int32_t TermListEvent(int32_t, int32_t source, int32_t target, int32_t orderList, int32_t termType, int32_t event,
                      int32_t dialog, int32_t covariateList) {
  if (ControlIndex(dialog, source) < 0 || ControlIndex(dialog, target) < 0) return 0;
  ControlRecord& src = *findControl(dialog, source);
  ControlRecord& dst = *findControl(dialog, target);
  if (event == kEventTransferIn && WinListCountSel(src.box) == 0) return 0;
  if (event == kEventTransferOut && WinListCountSel(dst.box) == 0) return 0;
  std::vector<int32_t> sourceSelection = WinListGetSel(src.box);
  // The suspend counter and the event hold are undone at the end, so a new early return must come
  // before this point or undo both.
  ++dst.box.suspend;
  DlgHoldEvents(1);
  int32_t built = 0;
  if (event == kEventTransferIn) {
    auto n = static_cast<int32_t>(sourceSelection.size());
    int32_t type = DlgCurrentItem(dialog, termType);
    // With 4 variables, type 2 gives all pairs, type 1 single-variable terms, and type 0 or 5 one
    // term of all four.
    int32_t order = n == 1 ? 1 : (type <= 0 || type >= n) ? n : type;
    std::vector<std::string> texts;
    for (int32_t p : sourceSelection) texts.push_back(src.box.texts[static_cast<size_t>(p)]);
    bool go = !covariateList || TermCovariateCheck(texts, order) == 1;
    // Cleared first, so that afterwards only the new terms and the existing ones that were matched
    // are selected.
    deselectAll(dst);
    built = go ? TermBuildFromSelection(source, target, order, orderList, dialog, covariateList) : 0;
    if (built) {
      vListBoxSetExtent(target, dialog);
      std::vector<int32_t> sel = WinListGetSel(dst.box);
      if (!sel.empty()) DlgShowListItem(target, sel.front(), dialog);
      DlgForwardEvent(target, target, kEventSelection, dialog);
    } else {
      ++src.box.suspend;
      vTermReselect(src, sourceSelection);
      --src.box.suspend;
      if (!sourceSelection.empty()) DlgShowListItem(source, sourceSelection.front(), dialog);
      DlgForwardEvent(source, source, kEventSelection, dialog);
    }
    // Inserted terms stand at the end of their order's group; regrouping sorts them in and keeps
    // the selection.
    if (orderList) TermRegroup(dialog, target);
  } else {
    std::vector<int32_t> sel = WinListGetSel(dst.box);
    deselectAll(dst);
    int32_t count = dst.current().items ? dst.current().items->count() : 0;
    // With everything selected, both lists are cleared at once and no counts need lowering.
    if (static_cast<int32_t>(sel.size()) == count) {
      DlgClearList(dialog, target);
      if (orderList && ControlIndex(dialog, orderList) >= 0) DlgClearList(dialog, orderList);
    } else {
      int32_t removed = 0;
      for (int32_t p : sel) {
        // Each removal shifts the later items down by one: for selection 1,3 the second removal is
        // at 3-1 = 2.
        int32_t at = p - removed;
        // The order must be read before the item is removed.
        int16_t order = static_cast<int16_t>(std::max<size_t>(1, TermKeys(dst.current().items->elements[static_cast<size_t>(at)]).size()));
        removeListItem(dialog, target, at);
        if (orderList) TermOrderCountAdd(orderList, order, 1, 0, dialog);
        ++removed;
      }
    }
    if (!dst.current().items || dst.current().items->count() == 0) DlgForwardEvent(target, target, kEventEmpty, dialog);
    dst.current().text.clear();
  }
  vListBoxSetExtent(target, dialog);
  DlgHoldEvents(0);
  --dst.box.suspend;
  return built;
}

}  // namespace velkdlg
