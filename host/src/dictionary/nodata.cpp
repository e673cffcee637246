// The message for a command that finds no data, and what the last load left behind.
#include "host/nodata.h"

#include "host/activefile.h"
#include "host/blocks.h"
#include "host/errors.h"

namespace host {
namespace {

constexpr int32_t kNoDataLoaded = 658;

std::string& failedLoad() {
  static std::string command;
  return command;
}

// The detail after the catalogue text: why there are no data, when a load failed.
std::string failedLoadDetail() {
  return failedLoad().empty() ? std::string() : "The last " + failedLoad() + " failed.";
}

}  // namespace

void noteLoadOutcome(std::string_view failedCommand) { failedLoad() = std::string(failedCommand); }

bool noDataLoaded() { return activeFile().dict.variableCount() == 0; }

std::string noDataText() {
  if (!noDataLoaded()) return "";
  std::string detail = failedLoadDetail();
  return messageText(kNoDataLoaded) + (detail.empty() ? "" : " " + detail);
}

bool reportNoData() {
  if (!noDataLoaded()) return false;
  CMNGLB.errflag = true;
  if (!laterErrorsMuted()) {
    ERROR(kNoDataLoaded, 3, 3, failedLoadDetail());
    muteLaterErrors();
  }
  return true;
}

bool reportNoData(int32_t line, int32_t column, std::string_view token) {
  if (!noDataLoaded()) return false;
  CMNGLB.errflag = true;
  if (!laterErrorsMuted()) {
    reportHostMessage(kNoDataLoaded, 3, noDataText(), line, column, token);
    muteLaterErrors();
  }
  return true;
}

}  // namespace host
