// Token streams over the current command: the command's tokens, cursors over them, and the
// current token in CMNSYM/CMASYM.
#include <algorithm>
#include <cstring>
#include <map>

#include "host/blocks.h"
#include "host/errors.h"
#include "host/tokens.h"

namespace host {
namespace {

struct Stream {
  int32_t next = 0;  // 0-based index of the token the next read delivers
};

struct CommandTokens {
  std::vector<Token> tokens;
  std::vector<ScanDiagnostic> diagnostics;
  std::vector<bool> reported;  // each diagnostic is reported once per command
  Stream implicit;
  std::map<int32_t, Stream> stacked;  // streams opened by SSTACK, by handle
  int32_t lastHandle = 0;             // handles stay unique across commands
  int32_t currentStream = 0;
  TokenPlace place;
  bool failNextOpen = false;
};

CommandTokens& state() {
  static CommandTokens s;
  return s;
}

int32_t tokenCount() { return static_cast<int32_t>(state().tokens.size()); }

void clearCurrentToken() {
  CMNSYM = CmnSym{};
  std::memset(CMASYM.toktext, ' ', sizeof CMASYM.toktext);
}

// Reports the scan faults that belong to token k (0-based) the first time it is delivered:
// stray characters before it as they stand, its own fault with the token current.
void reportDiagnostics(int32_t k, bool tokenIsCurrent) {
  CommandTokens& s = state();
  for (size_t d = 0; d < s.diagnostics.size(); ++d) {
    const ScanDiagnostic& diag = s.diagnostics[d];
    if (s.reported[d] || diag.tokenIndex != k) continue;
    bool strayCharacter = diag.number == 602;
    if (strayCharacter == tokenIsCurrent) continue;
    s.reported[d] = true;
    if (strayCharacter)
      reportHostMessage(diag.number, diag.severity, messageText(diag.number), diag.line,
                        diag.column, diag.text);
    else
      ERROR(diag.number, 3, diag.severity);
  }
}

// Makes token k (0-based; past the last one: the end of the command) current.
void deliver(int32_t k, int32_t handle) {
  CommandTokens& s = state();
  int32_t n = tokenCount();
  k = std::clamp(k, 0, n);
  s.currentStream = handle;
  reportDiagnostics(k, false);  // stray characters before it, or before the end
  clearCurrentToken();
  CMNSYM.tokpos = k + 1;
  s.place.valid = true;
  s.place.atEnd = k >= n;
  if (k >= n) {
    CMNSYM.tokclass = kTokEnd;
    const Token* last = n > 0 ? &s.tokens.back() : nullptr;
    s.place.line = last ? last->line : 0;
    s.place.column = last ? last->column + static_cast<int32_t>(last->text.size()) : 0;
    return;
  }
  const Token& t = s.tokens[static_cast<size_t>(k)];
  CMNSYM.tokclass = t.tokclass;
  CMNSYM.tokcode = t.code;
  CMNSYM.tokval = t.value;
  size_t len = std::min(t.text.size(), sizeof CMASYM.toktext);
  CMNSYM.toklen = static_cast<int32_t>(len);
  std::memcpy(CMASYM.toktext, t.text.data(), len);
  s.place.line = t.line;
  s.place.column = t.column;
  reportDiagnostics(k, true);
}

// The stream a cell names, or nullptr (recorded as misuse) for one released or unknown.
Stream* find(int32_t handle, const char* service) {
  CommandTokens& s = state();
  if (handle == 0) return &s.implicit;
  auto it = s.stacked.find(handle);
  if (it != s.stacked.end()) return &it->second;
  internalNote(952, std::string(service) + ": stream " + std::to_string(handle) +
                        " is not open in this command");
  return nullptr;
}

void startCommand() {
  CommandTokens& s = state();
  s.diagnostics.clear();
  s.tokens = tokenize(currentCommand().lines, s.diagnostics);
  s.reported.assign(s.diagnostics.size(), false);
  s.implicit.next = 1;  // after the command word
  s.stacked.clear();
  s.currentStream = 0;
  s.place = {};
  clearCurrentToken();
}

int64_t endCommandStreams() {
  CommandTokens& s = state();
  auto open = static_cast<int64_t>(s.stacked.size());
  s.stacked.clear();
  s.place = {};
  s.currentStream = 0;
  return open;
}

// Registers the scanner with the life of a command when the library loads.
[[maybe_unused]] const bool registered = [] {
  registerCommandStartHook(startCommand);
  registerCommandEndHook("token streams", endCommandStreams);
  return true;
}();

}  // namespace

TokenPlace currentTokenPlace() { return state().place; }

int32_t currentStream() { return state().currentStream; }

std::string_view tokenText() {
  auto len = static_cast<size_t>(std::clamp<int32_t>(CMNSYM.toklen, 0, sizeof CMASYM.toktext));
  return {CMASYM.toktext, len};
}

void SSTACK(WorkArea&, int32_t& stream, bool, int32_t& status) {
  CommandTokens& s = state();
  if (s.failNextOpen) {
    s.failNextOpen = false;
    stream = 0;
    status = 1;
    return;
  }
  stream = ++s.lastHandle;
  s.stacked[stream] = Stream{0};
  status = 0;
}

void SSNXT1(WorkArea&, int32_t& stream) {
  Stream* st = find(stream, "SSNXT1");
  if (!st) return deliver(tokenCount(), stream);
  int32_t k = st->next;
  st->next = std::min(k + 1, tokenCount());
  deliver(k, stream);
}

void SSNXT2(WorkArea& wa) {
  int32_t implicit = 0;
  SSNXT1(wa, implicit);
}

void SSETPT(WorkArea&, int32_t& stream, int32_t p) {
  if (Stream* st = find(stream, "SSETPT")) st->next = std::clamp(p, 0, tokenCount());
}

void SSDIRS(WorkArea&, int32_t& stream, int32_t p) {
  Stream* st = find(stream, "SSDIRS");
  if (!st) return;
  int32_t k = std::clamp(p - 1, 0, tokenCount());
  st->next = std::min(k + 1, tokenCount());
  deliver(k, stream);
}

void SSDELS(WorkArea&, int32_t& stream) {
  if (stream != 0) state().stacked.erase(stream);
}

namespace test {
void failNextStreamOpen() { state().failNextOpen = true; }
}  // namespace test

}  // namespace host
