// Output units: system files a procedure writes through FILREF, FOPEN2, SVDIC, FBWRIT and
// FICLOS. A unit writes into a temporary file beside its target and replaces the target only
// when it is closed, so a command that fails on the way leaves the target as it was. A file a
// command replaced stays recoverable until the command ends, so that FDELET can give back what
// was there before.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <vector>

#include "files/fileio.h"
#include "files/fileunits.h"
#include "host/blocks.h"
#include "host/dict.h"
#include "host/errors.h"
#include "host/files.h"
#include "host/session.h"
#include "host/sysfile.h"
#include "host/termination.h"

namespace host {
namespace {

// Output units are numbered far above the scratch and work units of any command.
inline constexpr int32_t kFirstOutputUnit = int32_t(1) << 30;

enum class UnitState { Referenced, Open, Committed, Discarded };

struct OutputUnit {
  std::string name;    // the path as the command gave it
  std::string target;  // the path resolved, for comparing units
  UnitState state = UnitState::Referenced;
  SystemFileWriter writer;
  std::vector<Cell8> pending;  // slots of a case not yet complete
  bool failed = false;         // a write failed (reported); the unit will not commit
  bool claimed = false;
  std::string previous;  // after a commit over an existing file: that file, kept aside
  int previousTicket = -1;  // its registration for a signal: removed, or put back while moved
};

struct OutputUnits {
  std::map<int32_t, OutputUnit> units;
  int32_t lastUnit = kFirstOutputUnit - 1;
};

OutputUnits& registry() {
  static OutputUnits r;
  return r;
}

OutputUnit* find(int32_t unit) {
  auto it = registry().units.find(unit);
  return it == registry().units.end() ? nullptr : &it->second;
}

std::string resolvedPath(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path p = fs::weakly_canonical(fs::absolute(path, ec), ec);
  return ec ? fs::absolute(path, ec).lexically_normal().string() : p.string();
}

void fail(OutputUnit& u) {
  if (!u.failed) ERROR(754, 1, 3);
  u.failed = true;
}

// Sets an existing target aside under a new name beside it, keeping the target in place when
// the file system allows a second link; "" when there was nothing to keep. Neither way ever
// replaces a file already there under the new name.
std::string keepPrevious(const std::string& target, bool& moved) {
  moved = false;
  std::error_code ec;
  if (!std::filesystem::exists(target, ec)) return "";
  std::filesystem::path t(target);
  std::string stem = "." + t.filename().string() + ".old-" + std::to_string(getpid()) + "-";
  static int64_t kept = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string keep = (t.parent_path() / (stem + std::to_string(++kept))).string();
    if (link(target.c_str(), keep.c_str()) == 0) return keep;
    if (errno == EEXIST) continue;
    if (renameat2(AT_FDCWD, target.c_str(), AT_FDCWD, keep.c_str(), RENAME_NOREPLACE) == 0) {
      moved = true;
      return keep;
    }
    if (errno == EEXIST) continue;
    return "";
  }
  return "";
}

void forgetPrevious(OutputUnit& u) {
  forgetTemporary(u.previousTicket);
  u.previousTicket = -1;
  u.previous.clear();
}

void commit(OutputUnit& u) {
  if (!u.pending.empty())
    internalNote(952, "FICLOS: " + std::to_string(u.pending.size()) +
                          " slots written to " + u.name + " make no whole case");
  if (u.failed) {
    u.writer.abandon();
    u.state = UnitState::Discarded;
    return;
  }
  bool moved = false;
  std::string previous = keepPrevious(u.target, moved);
  // While the old file is moved aside the target is missing: a signal puts it back.
  int ticket = previous.empty() ? -1 : registerTemporary(previous, moved ? u.target : "");
  if (std::string error = u.writer.commit(); !error.empty()) {
    if (moved) std::rename(previous.c_str(), u.target.c_str());
    else fileio::removeFile(previous);
    forgetTemporary(ticket);
    fail(u);
    u.state = UnitState::Discarded;
    return;
  }
  // The new file is complete: from now on a signal only removes the old one.
  forgetTemporary(ticket);
  u.previous = previous;
  u.previousTicket = previous.empty() ? -1 : registerTemporary(previous);
  u.state = UnitState::Committed;
}

// Units left open by a command are abandoned; files set aside by commits are let go.
int64_t endCommandUnits() {
  int64_t abandoned = 0;
  for (auto& [number, u] : registry().units) {
    if (u.state == UnitState::Open) ++abandoned;
    u.writer.abandon();
    fileio::removeFile(u.previous);
    forgetPrevious(u);
  }
  registry().units.clear();
  return abandoned;
}

[[maybe_unused]] const bool registered = [] {
  registerCommandEndHook("output units", endCommandUnits);
  return true;
}();

}  // namespace

