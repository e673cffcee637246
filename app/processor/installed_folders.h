// Where an installed velk keeps its plug-ins, message catalogue, dialogs page and dialog
// templates: beside the program, at the places `cmake --install` gave them
// (PREFIX/lib/velk/plugins, PREFIX/share/velk/{catalog,web,dialogs}).
#pragma once

#include <string>

namespace velk {

// The installed plug-in folder, "" when this program is not an installed one.
std::string installedPluginDir();
// The installed catalogue folder, "" when this program is not an installed one.
std::string installedCatalogueDir();
// The installed dialogs page and dialog templates, "" when this program is not an installed one.
std::string installedWebPageDir();
std::string installedTemplateDir();
// The user docs (the folder holding host/commands.md): the installed copy, else the source's;
// "" when neither is there.
std::string userDocsDir();

}  // namespace velk
