// The listing of an output file's variables, the writing of its dictionary, and the note
// on a file that a failed command does not write.
#include <algorithm>
#include <array>
#include <cstring>
#include <span>
#include <string_view>

#include "coxreg/files/output_files.h"
#include "coxreg/shared/output_line.h"
#include "host/blocks.h"
#include "host/dict.h"
#include "host/editing.h"
#include "host/files.h"
#include "host/listing.h"

namespace cox {
namespace {

// Writes the selected dictionary as the file's dictionary, labelled by `kind` and unweighted;
// the current-file state is put back afterwards.
void writeDictionary(std::string_view kind, int32_t unit) {
  char savedLabel[sizeof host::CMAFIL.fillabel];
  std::memcpy(savedLabel, host::CMAFIL.fillabel, sizeof savedLabel);
  const int32_t savedMode = host::CMNFIL.filmode;
  const int32_t savedWeight = host::CMNGLB.wgtvar;
  std::memset(host::CMAFIL.fillabel, ' ', sizeof host::CMAFIL.fillabel);
  std::memcpy(host::CMAFIL.fillabel, kind.data(), std::min(kind.size(), sizeof savedLabel));
  host::CMNFIL.filmode = -1;
  host::CMNGLB.wgtvar = 0;
  host::SVDIC(unit, false, true, false);
  std::memcpy(host::CMAFIL.fillabel, savedLabel, sizeof savedLabel);
  host::CMNFIL.filmode = savedMode;
  host::CMNGLB.wgtvar = savedWeight;
}

void appendFileName(std::span<char> line, int32_t unit) {
  host::FINFO2(unit, "        ");
  const std::string_view fileName(host::CMNIO.iofname, sizeof host::CMNIO.iofname);
  velkreg::LineAppendName(line, fileName, 1, host::ICHWDN(fileName, int32_t(fileName.size()), ' '));
}

}  // namespace

void CxOutfileListing(host::WorkArea& /*wa*/, std::string_view kind, int32_t unit) {
  const int32_t entries = host::DICGNV();
  if (host::DSPLRM(1) < std::min(20, host::CMNDIC.dicextra + 9)) host::DSPLCK(1, -1);
  std::array<char, 80> line;
  velkreg::LineStart(line);
  velkreg::LineAppendText(line, kind);
  velkreg::LineAppendText(line, ": ");
  appendFileName(line, unit);
  host::DSPLCK(1, 2);
  velkreg::LineEmit(1, 2, line);

  if (entries == 0) {
    velkreg::LineStart(line);
    velkreg::LineAppendText(line, "This file is empty.  ");
    velkreg::LineAppendText(line, "Do not attempt to GET this file.");
    host::DSPLCK(1, 2);
    velkreg::LineEmit(1, 2, line);
    return;
  }
  writeDictionary(kind, unit);

  velkreg::LineStart(line);
  velkreg::LineAppendText(line, "  Variable  Label");
  host::DSPLCK(1, 3);
  velkreg::LineEmit(1, 2, line);
  host::DSPLST(1, 1, " ", 1);
  std::array<char, 70> label;
  for (int32_t i = 1; i <= entries; ++i) {
    host::DICGET(i);
    if (host::CMNDIC.width < 0) continue;  // the rest of a long string
    int32_t length = 0;
    host::VRLABG(int32_t(label.size()), label, length);
    velkreg::LineStart(line);
    velkreg::LineAppendText(line, "  ");
    velkreg::LineAppendText(line, std::string_view(host::CMADIC.varname, 8));
    velkreg::LineAppendText(line, "  ");
    if (length > 0) velkreg::LineAppendText(line, std::string_view(label.data(), length));
    host::DSPLCK(1, 1);
    velkreg::LineEmit(1, 1, line);
  }
}

void CxUnwrittenFileNote(std::string_view kind, int32_t unit) {
  std::array<char, 256> line;
  velkreg::LineStart(line);
  velkreg::LineAppendText(line, kind);
  velkreg::LineAppendText(line, " ");
  appendFileName(line, unit);
  velkreg::LineAppendText(line, " was not written: the command ended with an error.");
  host::DSPLCK(1, 1);
  velkreg::LineEmit(1, 1, line);
}

}  // namespace cox
