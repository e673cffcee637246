// HILOGLINEAR's command side: defaults, the factor list and the subcommand parser.
#pragma once

#include <cstdint>

#include "host/workarea.h"

namespace hiloglinear {

// Defaults, token stream, factor list and set-up arrays; sets err on failure.
void HlInitialise(host::WorkArea& wa);
// Parses subcommands: the whole command in the check-only pass, else up to the next DESIGN.
void HlParseSubcommands(host::WorkArea& wa, int32_t& cwcount, bool& cwvarform);
}  // namespace hiloglinear
