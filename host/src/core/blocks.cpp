// The single instances of the shared data blocks.
#include "host/blocks.h"

namespace host {

CmnGlb CMNGLB;
CmnSym CMNSYM;
// The token text starts as blanks because currentTokenText() trims blanks, not NULs, to find how
// much is written there; zero bytes would be quoted in messages as part of the token.
CmaSym CMASYM = [] {
  CmaSym s;
  for (char& c : s.toktext) c = ' ';
  return s;
}();
CmnDic CMNDIC;
CmaDic CMADIC = {{' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '}};
CmnMch CMNMCH;
CmnLoc CMNLOC;
CmnXy CMNXY;
CmnPrl CMNPRL = [] {
  CmnPrl p;
  for (auto& l : p.line)
    for (char& c : l) c = ' ';
  return p;
}();
CmnPrc CMNPRC;
CmnBox CMNBOX;
CmnFil CMNFIL;
CmaFil CMAFIL = [] {
  CmaFil f;
  for (char& c : f.fillabel) c = ' ';
  return f;
}();
CmnIo CMNIO = [] {
  CmnIo io;
  for (char& c : io.iofname) c = ' ';
  return io;
}();
CmnSys CMNSYS;

}  // namespace host
