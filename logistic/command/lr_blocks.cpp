// The three LOGISTIC REGRESSION data blocks and their per-command initialisers.
#include "logistic/command/lr_blocks.h"

namespace lgr {

LrOptions LROPT;
LrModelState LRMOD;
LrSplitState LRSPL;

// Every field has its default in the declaration, so a fresh value is the whole default set.
void LrSetDefaultOptions() { LROPT = LrOptions{}; }
void LrClearModelState() { LRMOD = LrModelState{}; }
void LrClearSplitState() { LRSPL = LrSplitState{}; }

}  // namespace lgr
