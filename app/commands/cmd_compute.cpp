// New variables from expressions: CALCULATE, the time program (TIMEVARS, LET, END TIMEVARS)
// and the model program of nonlinear regression (MODEL PROGRAM, LET, NONLINEAR REGRESSION).
#include "host/blocks.h"
#include "host/dict.h"
#include "host/errors.h"
#include "host/expr.h"
#include "host/listing.h"
#include "commands/expression_text.h"
#include "commands/host_commands.h"
#include "commands/value_format.h"

namespace velk {
namespace {

host::Variable newNumeric(const std::string& name) {
  host::Variable v;
  v.name = name;
  v.width = 0;
  v.prtfmt = v.wrtfmt = host::DIFENC(kFormatF, 8, 2);
  return v;
}

struct LetDefinition {
  Token name;
  ExpressionText expr;
};

struct TimeBlock {
  bool open = false;
  bool failed = false;
  std::vector<LetDefinition> lets;
};
TimeBlock& block() {
  static TimeBlock b;
  return b;
}

// The model program: parameter names, then LET definitions, closed by NONLINEAR REGRESSION.
struct ModelBlock {
  bool open = false;
  bool failed = false;
  std::vector<Token> parameters;
  std::vector<LetDefinition> lets;
};
ModelBlock& modelBlock() {
  static ModelBlock b;
  return b;
}

bool namedBefore(const ModelBlock& b, const std::string& name) {
  for (const Token& t : b.parameters)
    if (t.text == name) return true;
  for (const LetDefinition& d : b.lets)
    if (d.name.text == name) return true;
  return false;
}

// Reads "name = expression" of a LET into `lets`; `checkName` refuses a name the block cannot
// take. Any error marks the block as failed, so that its end refuses it.
template <typename CheckName>
void readLet(CommandParser& p, std::vector<LetDefinition>& lets, bool& failed, const char* what,
             const CheckName& checkName) {
  try {
    LetDefinition d;
    d.name = p.peek();
    std::string name = p.readName(what);
    checkName(d.name, name);
    p.expectSymbol(host::kCodeEQ, "\"=\"");
    d.expr = readExpressionText(p);
    lets.push_back(std::move(d));
  } catch (const CommandError&) {
    failed = true;
    throw;
  }
}

void runModelLet(CommandParser& p) {
  ModelBlock& b = modelBlock();
  readLet(p, b.lets, b.failed, "the name of a value of the model program", [&](const Token& at, const std::string& name) {
    if (!host::isValidVariableName(name)) p.failAt(at, 703);
    if (host::activeFile().dict.find(name) > 0) p.failAt(at, 702);
    // A name of the MODEL PROGRAM line is defined here; a value defined twice is a fault.
    for (const LetDefinition& other : b.lets)
      if (other.name.text == name) p.failAt(at, 838);
  });
}

}  // namespace

void runCalculate(CommandParser& p, const CommandText&) {
  host::ActiveFile& f = host::activeFile();
  const Token target = p.peek();
  std::string name = p.readName("the name of the variable to calculate");
  p.expectSymbol(host::kCodeEQ, "\"=\"");
  ExpressionText e = readExpressionText(p);
  std::shared_ptr<host::Expression> x = compileOrFail(e, f.dict);
  int32_t v = name.size() <= 8 ? f.dict.find(name) : 0;
  if (v > 0 && f.dict.at(v).isString()) p.failAt(target, 842);
  if (v > 0 && host::timeProgram().tIndex > 0 && v >= host::timeProgram().tIndex) p.failAt(target, 849);
  if (v == 0) {
    if (name.size() > 8) p.failAt(target, 703, "A name has at most 8 characters. " + host::longNameDetail(f.dict, name));
    if (!host::isValidVariableName(name)) p.failAt(target, 703);
    if (host::timeProgram().tIndex > 0) p.failAt(target, 843);
  }
  // All values first, so that a Ctrl-C leaves the file as it was.
  std::vector<double> values(static_cast<size_t>(f.caseCount()));
  for (int64_t c = 0; c < f.caseCount(); ++c) {
    host::throwIfInterrupted();
    values[static_cast<size_t>(c)] = host::normaliseNumber(x->evaluate(f.row(c)));
  }
  if (v == 0) {
    v = f.dict.add(newNumeric(name));
    f.widenRows();
  }
  for (int64_t c = 0; c < f.caseCount(); ++c) f.row(c)[v - 1].d = values[static_cast<size_t>(c)];
}

void runTimeVars(CommandParser& p, const CommandText&) {
  p.expectEnd();
  block() = TimeBlock{};
  block().open = true;
}

void runLet(CommandParser& p, const CommandText&) {
  if (modelBlock().open) return runModelLet(p);
  TimeBlock& b = block();
  if (!b.open) p.fail(844);
  readLet(p, b.lets, b.failed, "the name of a time-dependent variable", [&](const Token& at, const std::string& name) {
    if (!host::isValidVariableName(name) || name == "T_") p.failAt(at, 703);
    for (const LetDefinition& other : b.lets)
      if (other.name.text == name) p.failAt(at, 702);
  });
}

void runEndTimeVars(CommandParser& p, const CommandText&) {
  TimeBlock& b = block();
  if (!b.open) p.fail(845);
  TimeBlock taken = std::move(b);
  b = TimeBlock{};
  p.expectEnd();
  if (taken.failed) p.fail(846);
  host::ActiveFile& f = host::activeFile();
  host::TimeProgram& tp = host::timeProgram();
  // A new time program replaces the old one, whose variables close the dictionary.
  host::Dictionary dict = f.dict;
  if (tp.tIndex > 0) dict.truncate(tp.tIndex - 1);
  if (dict.find("T_") > 0) p.fail(847);
  for (const LetDefinition& d : taken.lets)
    if (dict.find(d.name.text) > 0) p.failAt(d.name, 702);
  host::TimeProgram program;
  program.tIndex = dict.add(newNumeric("T_"));
  for (const LetDefinition& d : taken.lets) {
    std::shared_ptr<host::Expression> x = compileOrFail(d.expr, dict);
    int32_t target = dict.add(newNumeric(d.name.text));
    program.steps.push_back({target, x});
  }
  f.dict = std::move(dict);
  f.widenRows();
  tp = std::move(program);
  std::string names;
  for (const LetDefinition& d : taken.lets) names += " " + d.name.text;
  host::listing().line("The time program defines T_" + (names.empty() ? std::string(".") : " and" + names + "."));
}

void runModelProgram(CommandParser& p, const CommandText&) {
  ModelBlock& b = modelBlock();
  b = ModelBlock{};
  b.open = true;  // open even when the names are wrong, so that its LETs are not taken elsewhere
  try {
    if (p.atEnd()) p.fail(810, "Expected: the names of the parameters.");
    while (!p.atEnd()) {
      Token at = p.peek();
      std::string name = p.readName("the name of a parameter");
      if (!host::isValidVariableName(name)) p.failAt(at, 703);
      if (namedBefore(b, name)) p.failAt(at, 838);
      if (host::activeFile().dict.find(name) > 0) p.failAt(at, 856);
      at.text = name;
      b.parameters.push_back(at);
    }
  } catch (const CommandError&) {
    b.failed = true;
    throw;
  }
}

void runNonlinearRegression(CommandParser& p, const CommandText&) {
  ModelBlock taken = std::move(modelBlock());
  modelBlock() = ModelBlock{};
  // Without a model program the command is refused whole; its specifications are not read.
  if (!taken.open) p.fail(853);
  if (taken.failed) p.fail(857);
  // Each definition is read against the file, the parameters and the values defined before
  // it, so that a faulty expression is named where it stands.
  host::Dictionary dict = host::activeFile().dict;
  for (const Token& t : taken.parameters) dict.add(newNumeric(t.text));
  for (const LetDefinition& d : taken.lets) {
    compileOrFail(d.expr, dict);
    if (dict.find(d.name.text) == 0) dict.add(newNumeric(d.name.text));
  }
  // The block alone (the form the nonlinear regression dialog hands over to have its model
  // checked) asked for nothing to be estimated: that it is sound is all there is to say.
  if (p.atEnd()) return host::reportHostMessage(854, 1, messageWithDetail(854, ""));
  p.fail(854);
}

bool modelBlockOpen() { return modelBlock().open; }

void abandonModelBlock(std::string_view why) {
  modelBlock() = ModelBlock{};
  host::reportHostMessage(855, 3, messageWithDetail(855, why));
}

bool timeBlockOpen() { return block().open; }

void abandonTimeBlock(std::string_view why) {
  block() = TimeBlock{};
  host::reportHostMessage(848, 3, messageWithDetail(848, why));
}

}  // namespace velk
