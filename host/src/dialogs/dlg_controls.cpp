// Control and list services of the dialog manager: lookup, enabling, checks, texts, lists
// kept in step with their boxes, arrows and transfer.
#include <algorithm>
#include <cstdlib>

#include "dialogs/dlg_state.h"
#include "host/dlg/lists.h"
#include "host/dlg/messages.h"
#include "host/dlg/mirror.h"

namespace host::dlg {
using detail::state;

namespace {

// Finds a dialog's controls by id and reads or changes their values, with the item lists kept in
// step with their boxes. Lookups go through DlgFindControl, which settles an id that repeats
// across blocks by the block now chosen, and the work is then done on the control's current()
// value. Adding, removing, clearing and transferring change the StringList and, for a control on
// screen, its box at the same positions, and finish with detail::syncCount. Data attached to an
// item passes to the list with a successful add and travels with the item in a transfer.
int32_t currentBlock(const DialogRecord& d, int32_t blockControl) {
  for (const ControlRecord& c : d.controls)
    if (c.id == blockControl && c.blockControl == 0) return c.current().state;
  return 0;
}

ValueRecord* value(int32_t dialog, int32_t id) {
  ControlRecord* c = findControl(dialog, id);
  return c ? &c->current() : nullptr;
}

// The list's items, made when a list had none.
StringList& items(ControlRecord& c) {
  // Callers get a reference that is never null, so even a mere count gives a listless control an
  // empty list.
  ValueRecord& v = c.current();
  if (!v.items) v.items = newStringList();
  return *v.items;
}

}  // namespace

// Returns an index into the dialog's controls, or -1 when the dialog or the control is unknown.
// Controls of several blocks may share an id; the one whose block equals the state of its block
// control wins. With that state at 1, an id present in blocks 0 and 1 gives the record of block 1.
int32_t DlgFindControl(int32_t dialog, int32_t id) {
  const DialogRecord* d = detail::dialog(dialog);
  if (!d) return -1;
  for (size_t i = 0; i < d->controls.size(); ++i) {
    const ControlRecord& c = d->controls[i];
    if (c.id == id && (c.blockControl == 0 || c.block == currentBlock(*d, c.blockControl)))
      return static_cast<int32_t>(i);
  }
  return -1;
}

// The pointer leads to the dialog's own record, so writing through it changes the dialog. The same
// id can lead to another record once the block control's state changes.
ControlRecord* findControl(int32_t dialog, int32_t id) {
  int32_t i = DlgFindControl(dialog, id);
  return i < 0 ? nullptr : &detail::dialog(dialog)->controls[static_cast<size_t>(i)];
}

// The dialog must exist, as its pointer is used untested. An index outside the controls throws
// std::out_of_range, a negative one too, since it turns into a huge size_t.
ControlRecord& controlAt(int32_t dialog, int32_t index) {
  return detail::dialog(dialog)->controls.at(static_cast<size_t>(index));
}

int32_t DlgControlWindow(int32_t dialog, int32_t id) {
  ControlRecord* c = findControl(dialog, id);
  return c && c->onScreen ? c->window : 0;
}

// An existing block control counts as at least one block, even with a counter of 0; a result of 0
// means that the control was not found.
int32_t DlgBlockCount(int32_t dialog, int32_t blockControl) {
  ControlRecord* c = findControl(dialog, blockControl);
  return c ? std::max(c->current().counter, 1) : 0;
}

void DlgEnableControl(int32_t dialog, int32_t id) {
  if (ValueRecord* v = value(dialog, id)) v->enabled = true;
}
void DlgDisableControl(int32_t dialog, int32_t id) {
  if (ValueRecord* v = value(dialog, id)) v->enabled = false;
}
bool DlgIsChecked(int32_t dialog, int32_t id) {
  ValueRecord* v = value(dialog, id);
  return v && v->state != 0;
}
void DlgCheck(int32_t dialog, int32_t id) {
  if (ValueRecord* v = value(dialog, id)) v->state = 1;
}
void DlgUncheck(int32_t dialog, int32_t id) {
  if (ValueRecord* v = value(dialog, id)) v->state = 0;
}

// Options sharing a nonzero group exclude one another, so the whole group is switched off before
// this one goes on. Group 0 stands for no group, and the other options then keep their state.
void DlgSelectOption(int32_t dialog, int32_t id) {
  ControlRecord* c = findControl(dialog, id);
  if (!c) return;
  if (c->tmpl.group != 0)
    for (ControlRecord& o : detail::dialog(dialog)->controls)
      if (o.kind == ControlKind::Option && o.tmpl.group == c->tmpl.group) o.current().state = 0;
  c->current().state = 1;
}

void DlgSetFocus(int32_t dialog, int32_t id) {
  DialogRecord* d = detail::dialog(dialog);
  if (!d) return;
  // Focus is matched by id alone, without regard to blocks, and an id that no control has takes
  // the focus from all of them.
  for (ControlRecord& c : d->controls) c.focused = c.id == id;
}

void DlgSetControlText(int32_t dialog, int32_t id, std::string_view text) {
  if (ValueRecord* v = value(dialog, id)) v->text = std::string(text);
}

void DlgSetTextResource(int32_t dialog, int32_t id, int32_t stringNumber) {
  DlgSetControlText(dialog, id, stringNumber == 0 ? std::string() : resourceString(stringNumber));
}

// Writes the stored value, not the current() one that the other setters change. The group's other
// options are cleared there too, so that the stored values keep a single choice.
void DlgPresetControl(int32_t dialog, int32_t id, int32_t value) {
  ControlRecord* c = findControl(dialog, id);
  if (!c) return;
  if (c->kind == ControlKind::Option && c->tmpl.group != 0)
    for (ControlRecord& o : detail::dialog(dialog)->controls)
      if (o.kind == ControlKind::Option && o.tmpl.group == c->tmpl.group) o.stored.state = 0;
  c->stored.state = static_cast<int16_t>(value);
}

void DlgCopyControl(int32_t fromDialog, int32_t fromId, int32_t toDialog, int32_t toId) {
  ControlRecord* from = findControl(fromDialog, fromId);
  ControlRecord* to = findControl(toDialog, toId);
  if (!from || !to || from == to) return;
  ValueRecord& src = from->current();
  ValueRecord& dst = to->current();
  // The copy is made before the target is touched, so running out of memory leaves the target as
  // it was. Each control then owns a list of its own.
  StringList* copy = src.items ? DlgCopyList(*src.items) : nullptr;
  if (src.items && !copy) {
    MgrOutOfMemoryBox();
    return;
  }
  DlgDisposeList(dst.items, true);
  dst.enabled = src.enabled;
  dst.state = src.state;
  dst.text = src.text;
  dst.items = copy;
  // The box still shows the old items and must be refilled from the copy to match the new list.
  if (to->onScreen && to->isList()) {
    WinListClear(to->box);
    if (copy)
      for (const Element& e : copy->elements) WinListAdd(to->box, -1, e.text);
  }
}

int32_t DlgCurrentItem(int32_t dialog, int32_t listButton) {
  ValueRecord* v = value(dialog, listButton);
  return v ? v->state : -1;
}

void DlgRedrawControl(int32_t, int32_t) {}

void DlgAttachList(int32_t dialog, int32_t control, int32_t code) { state().attached[{dialog, control}] = code; }

int32_t attachedCode(int32_t dialog, int32_t control) {
  auto it = state().attached.find({dialog, control});
  return it == state().attached.end() ? 0 : it->second;
}

bool DlgGetItemText(int32_t dialog, int32_t listButton, std::string& text) {
  ControlRecord* c = findControl(dialog, listButton);
  int32_t i = c ? c->current().state : -1;
  // A state outside the choices, such as -1, has no text: the error box appears and the caller's
  // string stays unchanged.
  if (!c || i < 0 || i >= static_cast<int32_t>(c->choices.size())) {
    MgrInternalErrorBox(3346);
    return false;
  }
  text = c->choices[static_cast<size_t>(i)];
  return true;
}

// Needs the list on screen, because the selection lives in its box. With several items selected
// only the first counts.
void DlgLinkControls(int32_t dialog, int32_t edit, int32_t list, int32_t mode) {
  ControlRecord* l = findControl(dialog, list);
  ValueRecord* e = value(dialog, edit);
  if (!l || !e || !l->onScreen) return;
  std::vector<int32_t> sel = WinListGetSel(l->box);
  if (sel.empty()) return;
  const std::string text = l->box.texts[static_cast<size_t>(sel.front())];
  // Mode 2 inserts the name where the caret stands, which headless is the end of the text;
  // otherwise the edit takes the selected item's text.
  if (mode == 2)
    e->text += text.substr(0, text.find('('));
  else
    DlgSetControlText(dialog, edit, text);
}

StringList* DlgVariableNames(int32_t, int32_t, int32_t) {
  StringList* names = newStringList();
  for (const DictEntry& e : DlgDictionary().entries) SlistAdd(*names, e.name, nullptr);
  return names;
}

int32_t DlgCheckValue(int32_t dialog, int32_t id, int32_t message) {
  ControlRecord* c = findControl(dialog, id);
  // Only a filled edit field in number mode is tested; the rest passes with 1, a missing control
  // included.
  if (!c || c->kind != ControlKind::Edit || c->current().inputMode != kInputNumbers || c->current().text.empty()) return 1;
  const std::string& t = c->current().text;
  char* end = nullptr;
  std::strtod(t.c_str(), &end);
  // strtod must have read something and stopped at the very end: "12.5" passes, while "12x" stops
  // at the x and is refused.
  if (end != t.c_str() && *end == '\0') return 1;
  // The box comes before the clearing because t refers to the field's own text and would be empty
  // afterwards.
  MgrErrorBox(message, t);
  c->current().text.clear();
  return 0;
}

void DlgRefreshControl(int32_t, int32_t) {}

void WinSelectItemText(int32_t dialog, int32_t edit, int32_t from, int32_t to) {
  if (ControlRecord* c = findControl(dialog, edit)) {
    c->selectFrom = from;
    c->selectTo = to;
  }
}

// On true the list has taken over the data; on false neither list nor box has changed. A position
// below 0 or past the end appends.
bool addListItem(int32_t dialog, int32_t list, std::string text, VarList* data, int32_t position) {
  ControlRecord* c = findControl(dialog, list);
  if (!c) return false;
  StringList& l = items(*c);
  if (position < 0 || position > l.count()) position = l.count();
  // The maximum is tested first, so a full list never reaches the box, and the box must accept the
  // text before the list takes it. In the other order a refusal would leave an item that the box
  // lacks.
  if (l.count() >= c->tmpl.maxItems || (c->onScreen && !WinListAdd(c->box, position, text))) {
    MgrWarningBox(5078, 0);
    return false;  // the caller keeps the data
  }
  l.elements.insert(l.elements.begin() + position, Element{std::move(text), data, 0});
  detail::syncCount(*c);
  return true;
}

void removeListItem(int32_t dialog, int32_t list, int32_t position) {
  ControlRecord* c = findControl(dialog, list);
  if (!c) return;
  DlgListDeleteAt(items(*c), position);
  if (c->onScreen) WinListDelete(c->box, position);
  detail::syncCount(*c);
}

// Rebuilds the list from the dictionary mirror. Entries with a negative listPos are left out and
// the rest go in by listPos: positions 2, -1 and 0 give the entries 2, then 0. A failure ends the
// filling but keeps what was already added.
void DlgFillVariableList(int32_t dialog, int32_t list) {
  ControlRecord* c = findControl(dialog, list);
  if (!c) return;
  DlgClearList(dialog, list);
  const DictMirror& m = DlgDictionary();
  std::vector<int32_t> order;
  for (int32_t i = 0; i < m.count(); ++i)
    if (m.entries[static_cast<size_t>(i)].listPos >= 0) order.push_back(i);
  std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
    return m.entries[static_cast<size_t>(a)].listPos < m.entries[static_cast<size_t>(b)].listPos;
  });
  for (int32_t i : order) {
    const DictEntry& e = m.entries[static_cast<size_t>(i)];
    // A lo of 1 skips the string variables, 2 skips all others, and other values let both through.
    if ((c->lo == 1 && e.type == kTypeString) || (c->lo == 2 && e.type != kTypeString)) continue;
    // The data carries the entry's index in the mirror, by which mirrorPosition and passesFilter
    // later find the variable again.
    VarList* data = newVariableData(i);
    if (!data) {
      MgrOutOfMemoryBox();
      return;
    }
    if (!addListItem(dialog, list, e.name, data)) {
      // The list did not take the item, so its data still belongs here and would leak without this
      // release.
      releaseData(data);
      return;
    }
  }
}

