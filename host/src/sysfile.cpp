// System files (placeholder until the system-file writer lands).
#include "host/sysfile.h"

namespace host {
std::string writeSystemFile(const std::string&, const ActiveFile&, const SystemFileInfo&) {
  return "system files are not built yet";
}
std::string readSystemFile(const std::string&, ActiveFile&, SystemFileInfo*) {
  return "system files are not built yet";
}
}  // namespace host
