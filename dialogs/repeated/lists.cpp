// List helpers of the repeated-measures dialogs: every change goes to the string list and, while
// the list is on screen, to its box at the same place, so that the two never disagree.
#include <algorithm>
#include <cctype>
#include <sstream>

#include "dialogs/common/records.h"
#include "dialogs/repeated/repeated.h"

namespace velkdlg::repeated {
using namespace host::dlg;

// Yields null when the control has no index in the dialog, so callers that take an id from outside
// test the pointer before using it.
ControlRecord* Control(int32_t dialog, int32_t id) {
  return ControlIndex(dialog, id) < 0 ? nullptr : findControl(dialog, id);
}

// A record without a list gets an empty one here, so callers never test for null. The reference
// goes stale as soon as current().items is replaced.
StringList& ItemsOf(ControlRecord& c) {
  ValueRecord& v = c.current();
  if (!v.items) v.items = newStringList();
  return *v.items;
}

int32_t ItemCount(int32_t dialog, int32_t id) {
  ControlRecord* c = findControl(dialog, id);
  return c && c->current().items ? c->current().items->count() : 0;
}

std::vector<int32_t> Selection(int32_t dialog, int32_t id) {
  ControlRecord* c = findControl(dialog, id);
  return c && c->onScreen ? WinListGetSel(c->box) : std::vector<int32_t>{};
}

bool HasSelection(int32_t dialog, int32_t id) { return !Selection(dialog, id).empty(); }

bool IsSelected(const ControlRecord& c, int32_t position) {
  return c.onScreen && position >= 0 && position < static_cast<int32_t>(c.box.selected.size()) &&
         c.box.selected[static_cast<size_t>(position)];
}

void SetSelected(ControlRecord& c, int32_t position, bool on) {
  if (c.onScreen && position >= 0 && position < static_cast<int32_t>(c.box.selected.size()))
    c.box.selected[static_cast<size_t>(position)] = on;
}

// For list controls the state field carries the item count, so every insertion, removal or rebuild
// has to end here.
void SyncCount(ControlRecord& c) {
  if (c.isList()) c.current().state = static_cast<int16_t>(ItemsOf(c).count());
}

// A position outside the list means append: with 4 items, both -1 and 9 become 4. The box goes
// first, so when it refuses the row the list is untouched and the caller still holds data.
bool InsertItem(ControlRecord& c, int32_t position, std::string text, VarList* data, bool selected) {
  StringList& l = ItemsOf(c);
  if (position < 0 || position > l.count()) position = l.count();
  if (c.onScreen) {
    if (!WinListAdd(c.box, position, text)) {
      MgrWarningBox(5078, 0);
      return false;
    }
    c.box.selected[static_cast<size_t>(position)] = selected;
  }
  l.elements.insert(l.elements.begin() + position, Element{std::move(text), data, 0});
  SyncCount(c);
  return true;
}

bool ReplaceText(ControlRecord& c, int32_t position, std::string text) {
  StringList& l = ItemsOf(c);
  if (position < 0 || position >= l.count()) return false;
  // The fresh row has its own selection flag, so the old flag is read before the insertion and put
  // back after the deletion.
  if (c.onScreen) {
    // The new text goes in at the place, the old one is deleted behind it.
    bool selected = IsSelected(c, position);
    if (!WinListAdd(c.box, position, text)) {
      MgrWarningBox(5078, 0);
      return false;
    }
    WinListDelete(c.box, position + 1);
    c.box.selected[static_cast<size_t>(position)] = selected;
  }
  l.elements[static_cast<size_t>(position)].text = std::move(text);
  return true;
}

// On success the element takes over data; on false nothing has changed and data stays with the
// caller.
bool ReplaceItem(ControlRecord& c, int32_t position, std::string text, VarList* data) {
  if (!ReplaceText(c, position, std::move(text))) return false;
  Element& e = ItemsOf(c).elements[static_cast<size_t>(position)];
  // The same pointer may be handed back in, and releasing it then would leave the element pointing
  // at freed data.
  if (e.data != data) releaseData(e.data);
  e.data = data;
  return true;
}

// Set keepData when the element's data lives on elsewhere; otherwise it is released before the
// element goes.
void EraseItem(ControlRecord& c, int32_t position, bool keepData) {
  StringList& l = ItemsOf(c);
  if (position < 0 || position >= l.count()) return;
  if (!keepData) releaseData(l.elements[static_cast<size_t>(position)].data);
  l.elements.erase(l.elements.begin() + position);
  if (c.onScreen) WinListDelete(c.box, position);
  SyncCount(c);
}

// Rebuilds the box from the string list, each row appended through position -1. Off screen only
// the count is brought up to date.
void RefreshBox(ControlRecord& c) {
  if (c.onScreen) {
    WinListClear(c.box);
    for (const Element& e : ItemsOf(c).elements) WinListAdd(c.box, -1, e.text);
  }
  SyncCount(c);
}

void StayOpen(int32_t dialog) {
  if (DialogRecord* d = DlgDialogTable(dialog)) d->stayOpen = 1;
}

bool MainExists() {
  const DialogRecord* d = DlgDialogTable(kMainDialog);
  return d && d->stamp > 0;
}

int32_t MainWindow() { return MainExists() ? DlgDialogHandle(kMainDialog) : 0; }

// "time(2)" gives "time". Without a parenthesis find returns npos, and substr then yields the
// whole text.
std::string NamePart(const std::string& text) { return text.substr(0, text.find('(')); }

// Keeps the parenthesis, "time(2)" giving "(2)", so that NamePart and IndexPart joined give the
// text back.
std::string IndexPart(const std::string& text) {
  size_t at = text.find('(');
  return at == std::string::npos ? std::string() : text.substr(at);
}

bool IsFree(const std::string& text) { return !text.empty() && text[0] == '_'; }

// Read whole, wherever it is used, so that every routine writes and recognises the same text.
std::string Placeholder() { return resourceString(kPlaceholderString); }

// The sizes are compared first because std::equal reads as many characters from b as a has. The
// casts keep negative char values out of toupper, where they are undefined.
bool SameName(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
         });
}

// "a(1 3)" counts 3 - 1 + 1 = 3 levels, and a single number as in "a(4)" is itself the count. A
// reversed range such as "(5 2)" gives -2 and is clamped to 0; text without a readable number in
// parentheses also gives 0.
int32_t LevelsOf(const std::string& text) {
  if (text.find(resourceString(kUndefinedRange)) != std::string::npos) return 1;
  size_t open = text.find('('), close = text.find(')', open == std::string::npos ? 0 : open);
  if (open == std::string::npos || close == std::string::npos) return 0;
  std::istringstream in(text.substr(open + 1, close - open - 1));
  long long lo = 0, hi = 0;
  if (!(in >> lo)) return 0;
  if (!(in >> hi)) return static_cast<int32_t>(std::clamp<long long>(lo, 0, INT32_MAX));
  return static_cast<int32_t>(std::clamp<long long>(hi - lo + 1, 0, INT32_MAX));
}

}  // namespace velkdlg::repeated