void DlgClearList(int32_t dialog, int32_t list) {
  ControlRecord* c = findControl(dialog, list);
  if (!c) return;
  StringList& l = items(*c);
  // The data must be released while the elements still hold the pointers to it.
  for (Element& e : l.elements) releaseData(e.data);
  l.elements.clear();
  if (c->onScreen) WinListClear(c->box);
  detail::syncCount(*c);
}

void DlgListReplaced(int32_t dialog, int32_t list) {
  ControlRecord* c = findControl(dialog, list);
  if (!c || !c->onScreen) return;
  std::vector<int32_t> sel = WinListGetSel(c->box);
  // Removal runs from the back so that the remaining positions stay valid: with 1 and 3 selected,
  // taking out 1 first would move item 3 to 2.
  for (auto it = sel.rbegin(); it != sel.rend(); ++it) removeListItem(dialog, list, *it);
}

void DlgSelectItem(int32_t dialog, int32_t list, int32_t position) {
  ControlRecord* c = findControl(dialog, list);
  if (c && position >= 0 && position < WinListCountAll(c->box)) c->box.selected[static_cast<size_t>(position)] = true;
}

void DlgClearSelection(int32_t dialog, int32_t list) {
  ControlRecord* c = findControl(dialog, list);
  if (c) std::fill(c->box.selected.begin(), c->box.selected.end(), false);
}

