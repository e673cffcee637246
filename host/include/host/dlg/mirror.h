// The dictionary mirror the dialogs read: entries {name, list position, type} and a stamp
// that changes whenever the active file's dictionary does.
#pragma once

#include "host/dlg/records.h"

namespace host::dlg {

DictMirror& DlgDictionary();
// Rebuilds the mirror from the active file; the stamp moves on only when the entries change.
void refreshMirror();
// Tests: a mirror given directly (its stamp moves on).
void setMirror(std::vector<DictEntry> entries);
// The mirror index of a name (any case), -1 when absent.
int32_t mirrorIndex(const std::string& name);

}  // namespace host::dlg
