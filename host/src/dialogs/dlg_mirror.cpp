// The dictionary mirror of the dialog manager.
#include <strings.h>

#include "host/activefile.h"
#include "host/dlg/mirror.h"

namespace host::dlg {
namespace {

// Copies the active file's dictionary into a flat list that is searched by name, with a stamp that
// goes up at each replacement. refreshMirror builds a new list and passes it to setMirror when it
// differs from the old one, so an unchanged dictionary keeps its stamp.
bool sameEntries(const std::vector<DictEntry>& a, const std::vector<DictEntry>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].name != b[i].name || a[i].type != b[i].type || a[i].listPos != b[i].listPos) return false;
  return true;
}

}  // namespace

DictMirror& DlgDictionary() {
  static DictMirror m;
  return m;
}

void setMirror(std::vector<DictEntry> entries) {
  DictMirror& m = DlgDictionary();
  m.entries = std::move(entries);
  ++m.stamp;
}

void refreshMirror() {
  std::vector<DictEntry> entries;
  bool afterTime = false;
  int32_t position = 0;
  for (const Variable& v : activeFile().dict.entries()) {
    if (v.isContinuation()) continue;  // long strings are one entry
    // position advances after continuations are skipped: A, a two-slot B and C get 0, 1 and 2.
    DictEntry e{v.name, position++, v.isString() ? kTypeString : kTypeNumeric};
    // T_ and the variables its program makes after it carry the host-made codes.
    if (v.name == "T_") {
      e.type = kTypeTimeVariable;
      afterTime = true;
    } else if (afterTime) {
      e.type = kTypeTimeProgram;
    }
    entries.push_back(e);
  }
  DictMirror& m = DlgDictionary();
  // Stamp 0 means the mirror was never set, so even an empty dictionary is stored once.
  if (m.stamp == 0 || !sameEntries(entries, m.entries)) setMirror(std::move(entries));
}

int32_t mirrorIndex(const std::string& name) {
  const DictMirror& m = DlgDictionary();
  for (int32_t i = 0; i < m.count(); ++i)
    if (strcasecmp(m.entries[static_cast<size_t>(i)].name.c_str(), name.c_str()) == 0) return i;
  return -1;
}

}  // namespace host::dlg
