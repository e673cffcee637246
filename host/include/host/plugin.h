// What a plug-in exports: its C entries and a version record the program checks at load.
#pragma once

#include <cstdint>

namespace host {
class WorkArea;

struct VersionRecord {
  int32_t major1;  // 60001
  int32_t major2;  // 60001
  int32_t level;   // 105
  char built[20];  // build date and time, blank-padded
};
inline constexpr int32_t kVersionMajor = 60001;
inline constexpr int32_t kVersionLevel = 105;

// A procedure entry: runs the whole command, returns nothing.
using ProcedureEntry = void (*)(WorkArea& wa);

// Makes a record from a 20-character stamp (the string literal's terminator is dropped).
constexpr VersionRecord makeVersionRecord(const char (&stamp)[21]) {
  VersionRecord r{kVersionMajor, kVersionMajor, kVersionLevel, {}};
  for (int i = 0; i < 20; ++i) r.built[i] = stamp[i];
  return r;
}

}  // namespace host

#define VELK_EXPORT extern "C" __attribute__((visibility("default")))

// The version record's build stamp: __DATE__ " " __TIME__ is exactly 20 characters.
#define VELK_VERSION_RECORD(name) \
  VELK_EXPORT const host::VersionRecord name = host::makeVersionRecord(__DATE__ " " __TIME__)
