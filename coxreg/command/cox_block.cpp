// The Cox regression data block and its per-command defaults.
#include "coxreg/command/cox_block.h"

namespace cox {

CoxBlock CXBLK;

void CxSetBlockDefaults() {
  CoxBlock& b = CXBLK;
  b.timevar = 0;
  b.blklist = 0;
  b.nblkin = 0;
  b.varset = 0;
  b.ctrtab = 0;
  b.ctrnvar = 0;
  b.nctr = 0;
  b.maxiter = 20;
  b.token = 0;
  b.statvar = 0;
  b.stnevent = 0;
  b.stnrange = 0;
  b.strange = 0;
  b.stratvar = 0;
  b.tvar = 0;
  b.cattab = 0;
  // The tables the checks build: no index of an earlier command may survive a parse error.
  b.trmtab = b.ntrm = b.methtab = b.nblock = b.ncatv = 0;
  b.misslist = b.nmiss = b.nmissx = 0;
  b.ptllst = 0;
  b.patx = 0;
  b.nsave = 0;
  b.svnvar = 0;
  b.coefunit = 0;
  b.tabunit = 0;
  b.bcon = 0.0001;
  b.lcon = 0.0000001;
  b.toler = 0.00001;
  b.pin = 0.05;
  b.pout = 0.1;
  b.cilevel = -1.0;
  b.prtcorr = false;
  b.prtsumm = false;
  b.prtdef = true;
  b.prtall = false;
  b.prtbase = false;
  b.external = false;
  b.inclmiss = false;
  b.plotflag[0] = b.plotflag[1] = b.plotflag[2] = false;
  b.wantsurv = false;
  b.wantse = false;
}

}  // namespace cox
