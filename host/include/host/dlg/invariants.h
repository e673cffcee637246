// Consistency checks run after every scripted event: every on-screen list box equals its live
// string list, list counts agree, and no block is left behind at the end.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace host::dlg {

// The problems found in a dialog's records, empty when they are consistent.
std::vector<std::string> checkDialogInvariants(int32_t dialog);
// The blocks still allocated, as "tag (size)" texts.
std::vector<std::string> leakReport();

}  // namespace host::dlg