void DlgShowListItem(int32_t, int32_t, int32_t) {}  // nothing scrolls headless

void DlgArrowForward(int32_t dialog, int32_t arrow) { DlgSetArrow(dialog, arrow, 0); }
void DlgArrowBack(int32_t dialog, int32_t arrow) { DlgSetArrow(dialog, arrow, 1); }
void DlgSetArrow(int32_t dialog, int32_t arrow, int32_t back) {
  if (ValueRecord* v = value(dialog, arrow)) {
    v->state = back ? kArrowBack : kArrowForward;
    v->enabled = true;
  }
}

namespace {

std::string nameOf(const std::string& text) { return text.substr(0, text.find('(')); }

int32_t mirrorPosition(const Element& e) {
  const DictMirror& m = DlgDictionary();
  // An item without a usable dictionary key gets the entry count, which puts it behind the
  // variables that have a list position.
  if (!e.data || e.data->key < 0 || e.data->key >= m.count()) return m.count();
  return m.entries[static_cast<size_t>(e.data->key)].listPos;
}

// A filter of 2 admits strings, another nonzero filter admits the rest. Items that cannot be
// traced to a dictionary entry pass, as their type is unknown.
bool passesFilter(const ControlRecord& target, const Element& e) {
  if (target.tmpl.typeFilter == 0 || !e.data) return true;
  const DictMirror& m = DlgDictionary();
  if (e.data->key < 0 || e.data->key >= m.count()) return true;
  bool isString = m.entries[static_cast<size_t>(e.data->key)].type == kTypeString;
  return target.tmpl.typeFilter == 2 ? isString : !isString;
}

}  // namespace

