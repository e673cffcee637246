// Fuzzing entry for the command processor: each input is run as a command text, from a clean
// program state, with the listing discarded. Built only with clang and -DVELK_FUZZ=ON.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <streambuf>
#include <string_view>

#include <unistd.h>

#include "host/activefile.h"
#include "host/errors.h"
#include "host/expr.h"
#include "host/listing.h"
#include "host/session.h"
#include "processor/plugins.h"
#include "processor/processor.h"

namespace {

// A stream buffer that swallows everything, so the listing costs no I/O.
class NullBuffer final : public std::streambuf {
 protected:
  int overflow(int c) override { return c; }
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

NullBuffer gNullBuffer;
std::ostream gNullStream(&gNullBuffer);

// Inputs that name a path outside the working folder (absolute, home-relative or climbing up)
// are skipped: the commands that write files must only ever write into the fuzzing folder.
bool namesOutsidePath(std::string_view text) {
  if (text.find("..") != std::string_view::npos || text.find('~') != std::string_view::npos)
    return true;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\'' && text[i] != '"') continue;
    size_t j = i + 1;
    while (j < text.size() && (text[j] == ' ' || text[j] == '\t')) ++j;
    if (j < text.size() && (text[j] == '/' || text[j] == '\\')) return true;
  }
  return false;
}

// Back to the state a fresh program starts in.
void resetProgram() {
  host::settings() = host::Settings{};
  host::activeFile().reset();
  host::timeProgram() = host::TimeProgram{};
  host::listing().clearRecord();
  host::listing().applyPageSettings();
  host::clearMessageLog();
  host::clearInternalNotes();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Files the commands write land in a folder of their own.
  char folder[] = "/tmp/velk-fuzz-XXXXXX";
  if (::mkdtemp(folder) == nullptr || ::chdir(folder) != 0) std::abort();
  // Copies (never links) of the sample data, so the seed command files find what they load
  // and no command can write into the source tree.
  namespace fs = std::filesystem;
  std::error_code ignored;
  fs::copy(VELK_SOURCE_DIR "/tests/data", "data", fs::copy_options::recursive, ignored);
  fs::copy(VELK_SOURCE_DIR "/examples", "examples", fs::copy_options::recursive, ignored);
  host::listing().setTextStream(&gNullStream);
  if (std::getenv("VELK_FUZZ_PLUGINS") != nullptr) velk::loadPlugins();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  if (namesOutsidePath(text)) return -1;  // keep such inputs out of the corpus
  resetProgram();
  velk::runCommandText(text);
  return 0;
}
