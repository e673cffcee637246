// What OK and Paste wait for, and the marks an accepted sub-dialog gives a list's items.
#include <algorithm>

#include "dialogs/dlg_state.h"
#include "host/dlg/composer.h"
#include "host/dlg/lists.h"
#include "host/dlg/messages.h"

namespace host::dlg {
namespace {

std::string nameOf(const std::string& item) { return item.substr(0, item.find('(')); }

bool isMarked(const DialogRecord& d, int32_t list) {
  for (const WindowTemplate& w : d.windows)
    for (const auto& [id, mark] : w.marksOnAccept)
      if (id == list) return true;
  return false;
}

// A list in any of its blocks holds an item (a marked list only marked items); an edit or a
// hidden text holds a text. A disabled control adds nothing to the command.
bool holdsSomething(const DialogRecord& d, int32_t id) {
  bool marked = isMarked(d, id);
  for (const ControlRecord& c : d.controls) {
    if (c.id != id || !c.current().enabled) continue;
    const ValueRecord& v = c.current();
    if (c.isList()) {
      if (!v.items || v.items->count() == 0) continue;
      if (!marked || std::all_of(v.items->elements.begin(), v.items->elements.end(),
                                 [](const Element& e) { return e.text.find('(') != std::string::npos; }))
        return true;
    } else if (v.text.find_first_not_of(' ') != std::string::npos) {
      return true;
    }
  }
  return false;
}

// A factor whose range is still "(? ?)": the command would carry the question marks.
bool rangeUndefined(const DialogRecord& d) {
  const std::string undefined = resourceString(3001);
  for (const ControlRecord& c : d.controls) {
    if (!c.isList() || !c.tmpl.factorList || !c.current().items) continue;
    for (const Element& e : c.current().items->elements) {
      size_t open = e.text.find('(');
      if (open != std::string::npos && e.text.find(undefined, open) != std::string::npos) return true;
    }
  }
  return false;
}

}  // namespace

bool commandComplete(const DialogRecord& d) {
  for (int32_t id : d.required)
    if (!holdsSomething(d, id)) return false;
  return d.required.empty() || !rangeUndefined(d);
}

namespace detail {

void followCompletion(DialogRecord& d) {
  if (d.required.empty()) return;
  bool complete = commandComplete(d);
  for (ControlRecord& c : d.controls)
    if (c.tmpl.action == StandardAction::Ok || c.tmpl.action == StandardAction::Paste) c.current().enabled = complete;
}

void markOnAccept(DialogRecord& d, int32_t window) {
  for (const WindowTemplate& w : d.windows) {
    if (w.number != window) continue;
    for (const auto& [id, pattern] : w.marksOnAccept) {
      ControlRecord* list = findControl(d.number, id);
      std::string mark, problem;
      if (!list || !list->current().items || !composeText(d, pattern, mark, problem)) continue;
      std::vector<Element>& items = list->current().items->elements;
      for (size_t i = 0; i < items.size(); ++i) {
        items[i].text = nameOf(items[i].text) + (mark.empty() ? "" : "(" + mark + ")");
        if (list->onScreen && i < list->box.texts.size()) list->box.texts[i] = items[i].text;
      }
    }
  }
}

}  // namespace detail
}  // namespace host::dlg
