// File dictionaries: dictionaries built for an output file beside the active one, addressed
// through CMNDIC.dicsel by the handle DICRDI gives.
#include <map>
#include <string>

#include "host/blocks.h"
#include "host/dict.h"
#include "host/session.h"

namespace host {

namespace {

struct FileDictionaries {
  std::map<int32_t, Dictionary> open;
  int32_t lastHandle = 0;
};

FileDictionaries& files() {
  static FileDictionaries f;
  return f;
}

// A command that forgets to free its file dictionaries gets them freed at its end.
[[maybe_unused]] const bool registered = [] {
  registerCommandEndHook("file dictionaries", [] {
    auto n = static_cast<int64_t>(files().open.size());
    files().open.clear();
    return n;
  });
  return true;
}();

}  // namespace

Dictionary* fileDictionary(int32_t handle) {
  auto it = files().open.find(handle);
  return it == files().open.end() ? nullptr : &it->second;
}

void DICRDI(int32_t& x) {
  x = ++files().lastHandle;
  files().open[x];
}

void DICRDA(int32_t x, const int32_t* variables, int32_t count, int32_t /*room*/) {
  Dictionary* target = fileDictionary(x);
  if (target == nullptr) {
    internalNote(952, "DICRDA into dictionary handle " + std::to_string(x) + ", which is not open");
    return;
  }
  const Dictionary& active = activeFile().dict;
  for (int32_t i = 0; i < count; ++i) {
    int32_t v = variables[i];
    if (v < 1 || v > active.size() || active.at(v).isContinuation()) {
      internalNote(952, "DICRDA of entry " + std::to_string(v) + ", which is no variable");
      continue;
    }
    target->add(active.at(v));  // continuation entries of a long string follow
  }
}

void DICTRU(int32_t k) {
  if (CMNDIC.dicsel == 0) {
    activeFile().dict.truncate(k);
  } else if (k == 0) {
    // The released dictionary stays selected until the caller selects another: it reads empty.
    files().open.erase(CMNDIC.dicsel);
    CMNDIC.nvars = CMNDIC.dicextra = 0;
    return;
  } else if (Dictionary* d = fileDictionary(CMNDIC.dicsel)) {
    d->truncate(k);
  }
  CMNDIC.nvars = selectedDictionary().size();
  CMNDIC.dicextra = selectedDictionary().variableCount();
}

}  // namespace host
