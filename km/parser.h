// The KM subcommand readers. Each is called with the current token at the start of the
// subcommand's body and returns with the slash or the end of the command current; `seen` says
// whether the subcommand came before in this command (each reader sets it).
#pragma once

#include "host/workarea.h"

namespace km {

using host::WorkArea;

void KmParseTimeBy(host::WorkArea& wa);
void KmParseCompare(host::WorkArea& wa, bool& seen);
void KmParseStrata(host::WorkArea& wa, bool& seen);
void KmParsePrint(host::WorkArea& wa, bool& seen);
void KmParseId(host::WorkArea& wa, bool& seen);
void KmParseTest(host::WorkArea& wa, bool& seen);
void KmParseTrend(host::WorkArea& wa, bool& seen);
void KmParsePercentiles(host::WorkArea& wa, bool& seen);
void KmParsePlot(host::WorkArea& wa, bool& seen);
void KmParseSave(host::WorkArea& wa, bool& seen);

}  // namespace km
