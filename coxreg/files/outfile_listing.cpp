// The writing of an output file's dictionary, the end of the command's output files, and
// their listing: a file's name and variables once it is written, or the note that it was not.
#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "coxreg/command/cox_block.h"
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

// An output file's listing, taken when its dictionary is written with the first group and
// printed only once the file is complete, so that no file is named before it exists.
struct KeptListing {
  std::string kind;
  int32_t pageLines = 0;          // lines wanted on the page before the heading
  std::vector<std::string> rows;  // one per variable; none for an empty file
};

// By unit: units are never reused within a session, so a listing kept by an interrupted
// command is never taken for another's.
std::map<int32_t, KeptListing>& keptListings() {
  static std::map<int32_t, KeptListing> kept;
  return kept;
}

void printListing(int32_t unit, const KeptListing& kept) {
  if (host::DSPLRM(1) < kept.pageLines) host::DSPLCK(1, -1);
  std::array<char, 80> line;
  velkreg::LineStart(line);
  velkreg::LineAppendText(line, kept.kind);
  velkreg::LineAppendText(line, ": ");
  appendFileName(line, unit);
  host::DSPLCK(1, 2);
  velkreg::LineEmit(1, 2, line);

  if (kept.rows.empty()) {
    velkreg::LineStart(line);
    velkreg::LineAppendText(line, "This file is empty.  ");
    velkreg::LineAppendText(line, "Do not attempt to GET this file.");
    host::DSPLCK(1, 2);
    velkreg::LineEmit(1, 2, line);
    return;
  }
  velkreg::LineStart(line);
  velkreg::LineAppendText(line, "  Variable  Label");
  host::DSPLCK(1, 3);
  velkreg::LineEmit(1, 2, line);
  host::DSPLST(1, 1, " ", 1);
  for (const std::string& row : kept.rows) {
    velkreg::LineStart(line);
    velkreg::LineAppendText(line, row);
    host::DSPLCK(1, 1);
    velkreg::LineEmit(1, 1, line);
  }
}

void printUnwrittenNote(std::string_view kind, int32_t unit) {
  std::array<char, 256> line;
  velkreg::LineStart(line);
  velkreg::LineAppendText(line, kind);
  velkreg::LineAppendText(line, " ");
  appendFileName(line, unit);
  velkreg::LineAppendText(line, " was not written: the command ended with an error.");
  host::DSPLCK(1, 1);
  velkreg::LineEmit(1, 1, line);
}

}  // namespace

void CxOutfileListing(host::WorkArea& /*wa*/, std::string_view kind, int32_t unit) {
  KeptListing kept;
  kept.kind = kind;
  kept.pageLines = std::min(20, host::CMNDIC.dicextra + 9);
  const int32_t entries = host::DICGNV();
  if (entries > 0) writeDictionary(kind, unit);
  std::array<char, 80> line;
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
    kept.rows.emplace_back(velkreg::LineText(line));
  }
  keptListings()[unit] = std::move(kept);
}

void CxFinishOutputFiles(bool commit) {
  const CoxBlock& b = CXBLK;
  const std::pair<std::string_view, int32_t> files[] = {{"Coefficients file", b.coefunit},
                                                        {"Table file", b.tabunit}};
  if (commit) {
    for (const auto& [kind, unit] : files)
      if (unit != 0) host::FICLOS(unit);
    commit = !host::CMNGLB.errflag;  // a file that could not be completed (754)
  }
  for (const auto& [kind, unit] : files) {
    if (unit == 0) continue;
    if (!commit) {
      host::FDELET(unit);  // also gives back what a completed file replaced
      printUnwrittenNote(kind, unit);
    } else if (auto kept = keptListings().find(unit); kept != keptListings().end()) {
      printListing(unit, kept->second);
    }
  }
  keptListings().clear();
}

}  // namespace cox
