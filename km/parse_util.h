// Token helpers shared by the KM subcommand readers.
#pragma once

#include <cstdint>
#include <string_view>

#include "host/blocks.h"
#include "host/workarea.h"
#include "options.h"

namespace km {

using host::WorkArea;

inline bool atEnd() { return host::CMNSYM.tokclass == host::kTokEnd; }
inline bool isCode(int32_t code) {
  return host::CMNSYM.tokclass == host::kTokWord && host::CMNSYM.tokcode == code;
}
inline bool atSlashOrEnd() { return atEnd() || isCode(host::kCodeSlash); }
inline bool isNumber() { return host::CMNSYM.tokclass == host::kTokNumber; }
// A name the dictionary could hold: a word of code 0 with at most 8 characters.
inline bool isPlainName() {
  return host::CMNSYM.tokclass == host::kTokWord && host::CMNSYM.tokcode == host::kCodeName &&
         host::CMNSYM.toklen <= 8;
}

void nextToken(host::WorkArea& wa);
// Passes over tokens up to the slash or the end of the command (left current).
void skipToSlash(host::WorkArea& wa);
void skipEquals(host::WorkArea& wa);
// Matches the current word against a table of 8-character stems; 0 when none.
int32_t matchKeyword(std::string_view table, int32_t n);
// Fills a role from dictionary entry var: width, print format, value labels and label width
// (capped at 120).
void fillRole(KmVariableRole& role, int32_t var);
// The current token as an 8-character blank-padded name.
void currentName8(char (&name)[8]);

}  // namespace km
