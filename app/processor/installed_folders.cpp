// Installed folders, found from the program's own place so that a prefix may be moved.
#include "processor/installed_folders.h"

#include <filesystem>
#include <system_error>

namespace velk {
namespace {

// Joins the running program's folder, VELK_BIN_TO_PREFIX and `relative`, and gives the result only
// when that folder exists. Every failure comes back as "", which callers take as "not installed".
std::string besideProgram(const char* relative) {
  std::error_code e;
  // On Linux this link names the running executable itself, so neither the working directory nor
  // PATH matters.
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", e);
  if (e) return "";
  const std::filesystem::path folder = program.parent_path() / VELK_BIN_TO_PREFIX / relative;
  return std::filesystem::is_directory(folder, e) ? folder.lexically_normal().string() : "";
}

}  // namespace

std::string installedPluginDir() { return besideProgram(VELK_INSTALL_PLUGIN_DIR); }
std::string installedCatalogueDir() { return besideProgram(VELK_INSTALL_CATALOG_DIR); }
std::string installedWebPageDir() { return besideProgram(VELK_INSTALL_WEB_DIR); }
std::string installedTemplateDir() { return besideProgram(VELK_INSTALL_TEMPLATE_DIR); }

std::string userDocsDir() {
  // The installed copy wins; the source folder is tried only when besideProgram() finds none.
  if (std::string installed = besideProgram(VELK_INSTALL_DOC_DIR); !installed.empty()) return installed;
  std::error_code e;
  return std::filesystem::is_directory(VELK_SOURCE_DOC_DIR, e) ? VELK_SOURCE_DOC_DIR : "";
}

}  // namespace velk
