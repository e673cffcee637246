// Case selection: USECASES WHERE condition, and USECASES ALL. The selection is fixed when the
// command runs (a later CALCULATE does not move it) and lasts until the next USECASES or load.
#include <string>

#include "commands/expression_text.h"
#include "host/blocks.h"
#include "host/errors.h"
#include "host/expr.h"
#include "host/listing.h"
#include "commands/host_commands.h"

namespace velk {
namespace {

std::string trimmed(const std::string& s) {
  size_t a = s.find_first_not_of(" \t");
  if (a == std::string::npos) return "";
  return s.substr(a, s.find_last_not_of(" \t") - a + 1);
}

}  // namespace

void runUseCases(CommandParser& p, const CommandText&) {
  host::ActiveFile& f = host::activeFile();
  if (p.acceptKeyword("ALL")) {
    p.expectEnd();
    f.selection = host::CaseSelection{};
    host::listing().line("All " + std::to_string(f.caseCount()) + " cases are used.");
    return;
  }
  if (!p.acceptKeyword("WHERE")) p.fail(810, "Expected: WHERE and a condition, or ALL.");
  ExpressionText e = readExpressionText(p);
  // The time program's variables have values only inside a procedure: they select nothing.
  host::Dictionary dict = f.dict;
  if (host::timeProgram().tIndex > 0) dict.truncate(host::timeProgram().tIndex - 1);
  std::shared_ptr<host::Expression> x = compileOrFail(e, dict);
  host::CaseSelection s;
  s.condition = trimmed(e.text);
  s.selected.resize(static_cast<size_t>(f.caseCount()));
  for (int64_t c = 0; c < f.caseCount(); ++c) {
    host::throwIfInterrupted();
    double v = x->evaluate(f.row(c));
    // A condition that is missing for a case leaves it out, as a false one does.
    bool keep = v != host::kSysmis && v != 0.0;
    s.selected[static_cast<size_t>(c)] = keep ? 1 : 0;
    s.count += keep ? 1 : 0;
  }
  f.selection = std::move(s);
  host::listing().line("Cases selected: " + std::to_string(f.selection.count) + " of " +
                       std::to_string(f.caseCount()) + ".");
}

}  // namespace velk
