// HILOGLINEAR's command side: defaults, the factor list and the subcommand parser.
#pragma once

#include <cstdint>

#include "host/workarea.h"

namespace hiloglinear {

// Defaults, token stream, factor list and set-up arrays; sets err on failure.
void HlInitialise(host::WorkArea& wa);
// Parses subcommands: the whole command in the check-only pass, else up to the next DESIGN.
void HlParseSubcommands(host::WorkArea& wa, int32_t& cwcount, bool& cwvarform);
// The whole command; every way out gives back what it took.
void HlRun(host::WorkArea& wa);
// One split group's cases into the cells, the per-group resets and the data reports; false
// when the data ended before a group.
bool HlSplitGroup(host::WorkArea& wa);
}  // namespace hiloglinear
