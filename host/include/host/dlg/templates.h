// Dialog templates as data: one JSON file per dialog with its windows, controls and command
// template (the format is described in docs/dialogs/templates.md).
#pragma once

#include <string>
#include <vector>

#include "host/dlg/json.h"
#include "host/dlg/records.h"

namespace host::dlg {

// Builds a dialog record from a template; false with the reason when the template is wrong.
bool dialogFromTemplate(const Json& tmpl, DialogRecord& out, std::string& problem);
// Reads and registers one template file.
bool loadTemplateFile(const std::string& path, std::string& problem);
// Reads and registers every *.json file of a folder; the problems of the files that failed.
std::vector<std::string> loadTemplateDir(const std::string& dir);

}  // namespace host::dlg
