// The model sub-dialog of the main repeated-measures dialog: full factorial or custom terms,
// the factor lists with each factor's chain of partners, and the target terms of one factor or
// a pair (one term per level or per pair of levels), kept in step when factors change.
#include <algorithm>

#include "dialogs/common/listbox.h"
#include "dialogs/common/records.h"
#include "dialogs/repeated/repeated.h"
#include "dialogs/terms/terms.h"

namespace velkdlg::repeated {
using namespace host::dlg;

namespace {

// One record of a factor's chain: the head holds the number of levels, each later record a
// partner with which the factor shares target terms.
struct ChainRecord {
  int16_t order = 0;  // 1: this factor is the pair's first; 0: its second
  int16_t count = 0;  // target terms of the pair
  int32_t value = 0;  // head: levels; partner: the partner's key (its own for single targets)
  ChainRecord* next = nullptr;
};

// Has the signature NewVlNode takes, so a node's payload is released through it. The next pointer
// is read before the record goes, and a null chain is a no-op.
void FreeChain(void* head) {
  for (auto* r = static_cast<ChainRecord*>(head); r;) {
    ChainRecord* next = r->next;
    dlgDelete(r);
    r = next;
  }
}

// Deep copy of a chain, so that two copies of one factor item never share counts. Null comes back
// both for an empty chain and when an allocation fails; in the second case the part already copied
// is freed.
void* CopyChain(const void* head) {
  ChainRecord* copy = nullptr;
  ChainRecord** tail = &copy;
  for (auto* r = static_cast<const ChainRecord*>(head); r; r = r->next) {
    auto* c = dlgNew<ChainRecord>("REPM33", *r);
    if (!c) {
      FreeChain(copy);
      return nullptr;
    }
    // The record copy also brought the source's next pointer. Left in place, a later failure would
    // make FreeChain(copy) run on into the source chain and free it.
    c->next = nullptr;
    *tail = c;
    tail = &c->next;
  }
  return copy;
}

ChainRecord* ChainOf(const VarList* data) {
  VlNode* node = DlgFindExtension(data, kNodeFactorChain);
  return node ? static_cast<ChainRecord*>(node->payload) : nullptr;
}

// The count starts at 0, so the record survives dropIdlePartners only once a target has been
// counted on it.
ChainRecord* RepmNewPartner(int32_t key, int16_t order) { return dlgNew<ChainRecord>("pSimpleWithin", order, int16_t{0}, key, nullptr); }

// The search starts after the head because the head's value is a number of levels: with 3 levels
// it would otherwise match a partner whose key is 3.
ChainRecord* RepmFindPartner(ChainRecord* head, int32_t key) {
  for (ChainRecord* r = head ? head->next : nullptr; r; r = r->next)
    if (r->value == key) return r;
  return nullptr;
}

// Needs a non-null head and a record whose next is null; the new partner goes to the end of the
// chain.
void RepmAppendPartner(ChainRecord* head, ChainRecord* record) {
  while (head->next) head = head->next;
  head->next = record;
}

// Looks one record ahead, which lets it unlink the match and keeps the head out of reach. A null
// head or an unknown key changes nothing.
void RepmRemovePartner(ChainRecord* head, int32_t key) {
  for (ChainRecord* r = head; r && r->next; r = r->next)
    if (r->next->value == key) {
      ChainRecord* gone = r->next;
      r->next = gone->next;
      dlgDelete(gone);
      return;
    }
}

int32_t RepmFactorPosition(int32_t key, const StringList& list) {
  for (int32_t i = 0; i < list.count(); ++i)
    if (const VarList* d = list.elements[static_cast<size_t>(i)].data; d && d->key == key) return i;
  return -1;
}

// Key -1 stands for "no second factor" and gives null. The pointer leads into the list's elements,
// so it holds only until that list is changed or replaced.
Element* RepmFactorByKey(int32_t key, StringList& list) {
  if (key == -1) return nullptr;
  int32_t at = RepmFactorPosition(key, list);
  return at < 0 ? nullptr : &list.elements[static_cast<size_t>(at)];
}

// A target term's keys {first, second, i, j}; null for any other item.
const int32_t* targetKeys(const Element& e) {
  const TermInfo* t = TermOf(e.data);
  return t && t->variables == 0 ? t->keys : nullptr;
}

// All four keys must match in order: a target stored as {5, 7, 1, 2} is not found when asked for
// as {7, 5, 2, 1}. Targets of a single factor are stored with second -1 and j 0.
int32_t RepmFindTarget(const StringList& terms, int32_t first, int32_t second, int32_t i, int32_t j) {
  for (int32_t p = 0; p < terms.count(); ++p)
    if (const int32_t* k = targetKeys(terms.elements[static_cast<size_t>(p)]);
        k && k[0] == first && k[1] == second && k[2] == i && k[3] == j)
      return p;
  return -1;
}

// First target at or after start that uses a level of the factor above the given number. With key
// 5 and 3 levels, {5, -1, 4, 0} matches through its i and {7, 5, 1, 4} through its j; {5, 7, 3, 9}
// does not, since the 9 belongs to factor 7.
int32_t RepmTargetBeyond(const StringList& terms, int32_t key, int32_t start, int32_t levels) {
  for (int32_t p = std::max(start, 0); p < terms.count(); ++p)
    if (const int32_t* k = targetKeys(terms.elements[static_cast<size_t>(p)]);
        k && ((k[0] == key && k[2] > levels) || (k[1] == key && k[3] > levels)))
      return p;
  return -1;
}

// Finds the first factor that has a partner record and reports it with that partner, -1 meaning it
// has targets of its own. key and partner are left as they were when -1 is returned.
int32_t RepmFindTargetOwner(const StringList& list, int32_t& key, int32_t& partner) {
  for (int32_t p = 0; p < list.count(); ++p) {
    const Element& e = list.elements[static_cast<size_t>(p)];
    ChainRecord* head = ChainOf(e.data);
    if (!head || !head->next || !e.data) continue;
    key = e.data->key;
    partner = head->next->value == key ? -1 : head->next->value;
    return p;
  }
  return -1;
}

// Takes one target off the counts and drops a partner record that reaches zero; the term item
// itself is the caller's to erase. A pair is counted on both sides: 6 targets of factors 5 and 7
// stand as 6 in each chain, and one release leaves 5 in each. A single factor has one record,
// filed under its own key.
void vRepmReleaseTarget(StringList& factors, int32_t first, int32_t second) {
  auto release = [&](int32_t owner, int32_t partner) {
    Element* f = RepmFactorByKey(owner, factors);
    ChainRecord* head = f ? ChainOf(f->data) : nullptr;
    ChainRecord* r = RepmFindPartner(head, partner);
    if (r && --r->count <= 0) RepmRemovePartner(head, partner);
  };
  release(first, second == -1 ? first : second);
  if (second != -1) release(second, first);
}

// Partner records left without a target (a refused insertion) would claim the targets for
// their factors: they go.
void dropIdlePartners(StringList& factors) {
  for (Element& e : factors.elements) {
    // The step forward is taken only when nothing was removed, so two idle records in a row are
    // both caught.
    for (ChainRecord* r = ChainOf(e.data); r && r->next;) {
      if (r->next->count <= 0) {
        ChainRecord* gone = r->next;
        r->next = gone->next;
        dlgDelete(gone);
      } else {
        r = r->next;
      }
    }
  }
}

// A missing factor or chain counts as 0 levels, for which RepmAddTargets builds no targets.
int32_t headLevels(const Element* f) {
  ChainRecord* head = f ? ChainOf(f->data) : nullptr;
  return head ? head->value : 0;
}

// Builds the data of one target term: a term node with zero variables and four keys, which is the
// form targetKeys recognises.
VarList* newTargetData(int32_t first, int32_t second, int32_t i, int32_t j) {
  VarList* data = newVariableData(-1);
  VlNode* node = data ? NewVlNode(FreeTermInfo, CopyTermInfo, kNodeTerm) : nullptr;
  TermInfo* info = node ? NewTermInfo(0, 4) : nullptr;
  // The node is not attached to the data at this point, so each of them has to be released
  // separately.
  if (!info) {
    if (!data) MgrOutOfMemoryBox();
    dlgDelete(node);
    releaseData(data);
    return nullptr;
  }
  info->keys[0] = first, info->keys[1] = second, info->keys[2] = i, info->keys[3] = j;
  node->payload = info;
  DlgAddExtension(data, node);
  return data;
}

// Adds the targets of one factor, or of a pair when second is not -1, from levels firstI and
// firstJ up to the levels in the chain heads. Two factors with 2 and 3 levels, started at 1 and 1,
// give 6 targets, (1,1) to (2,3). The result is the number of items in the term list, or 0 when a
// control is missing.
int32_t RepmAddTargets(int32_t dialog, int32_t factorList, int32_t termList, int32_t first, int32_t second,
                       int32_t firstI, int32_t firstJ) {
  ControlRecord* F = Control(dialog, factorList);
  ControlRecord* T = Control(dialog, termList);
  if (!F || !T) return 0;
  StringList& factors = ItemsOf(*F);
  Element* a = RepmFactorByKey(first, factors);
  Element* b = RepmFactorByKey(second, factors);
  if (!a || (second != -1 && !b)) return ItemsOf(*T).count();
  int32_t la = headLevels(a), lb = b ? headLevels(b) : 0;
  // A factor with a single level has nothing to compare, so the whole request is refused before
  // any chain is touched.
  if (la == 1 || (b && lb == 1)) {
    MgrWarningBox(2740, 0);
    return ItemsOf(*T).count();
  }
  // The partner record must exist before the loop, because the counting below looks it up and
  // silently skips a missing one. Existing records are kept with their counts.
  auto ensure = [&](Element* f, int32_t partner, int16_t order) {
    ChainRecord* head = ChainOf(f->data);
    if (head && !RepmFindPartner(head, partner))
      if (ChainRecord* r = RepmNewPartner(partner, order)) RepmAppendPartner(head, r);
  };
  ensure(a, second == -1 ? first : second, 1);
  if (b) ensure(b, first, 0);
  const std::string nameA = F->current().items->elements[static_cast<size_t>(RepmFactorPosition(first, factors))].text;
  const std::string nameB = b ? b->text : std::string();
  bool live = T->onScreen;
  bool stop = false;
  // For a single factor the inner loop runs once, with j equal to firstJ. A refused insertion sets
  // stop, which ends both loops.
  for (int32_t i = firstI; i <= la && !stop; ++i)
    for (int32_t j = firstJ; (b ? j <= lb : j == firstJ) && !stop; ++j) {
      std::string text = resourceString(kTargetPrefix) + nameA + "(" + std::to_string(i) + ")";
      if (b) text += resourceString(kTargetJoiner) + nameB + "(" + std::to_string(j) + ")";
      int32_t jKey = b ? j : firstJ;
      if (live)
        if (int32_t at = RepmFindTarget(ItemsOf(*T), first, second, i, jKey); at >= 0) {
          // The target is already there: it is selected with the new ones, and its count must not
          // rise a second time.
          SetSelected(*T, at, true);
          continue;
        }
      VarList* data = newTargetData(first, second, i, jKey);
      if (!data) return ItemsOf(*T).count();
      // The pair's counts first, taken back when the list refuses the item.
      auto count = [&](int delta) {
        if (ChainRecord* r = RepmFindPartner(ChainOf(a->data), second == -1 ? first : second)) r->count = static_cast<int16_t>(r->count + delta);
        if (b)
          if (ChainRecord* r = RepmFindPartner(ChainOf(b->data), first)) r->count = static_cast<int16_t>(r->count + delta);
      };
      count(1);
      // After a refusal the data still belongs to this routine, so it is released here together
      // with the count.
      if (!InsertItem(*T, -1, text, data, live)) {
        count(-1);
        releaseData(data);
        stop = true;
      }
    }
  dropIdlePartners(factors);
  SyncCount(*T);
  return ItemsOf(*T).count();
}

// Turns the selected one or two factors into targets. The other factor list is consulted too,
// since the targets of both lists are limited to one factor or one pair.
void vRepmBuildTargets(int32_t dialog, int32_t factorList, int32_t termList, int32_t otherList) {
  ControlRecord* F = Control(dialog, factorList);
  ControlRecord* G = Control(dialog, otherList);
  if (!F || !G) return;
  std::vector<int32_t> sel = Selection(dialog, factorList);
  if (sel.empty()) return;
  StringList& factors = ItemsOf(*F);
  // Relies on every factor item having data, which vRepmModelFactorList ensures for the lists it
  // fills.
  auto keyAt = [&](int32_t p) { return factors.elements[static_cast<size_t>(p)].data->key; };
  int32_t first = keyAt(sel[0]);
  int32_t second = sel.size() > 1 ? keyAt(sel[1]) : -1;
  int32_t owner = -1, partner = -1;
  // Existing targets admit only a request for the same factor or pair. If 5 and 7 own them,
  // selecting both passes in either order, while 5 alone is refused because its second key is -1.
  // A repeated request is let through and restores targets that were removed.
  if (RepmFindTargetOwner(ItemsOf(*G), owner, partner) >= 0 || RepmFindTargetOwner(factors, owner, partner) >= 0) {
    bool same = sel.size() <= 2 && ((first == owner && second == partner) || (partner != -1 && first == partner && second == owner));
    if (!same) return void(MgrWarningBox(2747, 0));
  }
  if (sel.size() > 2) return void(MgrWarningBox(2739, 0));
  // The pair is put in order of its names, so that the same two factors give the same keys however
  // they stand in the list, and RepmFindTarget can recognise targets already made.
  if (second != -1 && factors.elements[static_cast<size_t>(sel[1])].text < factors.elements[static_cast<size_t>(sel[0])].text)
    std::swap(first, second);
  // Cleared first so that the selection afterwards consists of the targets just added or found
  // again, the first of which is scrolled into view.
  DlgClearSelection(dialog, termList);
  // Levels count from 1; the start of 0 for a single factor becomes the fixed j key of its
  // targets.
  RepmAddTargets(dialog, factorList, termList, first, second, 1, second == -1 ? 0 : 1);
  std::vector<int32_t> chosen = Selection(dialog, termList);
  vListBoxSetExtent(termList, dialog);
  if (!chosen.empty()) DlgShowListItem(dialog, termList, chosen.front());
  DlgForwardEvent(termList, termList, kEventSelection, dialog);
}

// An id that is absent from the dialog counts as not set.
bool anyOptionSet(int32_t dialog) {
  for (int32_t id : {440, 441, 442, 530, 580})
    if (const ControlRecord* c = findControl(dialog, id); c && c->current().state != 0) return true;
  return false;
}

// A custom model needs at least one within-subjects term; terms in the between list alone are not
// enough. In both modes one of the option controls must be set as well.
int32_t RepmModelComplete(int32_t dialog, bool full) {
  return (full || ItemCount(dialog, kWithinTerms) > 0) && anyOptionSet(dialog) ? 1 : 0;
}

void continueFollows(int32_t dialog, bool full) {
  (RepmModelComplete(dialog, full) ? DlgEnableControl : DlgDisableControl)(dialog, kModelContinue);
}

// Carries out the arrow for whichever pair of lists holds the selection. Targets are built here;
// other terms, and removals of either kind, go to TermListEvent.
void termArrow(int32_t event, int32_t dialog) {
  bool between = HasSelection(dialog, kBetweenFactors) || HasSelection(dialog, kBetweenTerms);
  // The counts are released first, while the selected items and their keys can still be read;
  // after the removal below they could not be traced to their factors.
  if (event == kEventTransferOut) {
    bool fromBetween = HasSelection(dialog, kBetweenTerms);
    int32_t terms = fromBetween ? kBetweenTerms : kWithinTerms;
    ControlRecord* T = findControl(dialog, terms);
    ControlRecord* F = findControl(dialog, fromBetween ? kBetweenFactors : kWithinFactors);
    if (T && F)
      for (int32_t p : Selection(dialog, terms))
        if (const int32_t* k = targetKeys(ItemsOf(*T).elements[static_cast<size_t>(p)])) vRepmReleaseTarget(ItemsOf(*F), k[0], k[1]);
  }
  if (ListButtonIndex(kTermType, dialog) == kTargetType && event == kEventTransferIn) {
    if (HasSelection(dialog, kBetweenFactors))
      vRepmBuildTargets(dialog, kBetweenFactors, kBetweenTerms, kWithinFactors);
    else
      vRepmBuildTargets(dialog, kWithinFactors, kWithinTerms, kBetweenFactors);
  } else {
    TermListEvent(kTermArrow, between ? kBetweenFactors : kWithinFactors, between ? kBetweenTerms : kWithinTerms, 0,
                  kTermType, event, dialog, 0);
  }
  // The removed terms took their selection with them, so the arrow has nothing left to act on.
  if (event == kEventTransferOut) DlgDisableControl(dialog, kTermArrow);
  if (event == kEventTransferIn || event == kEventTransferOut) continueFollows(dialog, false);
}

void clearSelections(int32_t dialog, std::initializer_list<int32_t> lists) {
  for (int32_t id : lists) DlgClearSelection(dialog, id);
}

}  // namespace

// A looser test than RepmModelComplete: a term in either list is enough, and the option controls
// are not looked at.
void vRepmModelContinueFollows(int32_t dialog) {
  bool terms = ItemCount(dialog, kWithinTerms) > 0 || ItemCount(dialog, kBetweenTerms) > 0;
  (terms ? DlgEnableControl : DlgDisableControl)(dialog, kModelContinue);
}

// Handles the model controls. A selection in one of the four lists clears the other three, so the
// arrow has one source, and its direction follows from the list: factors move in, terms move out.
void RepmModelEvent(int32_t control, int32_t event, int32_t dialog) {
  if ((control >> 16) != 0) return;
  // These are switched together between full and custom model. The arrow is not among them: it is
  // disabled with the full model but comes back only through a selection.
  const std::initializer_list<int32_t> custom = {470, 432, 433, 436, 437, 435, 434, 438, 439, 461};
  switch (control) {
    case kFullModel:
      if (event != kEventOn) return;
      DlgDisableControl(dialog, kTermArrow);
      for (int32_t id : custom) DlgDisableControl(dialog, id);
      clearSelections(dialog, {433, 434, 437, 439});
      return continueFollows(dialog, true);
    case kCustomModel:
      if (event != kEventOn) return;
      for (int32_t id : custom) DlgEnableControl(dialog, id);
      return continueFollows(dialog, false);
    case kWithinFactors:
    case kBetweenFactors:
      if (event == kEventSelection) {
        if (control == kWithinFactors) {
          clearSelections(dialog, {kBetweenTerms, kBetweenFactors, kWithinTerms});
          DlgSetArrow(dialog, kTermArrow, 0);
        } else {
          clearSelections(dialog, {kBetweenTerms, kWithinTerms, kWithinFactors});
          DlgArrowForward(dialog, kTermArrow);
        }
      }
      if (event == kEventSelectionLost) DlgDisableControl(dialog, kTermArrow);
      // A double click is replayed as an arrow event, so that it passes through the same holding
      // of events as the button.
      if (event == kEventDoubleClick) RepmModelEvent(kTermArrow, kEventTransferIn, dialog);
      return;
    case kWithinTerms:
    case kBetweenTerms:
      if (event == kEventSelection) {
        if (control == kWithinTerms) {
          clearSelections(dialog, {kBetweenFactors, kBetweenTerms, kWithinFactors});
          DlgSetArrow(dialog, kTermArrow, 1);
        } else {
          clearSelections(dialog, {kBetweenFactors, kWithinFactors, kWithinTerms});
          DlgArrowBack(dialog, kTermArrow);
        }
        continueFollows(dialog, false);
      }
      if (event == kEventSelectionLost || event == kEventEmpty) DlgDisableControl(dialog, kTermArrow);
      if (event == kEventDoubleClick) {
        RepmModelEvent(kTermArrow, kEventTransferOut, dialog);
        DlgDisableControl(dialog, kTermArrow);
      }
      return;
    case 440: case 441: case 442: case 530: case 580:
      return continueFollows(dialog, DlgIsChecked(dialog, kFullModel));
    case kTermArrow:
      StayOpen(dialog);  // the terms are built here
      // The moves change selections in several lists, so events are held for their duration; each
      // hold needs its matching release below.
      DlgHoldEvents(1);
      termArrow(event, dialog);
      DlgHoldEvents(0);
      return;
    default: return;
  }
}

// Rebuilds the model's factor list from the source list, matching by key. A factor already known
// keeps its name, levels and partners, even if the source text has changed; a new one gets a chain
// head, so "A(3)" becomes item "A" with 3 levels. Factors no longer in the source fall away.
void vRepmModelFactorList(int32_t sourceDialog, int32_t dialog, int32_t sourceList, int32_t targetList) {
  ControlRecord* source = findControl(sourceDialog, sourceList);
  ControlRecord* target = Control(dialog, targetList);
  if (!source || !target) return;
  StringList* old = &ItemsOf(*target);
  StringList* fresh = newStringList();
  for (const Element& f : ItemsOf(*source).elements) {
    if (!f.data) continue;
    if (Element* kept = RepmFactorByKey(f.data->key, *old)) {
      SlistAdd(*fresh, kept->text, copyData(kept->data));
      continue;
    }
    VarList* data = copyData(f.data);
    VlNode* node = data ? NewVlNode(FreeChain, CopyChain, kNodeFactorChain) : nullptr;
    auto* head = node ? dlgNew<ChainRecord>("SimpleWithin", int16_t{0}, int16_t{0}, LevelsOf(f.text), nullptr) : nullptr;
    // Without a head the factor is left out and the rest go on; the unattached node and the data
    // are released separately.
    if (!head) {
      dlgDelete(node);
      releaseData(data);
      MgrOutOfMemoryBox();
      continue;
    }
    node->payload = head;
    DlgAddExtension(data, node);
    SlistAdd(*fresh, NamePart(f.text), data);
  }
  // Disposed of only after the loop, because the kept elements point into the old list.
  DlgDisposeList(old, true);
  target->current().items = fresh;
  RefreshBox(*target);
}

// Erases the targets that name one of these factors in either place. Partner counts are not
// adjusted; RepmDropModelFactors removes the records themselves.
void RepmDropFactorTargets(int32_t termList, const StringList& factors, int32_t dialog) {
  ControlRecord* T = findControl(dialog, termList);
  if (!T) return;
  for (const Element& f : factors.elements) {
    if (!f.data) continue;
    // Runs from the end so that an erased item does not shift those still to be examined.
    for (int32_t p = ItemsOf(*T).count() - 1; p >= 0; --p)
      if (const int32_t* k = targetKeys(ItemsOf(*T).elements[static_cast<size_t>(p)]); k && (k[0] == f.data->key || k[1] == f.data->key))
        EraseItem(*T, p);
  }
}

// Removes each factor and every partner record that names it in the other factors' chains. Its own
// chain goes with its item's data.
void RepmDropModelFactors(int32_t dialog, int32_t modelFactors, const StringList& factors) {
  ControlRecord* F = findControl(dialog, modelFactors);
  if (!F) return;
  StringList& list = ItemsOf(*F);
  for (const Element& f : factors.elements) {
    if (!f.data) continue;
    int32_t at = RepmFactorPosition(f.data->key, list);
    if (at < 0) continue;
    for (Element& other : list.elements)
      if (&other != &list.elements[static_cast<size_t>(at)]) RepmRemovePartner(ChainOf(other.data), f.data->key);
    EraseItem(*F, at);
  }
}

// Removes all that depends on the selected factors. They are copied first, because the originals
// are erased along the way, and the model factors go last, as the term removal is still given
// their list.
void RepmDropSelectedFactorTerms(int32_t factorList, int32_t modelFactors, int32_t modelTerms, int32_t dialog) {
  ControlRecord* source = findControl(dialog, factorList);
  ControlRecord* F = findControl(dialog, modelFactors);
  if (!source || !F) return;
  StringList* leaving = newStringList();
  for (int32_t p : Selection(dialog, factorList)) {
    // The model factor items hold the names only.
    int32_t at = DlgListFind(ItemsOf(*F), NamePart(ItemsOf(*source).elements[static_cast<size_t>(p)].text));
    if (at < 0) continue;
    const Element& e = ItemsOf(*F).elements[static_cast<size_t>(at)];
    SlistAdd(*leaving, e.text, copyData(e.data));
  }
  vTermRemoveWithVariables(modelTerms, modelFactors, 0, *leaving, dialog);
  RepmDropFactorTargets(modelTerms, *leaving, dialog);
  RepmDropModelFactors(dialog, modelFactors, *leaving);
  DlgDisposeList(leaving, true);
}

// Brings targets in step with changed level counts of the selected factors. Going from 3 levels to
// 2 erases targets at level 3; going from 2 to 4 adds those for levels 3 and 4, once for each
// partner the factor has.
void RepmUpdateFactorLevels(int32_t sourceDialog, int32_t dialog, int32_t sourceList, int32_t modelFactors,
                            int32_t modelTerms) {
  ControlRecord* source = findControl(sourceDialog, sourceList);
  ControlRecord* F = findControl(dialog, modelFactors);
  ControlRecord* T = findControl(dialog, modelTerms);
  if (!source || !F || !T) return;
  for (int32_t p : Selection(sourceDialog, sourceList)) {
    const Element& item = ItemsOf(*source).elements[static_cast<size_t>(p)];
    if (!item.data) continue;
    int32_t key = item.data->key;
    int32_t n = LevelsOf(item.text);
    Element* f = RepmFactorByKey(key, ItemsOf(*F));
    ChainRecord* head = f ? ChainOf(f->data) : nullptr;
    if (!head) continue;
    int32_t o = head->value;
    // The counts are released before the item goes, since its keys live in its data. The search
    // resumes at the same position, where the next item now stands.
    if (n < o)
      for (int32_t at = 0; (at = RepmTargetBeyond(ItemsOf(*T), key, at, n)) >= 0;) {
        const int32_t* k = targetKeys(ItemsOf(*T).elements[static_cast<size_t>(at)]);
        vRepmReleaseTarget(ItemsOf(*F), k[0], k[1]);
        EraseItem(*T, at);
      }
    // Must be stored before the additions, because RepmAddTargets takes its upper bounds from the
    // chain heads.
    head->value = n;
    if (n <= o) continue;
    // Works on copies, as RepmAddTargets can append to and remove from the chain being walked.
    std::vector<ChainRecord> partners;
    for (ChainRecord* r = head->next; r; r = r->next) partners.push_back(*r);
    // The new levels lie on the factor's own side of the pair. As first factor it starts i at o +
    // 1 with all of the partner's levels; as second it runs i from 1 and starts j at o + 1.
    for (const ChainRecord& r : partners) {
      if (r.order == 1 && r.value == key)
        RepmAddTargets(dialog, modelFactors, modelTerms, key, -1, o + 1, 0);
      else if (r.order == 1)
        RepmAddTargets(dialog, modelFactors, modelTerms, key, r.value, o + 1, 1);
      else
        RepmAddTargets(dialog, modelFactors, modelTerms, r.value, key, 1, o + 1);
    }
  }
}

}  // namespace velkdlg::repeated
