// Helpers of the KM tests.
#include "km_support.h"

#include <cmath>
#include <fstream>

#include "host/errors.h"
#include "host/listing.h"
#include "host/session.h"
#include "host/workarea.h"
#include "km.h"
#include "processor/processor.h"

namespace kmtest {

namespace {
// Results of the latest runKm, replaced on every run and left alone by runHost. The accessors
// below read them.
std::vector<std::string> gListing;
std::vector<int32_t> gMessages;
std::vector<std::string> gNotes;

// Quotes are dropped and protect the commas between them: a,"b,c", gives the three fields a, then
// b,c and an empty one. An empty line gives one empty field.
std::vector<std::string> splitCsvLine(const std::string& line) {
  std::vector<std::string> out;
  std::string field;
  bool quoted = false;
  for (char c : line) {
    if (c == '"') quoted = !quoted;
    else if (c == ',' && !quoted) out.push_back(field), field.clear();
    else field += c;
  }
  out.push_back(field);
  return out;
}

// The listing is given this stream's address, so it is static and outlives each run.
std::ostringstream& sink() {
  static std::ostringstream s;
  return s;
}
}  // namespace

void runHost(const std::string& text) {
  host::listing().setTextStream(&sink());
  velk::runCommandText(text);
  // Discards the printed text so that it does not pile up from run to run.
  sink().str("");
}

std::vector<km::test::Figure> runKm(const std::string& text) {
  host::listing().setTextStream(&sink());
  std::vector<km::test::Figure> figures;
  // The observer holds a reference to the local vector, so it must be removed before this function
  // returns.
  km::test::setFigureObserver([&](const km::test::Figure& f) { figures.push_back(f); });
  host::CommandContext ctx;
  ctx.name = "KM";
  ctx.file = "test";
  std::istringstream in(text);
  std::string line;
  for (int32_t n = 1; std::getline(in, line); ++n) ctx.lines.push_back({line, n});
  // Messages, notes and listing are emptied first, so what is collected afterwards belongs to this
  // command only.
  host::clearMessageLog();
  host::clearInternalNotes();
  host::listing().clearRecord();
  host::beginCommand(std::move(ctx));
  // An interrupt ends the command early but is not passed on: the cleanup below still runs, and
  // the figures reported so far are returned.
  try {
    km::KmRun(host::theWorkArea());
  } catch (const host::Interrupt&) {
  }
  host::endCommand();
  km::test::setFigureObserver({});
  gListing = host::listing().record();
  gNotes = host::internalNotes();
  gMessages.clear();
  for (const auto& m : host::messageLog()) gMessages.push_back(m.number);
  sink().str("");
  return figures;
}

const std::vector<std::string>& lastListing() { return gListing; }
const std::vector<std::string>& lastNotes() { return gNotes; }
std::vector<int32_t> lastMessages() { return gMessages; }
bool hasMessage(int32_t number) {
  for (int32_t m : gMessages)
    if (m == number) return true;
  return false;
}

std::string dataPath(const std::string& name) {
  return std::string(VELK_SOURCE_DIR) + "/tests/data/" + name;
}

// Returns -1 for an unknown column; where() then yields no rows.
int Table::col(const std::string& name) const {
  for (size_t i = 0; i < columns.size(); ++i)
    if (columns[i] == name) return static_cast<int>(i);
  return -1;
}

std::vector<std::vector<std::string>> Table::where(const std::string& column,
                                                   const std::string& value) const {
  std::vector<std::vector<std::string>> out;
  const int c = col(column);
  for (const auto& r : rows)
    if (c >= 0 && r[c] == value) out.push_back(r);
  return out;
}

Table readTable(const std::string& path) {
  Table t;
  std::ifstream in(path);
  std::string line;
  // The first line supplies the column names. If the file cannot be opened, both reads fail and
  // the table stays empty, with no exception.
  if (std::getline(in, line)) t.columns = splitCsvLine(line);
  while (std::getline(in, line))
    if (!line.empty()) t.rows.push_back(splitCsvLine(line));
  return t;
}

// NaN stands for a missing value, which expectNear turns into a check for the host's missing
// value. Other text that does not start with a number makes std::stod throw.
double number(const std::string& field) {
  if (field.empty() || field == "NA") return std::nan("");
  return std::stod(field);
}

// Copies the matching figures in the order they were reported, so the result does not depend on
// the input vector.
std::vector<km::test::Figure> figures(const std::vector<km::test::Figure>& all,
                                      const std::string& kind) {
  std::vector<km::test::Figure> out;
  for (const auto& f : all)
    if (f.kind == kind) out.push_back(f);
  return out;
}

}  // namespace kmtest
