// Helpers of the KM tests: running host commands and KM commands in this process, collecting
// the printed figures, reading reference tables written by tests/r/km_reference.R.
#pragma once

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "results.h"

namespace kmtest {

// Runs host commands (data input, dictionary, groups, weights) through the command processor.
void runHost(const std::string& text);
// Runs one KM command (its text without the terminating period) through the routines linked
// into this test, with the host's command life cycle around it; returns the figures printed.
std::vector<km::test::Figure> runKm(const std::string& text);
// The listing lines of the last runKm.
const std::vector<std::string>& lastListing();
// The message numbers reported by the last runKm, in order.
std::vector<int32_t> lastMessages();
bool hasMessage(int32_t number);
// Internal notes (misused host services, leaks) of the last runKm.
const std::vector<std::string>& lastNotes();
// A data file of the tests (under tests/data).
std::string dataPath(const std::string& name);

// A CSV table of the reference figures: a header of column names, then rows.
struct Table {
  std::vector<std::string> columns;
  std::vector<std::vector<std::string>> rows;
  int col(const std::string& name) const;
  // Rows whose column equals the value.
  std::vector<std::vector<std::string>> where(const std::string& column,
                                              const std::string& value) const;
};
Table readTable(const std::string& path);
double number(const std::string& field);  // "" and NA read as NaN

// The figures of one kind, optionally narrowed to a test and a stratum.
std::vector<km::test::Figure> figures(const std::vector<km::test::Figure>& all,
                                      const std::string& kind);

}  // namespace kmtest
