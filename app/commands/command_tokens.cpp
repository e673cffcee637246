// Host commands read the host scanner's tokens; an end token closes the list.
#include "commands/command_tokens.h"

#include "host/blocks.h"

namespace velk {

std::vector<Token> tokenizeCommand(const std::vector<host::SourceLine>& lines,
                                   std::vector<TokenIssue>& issues) {
  std::vector<host::ScanDiagnostic> diagnostics;
  std::vector<Token> out = host::tokenize(lines, diagnostics, true);
  for (const host::ScanDiagnostic& d : diagnostics)
    issues.push_back({d.number, d.severity, d.line, d.column, d.text});
  Token end;
  end.tokclass = host::kTokEnd;
  if (!lines.empty()) {
    end.line = lines.back().line;
    end.column = static_cast<int32_t>(lines.back().text.size() + 1);
  }
  out.push_back(end);
  return out;
}

}  // namespace velk
