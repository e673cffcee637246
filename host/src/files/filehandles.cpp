// File handles (names the command processor defines for paths) and FILREF, which reads a
// file specification from the command and hands out an output unit for it.
#include <cctype>
#include <map>

#include "files/fileunits.h"
#include "host/blocks.h"
#include "host/files.h"
#include "host/tokens.h"

namespace host {
namespace {

std::map<std::string, std::string>& handles() {
  static std::map<std::string, std::string> h;
  return h;
}

std::string upper(std::string_view s) {
  std::string u(s);
  for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return u;
}

}  // namespace

void defineFileHandle(std::string_view name, const std::string& path) { handles()[upper(name)] = path; }

bool lookupFileHandle(std::string_view name, std::string& path) {
  auto it = handles().find(upper(name));
  if (it == handles().end()) return false;
  path = it->second;
  return true;
}

void FILREF(WorkArea& wa, int32_t& stream, int32_t& reference, int32_t, int32_t, int32_t,
            int32_t& status) {
  reference = 0;
  std::string path;
  if (CMNSYM.tokclass == kTokString) {
    path = std::string(tokenText());
    status = path.empty() ? 758 : 0;
  } else if (CMNSYM.tokclass == kTokWord && CMNSYM.tokcode == kCodeName) {
    status = lookupFileHandle(tokenText(), path) && !path.empty() ? 0 : 751;
  } else {
    // Neither a path nor a name: the token is left for the caller to recover at.
    status = 758;
    return;
  }
  SSNXT1(wa, stream);
  if (status == 0) reference = units::newOutputUnit(path);
}

}  // namespace host
