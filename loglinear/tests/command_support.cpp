// Helpers of the LOGLINEAR command tests.
#include "command_support.h"

#include <sstream>

#include "host/errors.h"
#include "host/listing.h"
#include "host/session.h"
#include "processor/processor.h"

namespace lltest {

namespace {
// Runs command text or a single routine against the host and keeps the outcome for the tests to
// query. Listing output goes to a private string stream, while the returned lines come from the
// listing's own record. Both inCommand and runCommand clear the logs first and copy them here
// afterwards; runHost leaves these copies alone, so set-up commands do not disturb them.
std::vector<Message> gMessages;
std::vector<std::string> gNotes;

std::ostringstream& sink() {
  // A function-level static outlives each call, as it must because the listing is handed its
  // address.
  static std::ostringstream s;
  return s;
}

void collect() {
  gMessages.clear();
  for (const auto& m : host::messageLog()) gMessages.push_back({m.number, m.context, m.severity});
  gNotes = host::internalNotes();
  sink().str("");
}
}  // namespace

void runHost(const std::string& text) {
  host::listing().setTextStream(&sink());
  velk::runCommandText(text);
  sink().str("");
}

std::vector<std::string> inCommand(const std::string& text, const std::function<void()>& body) {
  host::listing().setTextStream(&sink());
  host::CommandContext ctx;
  // Without a blank, find returns npos and the whole text becomes the name, as with
  // MISSING=INCLUDE.
  ctx.name = text.substr(0, text.find(' '));
  ctx.file = "test";
  std::istringstream in(text);
  std::string line;
  for (int32_t n = 1; std::getline(in, line); ++n) ctx.lines.push_back({line, n});
  host::clearMessageLog();
  host::clearInternalNotes();
  host::listing().clearRecord();
  host::beginCommand(std::move(ctx));
  try {
    // An Interrupt only cuts the body short: the command is still closed and its messages are
    // still collected.
    body();
  } catch (const host::Interrupt&) {
  }
  host::endCommand();
  auto printed = host::listing().record();
  collect();
  return printed;
}

std::vector<std::string> runCommand(const std::string& text) {
  host::listing().setTextStream(&sink());
  host::clearMessageLog();
  host::clearInternalNotes();
  host::listing().clearRecord();
  velk::runCommandText(text);
  auto printed = host::listing().record();
  collect();
  return printed;
}

const std::vector<Message>& lastMessages() { return gMessages; }
std::vector<int32_t> lastNumbers() {
  std::vector<int32_t> n;
  for (const auto& m : gMessages) n.push_back(m.number);
  return n;
}
const std::vector<std::string>& lastNotes() { return gNotes; }

}  // namespace lltest
