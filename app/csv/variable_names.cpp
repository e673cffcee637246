// Shortening and de-duplicating column names.
#include "csv/variable_names.h"

#include <cctype>
#include <set>

#include "host/activefile.h"

namespace velk {
namespace {

// Turns column names into unique variable names: cleaned() maps each name into the allowed
// alphabet, then makeVariableNames() cuts it to 8 characters and numbers it if needed. Columns are
// taken in order, so an earlier one has first claim on a name.
bool nameStart(char c) {
  return std::isalpha(static_cast<unsigned char>(c)) || c == '@' || c == '#' || c == '$';
}
bool nameChar(char c) {
  return nameStart(c) || std::isdigit(static_cast<unsigned char>(c)) || c == '_' || c == '.';
}

std::string cleaned(const std::string& raw) {
  std::string n;
  for (char c : raw) {
    if (c == ' ' && n.empty()) continue;
    n += nameChar(c) ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : '_';
  }
  // A trailing period would read as a command terminator at a line end.
  while (!n.empty() && (n.back() == '.' || n.back() == '_')) n.pop_back();
  // "2x" becomes "V2X", and a name with nothing left, such as "%", becomes "V".
  if (n.empty() || !nameStart(n[0])) n = "V" + n;
  return n;
}

}  // namespace

std::vector<std::string> makeVariableNames(const std::vector<std::string>& columnNames) {
  std::vector<std::string> out;
  std::set<std::string> used;
  for (const std::string& raw : columnNames) {
    std::string base = cleaned(raw);
    std::string name = base.substr(0, 8);
    for (int k = 1; used.count(name) || host::isReservedWord(name) || !host::isValidVariableName(name); ++k) {
      std::string digits = std::to_string(k);
      // The base gives way to the digits so the length stays within 8: TEMPERATURE is tried as
      // TEMPERAT, TEMPERA1 and, at 10, TEMPER10.
      name = base.substr(0, 8 - digits.size()) + digits;
    }
    used.insert(name);
    out.push_back(name);
  }
  return out;
}

}  // namespace velk
