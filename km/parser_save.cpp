// The SAVE subcommand: which of survival, hazard, standard error and cumulative events become
// new variables, and their names.
#include <cstring>
#include <string>

#include "host/blocks.h"
#include "host/dict.h"
#include "host/errors.h"
#include "host/tokens.h"
#include "options.h"
#include "parse_util.h"
#include "parser.h"

namespace km {

using host::ERROR;

namespace {

constexpr std::string_view kSaveKeywords = "SURVIVALHAZARD  SE      CUMEVENT";
static_assert(kSaveKeywords.size() == 32);
constexpr std::string_view kRoots[4] = {"SUR", "HAZ", "SE", "CUM"};

bool sameName(const char* a, const char* b) { return std::memcmp(a, b, 8) == 0; }

bool isSaveName(const char (&name)[8]) {
  for (const auto& slot : kmOptions().savenames)
    if (sameName(slot, name)) return true;
  return false;
}

// The first free ROOT_n: no variable of the file and no other saved variable has it.
void defaultName(int32_t slot, char (&name)[8]) {
  for (int32_t n = 1;; ++n) {
    std::string candidate = std::string(kRoots[slot]) + "_" + std::to_string(n);
    if (candidate.size() > 8) break;
    std::memset(name, ' ', 8);
    std::memcpy(name, candidate.data(), candidate.size());
    if (host::DICSCH(std::string_view(name, 8)) <= 0 && !isSaveName(name)) return;
  }
}

// Reads an optional "(name)" after a SAVE keyword; false when the whole SAVE is dropped.
bool parseSaveName(WorkArea& wa, int32_t slot) {
  KmOptions& o = kmOptions();
  char name[8];
  std::memset(name, ' ', 8);
  bool given = false;
  if (isCode(host::kCodeLParen)) {
    nextToken(wa);
    if (!isCode(host::kCodeRParen)) {
      std::string_view text = host::tokenText();
      int32_t problem = 0;
      if (host::DIVART(static_cast<int32_t>(text.size()), text) != 0) problem = 20059;
      else if (host::DICSCH(text) > 0) problem = 20060;
      if (problem != 0) {
        ERROR(problem, 3, 2);
        o.save = false;
        skipToSlash(wa);
        return false;
      }
      currentName8(name);
      given = true;
      nextToken(wa);
    }
    if (isCode(host::kCodeRParen)) nextToken(wa);
    else ERROR(20050, 1, 2);
  }
  if (given && isSaveName(name)) {
    ERROR(20061, 1, 2);
    given = false;
  }
  if (!given) {
    std::memset(o.savenames[slot], ' ', 8);
    defaultName(slot, name);
  }
  std::memcpy(o.savenames[slot], name, 8);
  return true;
}

}  // namespace

void KmParseSave(WorkArea& wa, bool& seen) {
  KmOptions& o = kmOptions();
  if (seen) ERROR(20025, 1, 2);
  seen = true;
  // A repeated SAVE replaces the earlier one, names and keywords together.
  o.save = o.savesurvival = o.savehazard = o.savese = o.savecumevent = false;
  std::memset(o.savenames, ' ', sizeof o.savenames);
  skipEquals(wa);
  if (atSlashOrEnd()) {
    ERROR(20036, 3, 2);
    return;
  }
  while (!atSlashOrEnd()) {
    int32_t k = matchKeyword(kSaveKeywords, 4);
    if (k == 0) {
      ERROR(20043, 3, 2);
      o.save = false;
      return skipToSlash(wa);
    }
    bool& flag = k == 1 ? o.savesurvival : k == 2 ? o.savehazard : k == 3 ? o.savese
                                                                          : o.savecumevent;
    if (flag) ERROR(20035, 3, 2);
    flag = true;
    o.save = true;
    nextToken(wa);
    if (!parseSaveName(wa, k - 1)) return;
  }
}

}  // namespace km