namespace units {

int32_t newOutputUnit(const std::string& path) {
  int32_t unit = ++registry().lastUnit;
  OutputUnit& u = registry().units[unit];
  u.name = path;
  u.target = resolvedPath(path);
  return unit;
}

bool isOutputUnit(int32_t unit) { return find(unit) != nullptr; }

std::string outputName(int32_t unit) {
  OutputUnit* u = find(unit);
  return u ? u->name : std::string();
}

int32_t openOutput(int32_t unit) {
  OutputUnit* u = find(unit);
  if (!u || u->state != UnitState::Referenced) {
    internalNote(952, "FOPEN2: unit " + std::to_string(unit) + " is no output unit to open");
    return u ? 753 : 752;
  }
  for (const auto& [number, other] : registry().units)
    if (other.state == UnitState::Open && other.target == u->target) return 753;
  if (!u->writer.open(u->target).empty()) return 752;
  u->state = UnitState::Open;
  return 0;
}

void writeOutputSlots(int32_t unit, const void* values, int32_t count, int32_t size) {
  OutputUnit* u = find(unit);
  if (!u || u->state != UnitState::Open || !u->writer.dictionaryWritten() || size != 8 ||
      count < 0) {
    internalNote(952, "FBWRIT: unit " + std::to_string(unit) +
                          " takes no values now (not open, no dictionary or not 8-byte values)");
    return;
  }
  const auto slots = static_cast<size_t>(u->writer.slotsPerCase());
  if (u->failed || count == 0) return;
  if (slots == 0) {
    internalNote(952, "FBWRIT: the dictionary of " + u->name + " has no variables");
    return;
  }
  const auto* in = static_cast<const Cell8*>(values);
  auto left = static_cast<size_t>(count);
  while (left > 0) {
    if (u->pending.empty() && left >= slots) {  // whole cases straight from the caller
      if (!u->writer.writeCase(in).empty()) return fail(*u);
      in += slots;
      left -= slots;
      continue;
    }
    size_t take = std::min(left, slots - u->pending.size());
    u->pending.insert(u->pending.end(), in, in + take);
    in += take;
    left -= take;
    if (u->pending.size() == slots) {
      if (!u->writer.writeCase(u->pending.data()).empty()) return fail(*u);
      u->pending.clear();
    }
  }
}

void closeOutput(int32_t unit) {
  OutputUnit* u = find(unit);
  if (!u) return;
  if (u->state == UnitState::Open) return commit(*u);
  if (u->state == UnitState::Referenced) u->state = UnitState::Discarded;
}

}  // namespace units

void FCLCHN(int32_t unit, int32_t& status) {
  status = 0;
  if (OutputUnit* u = find(unit)) u->claimed = true;
}

void SVDIC(int32_t unit, bool, bool, bool) {
  OutputUnit* u = find(unit);
  if (!u || u->state != UnitState::Open || u->writer.dictionaryWritten()) {
    internalNote(952, "SVDIC: unit " + std::to_string(unit) +
                          " is not an open output unit without a dictionary");
    return;
  }
  if (u->failed) return;
  const Dictionary& dict = selectedDictionary();
  SystemFileInfo info;
  std::string_view label(CMAFIL.fillabel, sizeof CMAFIL.fillabel);
  while (!label.empty() && (label.back() == ' ' || label.back() == '\0')) label.remove_suffix(1);
  info.label = std::string(label);
  if (CMNGLB.wgtvar > 0 && CMNGLB.wgtvar <= dict.size())
    info.weightName = dict.at(CMNGLB.wgtvar).name;
  info.creator = currentCommand().name;
  if (!u->writer.writeDictionary(dict, info).empty()) fail(*u);
}

void FDELET(int32_t unit) {
  OutputUnit* u = find(unit);
  if (!u) return;
  switch (u->state) {
    case UnitState::Open:
      u->writer.abandon();
      break;
    case UnitState::Committed:
      // Give back what was there before this command, or remove the file it created.
      if (!u->previous.empty()) {
        if (std::rename(u->previous.c_str(), u->target.c_str()) == 0) forgetPrevious(*u);
      } else {
        fileio::removeFile(u->target);
      }
      break;
    case UnitState::Referenced:
    case UnitState::Discarded:
      break;
  }
  u->pending.clear();
  u->state = UnitState::Discarded;
}

}  // namespace host
