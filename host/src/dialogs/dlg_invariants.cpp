// Consistency checks of the dialog records and the leak report of the dialog heap.
#include "host/dlg/invariants.h"
#include "host/dlg/manager.h"
#include "host/dlg/memory.h"

namespace host::dlg {

// Compares each list control's count, items and box with one another and returns a line of text
// per mismatch; leakReport does the same for dialog blocks still live. Both only read, and an
// empty result means nothing was found, which is also the answer for an unknown dialog.
std::vector<std::string> checkDialogInvariants(int32_t dialog) {
  std::vector<std::string> problems;
  const DialogRecord* d = DlgDialogTable(dialog);
  if (!d) return problems;
  for (const ControlRecord& c : d->controls) {
    std::string where = "control " + std::to_string(c.id) + (c.blockControl ? " block " + std::to_string(c.block + 1) : "");
    if (!c.isList()) continue;
    const ValueRecord& v = c.current();
    int32_t count = v.items ? v.items->count() : 0;
    // A list control keeps its item count in state, and a missing list counts as 0.
    if (v.state != count)
      problems.push_back(where + ": count " + std::to_string(v.state) + " but " + std::to_string(count) + " items");
    // Off screen the box must be empty, and the comparisons below would make no sense.
    if (!c.onScreen) {
      if (!c.box.texts.empty()) problems.push_back(where + ": a list box is kept off screen");
      continue;
    }
    if (c.box.texts.size() != c.box.selected.size()) problems.push_back(where + ": box selection out of step");
    std::vector<std::string> texts;
    if (v.items)
      for (const Element& e : v.items->elements) texts.push_back(e.text);
    // Order matters as well as content, because a box position is used directly as a list index.
    if (texts != c.box.texts) {
      std::string box, list;
      for (const auto& t : c.box.texts) box += " '" + t + "'";
      for (const auto& t : texts) list += " '" + t + "'";
      problems.push_back(where + ": list box [" + box + " ] differs from its list [" + list + " ]");
    }
    if (count > c.tmpl.maxItems) problems.push_back(where + ": more items than the list may hold");
  }
  if (holdDepth() < 0) problems.push_back("events held below zero");
  return problems;
}

std::vector<std::string> leakReport() {
  std::vector<std::string> out;
  for (const LiveBlock& b : liveBlocks()) out.push_back(b.tag + " (" + std::to_string(b.size) + " bytes)");
  return out;
}

}  // namespace host::dlg