void pointArrowsAt(int32_t dialog, int32_t list) {
  DialogRecord* d = detail::dialog(dialog);
  ControlRecord* l = findControl(dialog, list);
  if (!d || !l) return;
  bool selected = WinListCountSel(l->box) > 0;
  for (ControlRecord& a : d->controls) {
    if (a.kind != ControlKind::Arrow || !a.onScreen || (a.tmpl.from != list && a.tmpl.to != list)) continue;
    // The arrow points away from the given list: forward if the list is its source, back if it is
    // its target. Only a selection in the source enables it, and nothing here disables it.
    a.current().state = a.tmpl.from == list ? kArrowForward : kArrowBack;
    if (a.tmpl.from == list && selected) a.current().enabled = true;
  }
}

// Moves the selected items across an arrow, inwards for every event but kEventTransferOut. The
// items are first chosen, then taken out of the source, then inserted in the target; the counts
// are brought up to date before the notices go out.
void DlgHandleTransfer(int32_t dialog, int32_t arrow, int32_t event) {
  DialogRecord* d = detail::dialog(dialog);
  ControlRecord* a = findControl(dialog, arrow);
  if (!d || !a) return;
  bool in = event != kEventTransferOut;
  int32_t fromId = in ? a->tmpl.from : a->tmpl.to;
  int32_t toId = in ? a->tmpl.to : a->tmpl.from;
  ControlRecord* from = findControl(dialog, fromId);
  ControlRecord* to = findControl(dialog, toId);
  if (!from || !to || !from->onScreen || !to->onScreen) return;
  // Has to be read before the insertion, since it decides whether the target reports its first
  // item.
  bool wasEmpty = items(*to).count() == 0;
  std::vector<int32_t> sel = WinListGetSel(from->box);
  std::vector<Element> moving;
  for (int32_t i : sel) {
    const Element& e = items(*from).elements[static_cast<size_t>(i)];
    // Filter and maximum apply only on the way in. With 3 items in a target that holds 5, four
    // selected items that pass the filter yield two moves: the third meets 3 + 2 >= 5 and stays
    // behind.
    if (in && (!passesFilter(*to, e) || items(*to).count() + static_cast<int32_t>(moving.size()) >= to->tmpl.maxItems)) continue;
    moving.push_back(e);
  }
  if (moving.empty()) return;
  // Out of the source without releasing the data: it moves with the text.
  for (auto it = sel.rbegin(); it != sel.rend(); ++it) {
    StringList& l = items(*from);
    const Element& e = l.elements[static_cast<size_t>(*it)];
    bool moved = std::any_of(moving.begin(), moving.end(), [&](const Element& m) { return m.data == e.data && m.text == e.text; });
    if (!moved) continue;
    l.elements.erase(l.elements.begin() + *it);
    WinListDelete(from->box, *it);
  }
  DlgClearSelection(dialog, toId);
  for (Element& e : moving) {
    // Moving in for a factor list adds a parenthesised pair of placeholders after the name; moving
    // out cuts the text back to the name, so such marks do not return to the source.
    std::string text = in && a->tmpl.factorList ? nameOf(e.text) + "(" + resourceString(3001) + " " + resourceString(3001) + ")"
                                                : (in ? e.text : nameOf(e.text));
    StringList& l = items(*to);
    int32_t at = l.count();
    if (!in)  // back in mirror order
      for (int32_t i = 0; i < l.count(); ++i)
        if (mirrorPosition(l.elements[static_cast<size_t>(i)]) > mirrorPosition(e)) {
          at = i;
          break;
        }
    l.elements.insert(l.elements.begin() + at, Element{text, e.data, e.word});
    WinListAdd(to->box, at, text);
    // Items moved in arrive selected, items moved back do not.
    to->box.selected[static_cast<size_t>(at)] = in;
  }
  detail::syncCount(*from);
  detail::syncCount(*to);
  if (wasEmpty) detail::notice(*d, toId, kEventFirstItem);
  if (items(*from).count() == 0) detail::notice(*d, fromId, kEventEmpty);
}

void DlgHandlePairs(int32_t dialog, const std::vector<std::pair<int32_t, int32_t>>& pairs) {
  for (auto [a, b] : pairs) {
    ValueRecord* va = value(dialog, a);
    ValueRecord* vb = value(dialog, b);
    // The second control is enabled only while the first is both enabled and on. Pairs take effect
    // in order, so a chain must run from the top: with (1,2) before (2,3), switching 1 off
    // disables 2 and then 3 in one pass.
    if (va && vb) vb->enabled = va->enabled && va->state != 0;
  }
}

}  // namespace host::dlg
