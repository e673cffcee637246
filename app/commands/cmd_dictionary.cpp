// Dictionary commands: LABEL VARIABLES, LABEL VALUES, USERMISSING, GROUPBY and CASEWEIGHT.
#include <cfloat>

#include "host/blocks.h"
#include "commands/host_commands.h"

namespace velk {
namespace {

// Changes how the active file's variables are described: labels, missing values, grouping and
// weighting. The label and missing-value commands work clause by clause, a variable list followed
// by what applies to it, and store each clause as soon as it is read, so an error in a later
// clause does not undo earlier ones. Grouping and weighting are checked to the end of the command
// first and then stored twice, in the active file and in CMNGLB, and the two copies must agree.
constexpr size_t kVariableLabelMax = 120;
constexpr size_t kValueLabelMax = 60;

std::string cutLabel(CommandParser& p, const Token& at, std::string label, size_t max) {
  if (label.size() > max) {
    p.warnAt(at, 826, "It is cut to " + std::to_string(max) + " characters.");
    label.resize(max);
  }
  return label;
}

// An empty list counts as being of one type: the loop does not run, so front() is not called.
bool allSameType(const host::Dictionary& d, const std::vector<int32_t>& vars) {
  for (int32_t v : vars)
    if (d.at(v).isString() != d.at(vars.front()).isString()) return false;
  return true;
}

// Lines with every ".." outside quotes turned into " ~", so that "lo..hi" reads as three
// tokens while every column stays where it was.
std::vector<host::SourceLine> withRangeMarks(const std::vector<host::SourceLine>& lines) {
  // Works on a copy, since the caller's lines are const. "1..5" becomes "1 ~5", with the same
  // length, so token positions still match the text as typed. Quotes are tracked line by line.
  std::vector<host::SourceLine> out = lines;
  for (host::SourceLine& l : out) {
    char quote = 0;
    for (size_t i = 0; i < l.text.size(); ++i) {
      char c = l.text[i];
      if (quote) {
        if (c == quote) quote = 0;
      } else if (c == '\'' || c == '"') {
        quote = c;
      } else if (c == '.' && i + 1 < l.text.size() && l.text[i + 1] == '.') {
        l.text[i] = ' ';
        l.text[i + 1] = '~';
        ++i;
      }
    }
  }
  return out;
}

// One end of a missing-value range: a number, LO/LOWEST or HI/HIGHEST.
double rangeEnd(CommandParser& p) {
  // An open end becomes the largest finite double of its sign, so that a range can be compared and
  // stored like one with two numbers.
  if (p.acceptKeyword("LOWEST") || p.acceptKeyword("LO")) return -DBL_MAX;
  if (p.acceptKeyword("HIGHEST") || p.acceptKeyword("HI")) return DBL_MAX;
  return p.readNumber("a value, LO or HI");
}

bool atRangeMark(CommandParser& p) { return p.isSymbol(host::kCodeTilde) || p.isKeyword("THRU"); }

host::MissingSpec readNumericMissing(CommandParser& p) {
  host::MissingSpec m;
  std::vector<double> values;
  bool haveRange = false;
  double lo = 0, hi = 0;
  while (!p.atEnd() && !p.atSlash()) {
    const Token& at = p.peek();
    double a = rangeEnd(p);
    if (atRangeMark(p)) {
      p.next();
      double b = rangeEnd(p);
      if (haveRange) p.failAt(at, 832, "Only one range may be given.");
      // Equal ends are accepted, and LO..HI passes as well; 5..1 is refused.
      if (a > b) p.failAt(at, 833);
      haveRange = true;
      lo = a;
      hi = b;
    } else {
      // LO and HI have a meaning only as the end of a range, so one standing alone is refused.
      if (a == -DBL_MAX || a == DBL_MAX) p.failAt(at, 834);
      values.push_back(a);
    }
    // Checked after each item, because the range may come before or after the single values: "1,
    // 2, 5..9" passes at 1 and 2 and fails once the range is read.
    if (values.size() > (haveRange ? 1u : 3u))
      p.failAt(at, 832, haveRange ? "A range may be joined by one value only." : "At most three values may be given.");
  }
  if (haveRange) {
    // The kind tells how v is to be read. "1..5, 9" gives kind -3 with v = 1, 5, 9, and a range
    // alone gives -2. Without a range the kind is the number of values, so "7, 8" gives 2.
    m.kind = values.empty() ? -2 : -3;
    m.v[0] = lo;
    m.v[1] = hi;
    if (!values.empty()) m.v[2] = values[0];
  } else {
    m.kind = static_cast<int32_t>(values.size());
    for (size_t i = 0; i < values.size(); ++i) m.v[i] = values[i];
  }
  return m;
}

host::MissingSpec readStringMissing(CommandParser& p) {
  host::MissingSpec m;
  while (!p.atEnd() && !p.atSlash()) {
    const Token& at = p.peek();
    std::string s = p.readString("a string value");
    if (s.size() > 8) p.failAt(at, 835);
    // Has to come before the store below, since kind is also the index of the next free slot; a
    // fourth value would land past the third.
    if (m.kind == 3) p.failAt(at, 832, "At most three values may be given.");
    host::setStringCell(m.s[m.kind], s);
    ++m.kind;
  }
  return m;
}

}  // namespace

void runLabelVariables(CommandParser& p, const CommandText&) {
  host::Dictionary& dict = host::activeFile().dict;
  do {
    std::vector<int32_t> vars = p.readVariables(dict, false);
    p.acceptEquals();
    const Token& at = p.peek();
    std::string label = cutLabel(p, at, p.readString("a variable label"), kVariableLabelMax);
    // The label goes to the whole list of the clause, replacing the labels those variables had.
    for (int32_t v : vars) dict.at(v).label = label;
    p.acceptSymbol(host::kCodeSlash);
  } while (!p.atEnd());
}

void runLabelValues(CommandParser& p, const CommandText&) {
  host::Dictionary& dict = host::activeFile().dict;
  do {
    const Token& listStart = p.peek();
    std::vector<int32_t> vars = p.readVariables(dict, false);
    // The list shares one set of values, and the key is built as either a string or a number, so
    // mixed types cannot be served together.
    if (!allSameType(dict, vars)) p.failAt(listStart, 831);
    bool isString = dict.at(vars.front()).isString();
    if (p.atEnd() || p.atSlash()) p.fail(810, "Expected: a value and its label.");
    while (!p.atEnd() && !p.atSlash()) {
      host::LabelKey key;
      key.isString = isString;
      const Token& at = p.peek();
      if (isString) {
        std::string s = p.readString("a string value");
        if (s.size() > 8) p.failAt(at, 835);
        host::setStringCell(key.cell, s);
      } else {
        key.cell.d = p.readNumber("a value");
      }
      p.acceptEquals();
      const Token& lt = p.peek();
      std::string label = cutLabel(p, lt, p.readString("a value label"), kValueLabelMax);
      // A value that already has a label gets the new one; labels of other values stay.
      for (int32_t v : vars) dict.at(v).valueLabels[key] = label;
    }
    p.acceptSymbol(host::kCodeSlash);
  } while (!p.atEnd());
}

void runUserMissing(CommandParser& original, const CommandText& c) {
  (void)original;
  // The command is parsed again from rewritten lines, because the parser passed in was built on
  // text where ".." had not been replaced.
  std::vector<host::SourceLine> lines = withRangeMarks(c.lines);
  CommandParser p(lines, 1);
  host::Dictionary& dict = host::activeFile().dict;
  do {
    const Token& listStart = p.peek();
    std::vector<int32_t> vars = p.readVariables(dict, false);
    if (!allSameType(dict, vars)) p.failAt(listStart, 831);
    p.acceptEquals();
    // With NONE this stays as constructed, and storing it below clears the earlier missing values.
    host::MissingSpec m;
    if (!p.acceptKeyword("NONE")) {
      if (p.atEnd() || p.atSlash()) p.fail(810, "Expected: the missing values, or NONE.");
      m = dict.at(vars.front()).isString() ? readStringMissing(p) : readNumericMissing(p);
    }
    for (int32_t v : vars) dict.at(v).missing = m;
    p.acceptSymbol(host::kCodeSlash);
  } while (!p.atEnd());
}

void runGroupBy(CommandParser& p, const CommandText&) {
  host::ActiveFile& f = host::activeFile();
  std::vector<int32_t> vars;
  // OFF leaves vars empty, so the code below stores a count of 0 and grouping ends.
  if (!p.acceptKeyword("OFF")) {
    std::vector<Token> places;
    vars = p.readVariables(f.dict, false, &places);
    for (size_t i = 0; i < vars.size(); ++i) {
      if (f.dict.at(vars[i]).width > 8) p.failAt(places[i], 836);
      for (size_t j = 0; j < i; ++j)
        if (vars[j] == vars[i]) p.failAt(places[i], 838);
      // i is zero-based, so this refuses the first variable beyond the limit and keeps the copy
      // into splitvar to kMaxSplitVars entries.
      if (i == static_cast<size_t>(host::kMaxSplitVars)) p.failAt(places[i], 837);
    }
  }
  p.expectEnd();
  // Reached only when the whole command has been accepted; a refused list leaves the earlier
  // grouping in force.
  f.splitVars = vars;
  host::CMNGLB.nsplit = static_cast<int32_t>(vars.size());
  for (size_t i = 0; i < vars.size(); ++i) host::CMNGLB.splitvar[i] = vars[i];
}

void runCaseWeight(CommandParser& p, const CommandText&) {
  host::ActiveFile& f = host::activeFile();
  // An index of 0 stands for no weighting, since variables are numbered from 1; OFF keeps it.
  int32_t w = 0;
  if (!p.acceptKeyword("OFF")) {
    std::vector<int32_t> vars = p.readVariables(f.dict, true);
    if (vars.size() != 1) p.fail(839);
    w = vars.front();
  }
  p.expectEnd();
  f.weightVar = w;
  host::CMNGLB.wgtvar = w;
}

}  // namespace velk
