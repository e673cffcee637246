// Scratch and work files lose their names as soon as they are made; tests reach such a file
// through the descriptor that still holds it.
#pragma once

#include <filesystem>
#include <string>

namespace velktest {

// The /proc path of this process's open file that was named `name`; "" when none is open.
inline std::string openFileOnceNamed(const std::string& name) {
  namespace fs = std::filesystem;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator("/proc/self/fd", ec)) {
    std::error_code linkError;
    if (fs::read_symlink(e.path(), linkError).string() == name + " (deleted)") return e.path().string();
  }
  return "";
}

}  // namespace velktest
