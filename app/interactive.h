// The interactive prompt: line editing and history (GNU readline), commands run as each one
// is complete.
#pragma once

namespace velk {

void runInteractive();

}  // namespace velk
