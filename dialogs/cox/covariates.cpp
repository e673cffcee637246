// Covariate terms and interactions.
#include "dialogs/cox/covariates.h"

#include <algorithm>

#include "dialogs/categorical/catcov.h"
#include "dialogs/common/listbox.h"
#include "dialogs/common/records.h"
#include "dialogs/cox/plots.h"

namespace velkdlg {
using namespace host::dlg;

namespace {

// An id of 0 stands for a list the dialog does not have and is skipped. ControlIndex has already
// shown box 1068 for a missing control, so callers simply return. After a true result they
// dereference findControl for these ids without another test.
bool controlsPresent(int32_t dialog, const CovariateLists& l) {
  for (int32_t id : {l.source, l.covariates, l.left, l.right, l.values, l.separate})
    if (id != 0 && ControlIndex(dialog, id) < 0) return false;
  return true;
}

// Counts the variable of the source item at `position` into the sub-dialog lists.
void countIn(int32_t dialog, const CovariateLists& l, int32_t position) {
  vCoxCatCovAdd(dialog, l.source, l.left, l.right, position);
  if (l.values != 0) vCoxCovValueAdd(dialog, l.source, l.values, l.separate, position);
}

// Counts a variable out of the source item and the sub-dialog lists; false after 3346.
bool countOut(int32_t dialog, const CovariateLists& l, int32_t variable) {
  StringList* source = ListOf(dialog, l.source);
  if (int32_t at = FindByVariable(*source, variable); at >= 0) {
    VarList* data = source->elements[static_cast<size_t>(at)].data;
    // The count is held at 0 and cannot turn negative.
    data->useCount = static_cast<int16_t>(std::max(0, data->useCount - 1));
  }
  // The right list is tried only when the left one returns 0, so one use is never taken off in
  // both lists.
  if (CatCovCountDown(dialog, l.left, variable) == 0 && CatCovCountDown(dialog, l.right, variable) == 0) {
    MgrInternalErrorBox(3346);
    return false;
  }
  if (l.values != 0 && CoxCovValueCountDown(dialog, l.values, l.separate, variable) == 0) {
    MgrInternalErrorBox(3346);
    return false;
  }
  return true;
}

// Cuts the text at its first parenthesis: "region(x)" gives "region". Without a parenthesis find
// returns npos and substr keeps the whole name.
std::string plainName(const std::string& text) {
  std::string name = TrimAtBlank(text);
  return name.substr(0, name.find('('));
}

}  // namespace

// Adds each selected source variable as a term of its own. A variable that is already there is
// selected instead and its counts stay as they are, so adding it twice has no further effect.
void vCoxAddCovariates(int32_t dialog, const CovariateLists& l) {
  if (!controlsPresent(dialog, l)) return;
  ControlRecord& src = *findControl(dialog, l.source);
  StringList* source = ListOf(dialog, l.source);
  int32_t firstPresent = -1;
  // This is the index of the last term before anything is added: 2 for three terms, -1 for an
  // empty list. The final scroll raises -1 to 0, so a list that was empty shows its first item.
  int32_t lastBefore = WinListCountAll(findControl(dialog, l.covariates)->box) - 1;
  for (int32_t at : WinListGetSel(src.box)) {
    Element& item = source->elements[static_cast<size_t>(at)];
    if (!item.data) continue;
    const std::string name = TrimAtBlank(item.text);
    ControlRecord& cov = *findControl(dialog, l.covariates);
    StringList* covariates = ListOf(dialog, l.covariates);
    int32_t present = -1;
    for (int32_t i = 0; i < WinListCountAll(cov.box) && present < 0; ++i) {
      const std::string& t = cov.box.texts[static_cast<size_t>(i)];
      // Texts with '*' are interactions and do not count as the variable itself. Comparing the
      // plain name lets "age" match a term shown with something in parentheses behind it.
      if (t.find('*') == std::string::npos && plainName(t) == name) present = i;
    }
    if (present >= 0) {
      DlgSelectItem(dialog, l.covariates, present);
      firstPresent = firstPresent < 0 ? present : std::min(firstPresent, present);
    } else {
      VarList* data = copyData(item.data);
      if (!data) {
        MgrInternalErrorBox(3337);
        return;
      }
      // The source item and its copy get the same new count: from 0, both become 1.
      data->useCount = static_cast<int16_t>(item.data->useCount + 1);
      item.data->useCount = data->useCount;
      std::string text = VariableText(dialog, item.data->key, l.right);
      if (!addListItem(dialog, l.covariates, text, data)) {
        // The list did not take the data over, so it has to be released here.
        releaseData(data);
        return;
      }
      countIn(dialog, l, at);
      DlgSelectItem(dialog, l.covariates, covariates->count() - 1);
    }
    if (WinListCountAll(cov.box) == 1) DlgSendEvent(l.covariates, dialog, kEventFirstItem);
    if (WinListCountSel(cov.box) == 1) DlgSendEvent(l.covariates, dialog, kEventSelection);
  }
  DlgShowListItem(dialog, l.covariates, firstPresent >= 0 ? firstPresent : std::max(lastBefore, 0));
}

// Builds one term from all selected source variables. The variables hang as a chain of ArroFind
// nodes on an extension of the term's data, and ChainOf finds them there again when
// vCoxRemoveCovariates takes the term out.
void vCoxAddInteraction(int32_t dialog, const CovariateLists& l) {
  if (!controlsPresent(dialog, l)) return;
  ControlRecord& src = *findControl(dialog, l.source);
  StringList* source = ListOf(dialog, l.source);
  std::vector<int32_t> selected = WinListGetSel(src.box);
  if (static_cast<int32_t>(selected.size()) > kMaxInteractionVariables) {
    // A nonzero answer abandons the term. Otherwise only the first 100 positions are kept, and the
    // cut comes before the sort, so it follows the order of the selection and not that of the
    // names.
    if (MgrYesNoBox(4552, 1) != 0) {
      DlgDialogTable(dialog)->stayOpen = 1;
      return;
    }
    selected.resize(kMaxInteractionVariables);
  }
  // The term's variables in sorted order of their names, so that a*b and b*a are one term.
  std::stable_sort(selected.begin(), selected.end(), [&](int32_t a, int32_t b) {
    return source->elements[static_cast<size_t>(a)].text < source->elements[static_cast<size_t>(b)].text;
  });
  VarList* data = dlgNew<VarList>("COX1");
  VlNode* node = data ? dlgNew<VlNode>("COX3") : nullptr;
  if (!node) {
    dlgDelete(data);
    return MgrInternalErrorBox(3337);
  }
  data->freeFn = DlgFreeVarElement;
  data->copyFn = DlgCopyVarElement;
  data->useCount = kCompoundTerm;
  node->payloadFree = vFreeArrofindNodes;
  node->payloadCopy = CopyArrofindNodes;
  node->kind = kNodeChain;
  // From here on the node belongs to the data, so the later error paths release the data alone.
  DlgAddExtension(data, node);
  // `tail` points at the link to fill next, at first the node's payload and then the `next` of the
  // newest entry. The chain therefore keeps the sorted order without being walked again for each
  // variable.
  ArroFind** tail = reinterpret_cast<ArroFind**>(&node->payload);
  for (int32_t at : selected) {
    int32_t variable = source->elements[static_cast<size_t>(at)].data->key;
    *tail = dlgNew<ArroFind>("COX2", variable);
    if (!*tail) {
      releaseData(data);
      return MgrInternalErrorBox(3337);
    }
    tail = &(*tail)->next;
    // The key is overwritten on each pass and ends as that of the last variable in sorted order:
    // for a and b it is the key of b.
    data->key = variable;
  }
  std::string text = CovariateText(dialog, data, l.right);
  ControlRecord& cov = *findControl(dialog, l.covariates);
  // Because the variables were sorted, the same set gives the same text and can be found by
  // comparing texts. An existing term is selected and shown, and no count is touched.
  for (int32_t i = 0; i < WinListCountAll(cov.box); ++i)
    if (TrimAtBlank(cov.box.texts[static_cast<size_t>(i)]) == text) {
      releaseData(data);
      DlgSelectItem(dialog, l.covariates, i);
      DlgShowListItem(dialog, l.covariates, i);
      DlgSendEvent(l.covariates, dialog, kEventSelection);
      return;
    }
  if (!addListItem(dialog, l.covariates, text, data)) {
    releaseData(data);
    return;
  }
  int32_t last = WinListCountAll(cov.box) - 1;
  if (last == 0) DlgSendEvent(l.covariates, dialog, kEventFirstItem);
  DlgSelectItem(dialog, l.covariates, last);
  vListBoxSetExtent(l.covariates, dialog);
  // Uses are counted only once the term is in the list, so a duplicate or a failed insertion
  // leaves the counts unchanged. The positions in `selected` are still valid because the source
  // list itself was not changed.
  for (int32_t at : selected) {
    ++source->elements[static_cast<size_t>(at)].data->useCount;
    countIn(dialog, l, at);
  }
  DlgShowListItem(dialog, l.covariates, last);
  DlgSendEvent(l.covariates, dialog, kEventSelection);
}

void vCoxRemoveCovariates(int32_t dialog, const CovariateLists& l) {
  if (!controlsPresent(dialog, l)) return;
  ControlRecord& cov = *findControl(dialog, l.covariates);
  StringList* covariates = ListOf(dialog, l.covariates);
  int32_t removed = 0;
  for (int32_t selectedAt : WinListGetSel(cov.box)) {
    // The positions were read before the first removal, and each removal moves the later items up
    // by one. Selected items 2 and 5 are therefore removed at 2 and then at 4.
    int32_t at = selectedAt - removed;
    const VarList* data = covariates->elements[static_cast<size_t>(at)].data;
    std::vector<int32_t> variables;
    // An interaction gives back a use for every variable in its chain, a plain term only for its
    // own key. The ids are collected before the item and its data are removed.
    if (const ArroFind* chain = ChainOf(data))
      for (const ArroFind* n = chain; n; n = n->next) variables.push_back(n->variable);
    else if (data)
      variables.push_back(data->key);
    for (int32_t variable : variables)
      if (!countOut(dialog, l, variable)) return;  // an internal fault: the items handled stay removed
    removeListItem(dialog, l.covariates, at);
    ++removed;
  }
  // Both events can be sent after one removal, the lost selection first and then the empty list.
  if (WinListCountSel(cov.box) == 0) DlgSendEvent(l.covariates, dialog, kEventSelectionLost);
  if (WinListCountAll(cov.box) == 0) DlgSendEvent(l.covariates, dialog, kEventEmpty);
  vListBoxSetExtent(l.covariates, dialog);
}

}  // namespace velkdlg
