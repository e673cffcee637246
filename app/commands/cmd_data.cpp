// Data commands: LOAD CSV, INLINE, STORE CSV, LOAD SYSFILE, STORE SYSFILE and HANDLE.
#include "csv/csv_reader.h"
#include "host/files.h"
#include "host/blocks.h"
#include "host/errors.h"
#include "host/expr.h"
#include "host/listing.h"
#include "host/replacement.h"
#include "host/sysfile.h"
#include "commands/host_commands.h"
#include "commands/value_format.h"

namespace velk {
namespace {

// "FILE = spec" or a bare spec.
std::string readFileClause(CommandParser& p) {
  // The equals sign is optional, and it is looked for only after the word FILE.
  if (p.acceptKeyword("FILE")) p.acceptEquals();
  return p.readFileSpec();
}

// The subcommands LOAD CSV and INLINE share: /DELIMITER = 'c' and /STRINGS = names.
CsvOptions readCsvOptions(CommandParser& p) {
  CsvOptions o;
  while (p.acceptSymbol(host::kCodeSlash)) {
    if (p.acceptKeyword("DELIMITER")) {
      p.acceptEquals();
      const Token& t = p.peek();
      std::string d = p.readString("a delimiter character");
      // A quote or a line end as delimiter could not be told from the characters that enclose a
      // field or end a line.
      if (d.size() != 1 || d[0] == '"' || d[0] == '\n') p.failAt(t, 820);
      o.delimiter = d[0];
    } else if (p.acceptKeyword("STRINGS")) {
      p.acceptEquals();
      // The list takes names and quoted strings alike and stops at the first other token, such as
      // the slash of the next subcommand.
      while (p.isNameToken() || p.peek().tokclass == host::kTokString) {
        std::string n = p.next().text;
        o.stringColumns.push_back(n);
      }
    } else {
      p.fail(813);
    }
  }
  p.expectEnd();
  return o;
}

// "1 case", "3 cases".
std::string counted(int64_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// With fromColumns set, it also lists which variable a column became, for variables that carry a
// label.
void reportLoaded(const host::ActiveFile& f, const std::string& from, bool fromColumns) {
  host::listing().line("Read " + counted(f.caseCount(), "case", "cases") + " of " +
                       counted(f.dict.variableCount(), "variable", "variables") + " from " + from + ".");
  for (int32_t v = 1; fromColumns && v <= f.dict.size(); ++v) {
    const host::Variable& var = f.dict.at(v);
    if (!var.isContinuation() && !var.label.empty())
      host::listing().line("  column \"" + var.label + "\" is variable " + var.name);
  }
}

// Reports a CSV failure at the data line it names.
void reportCsvFailure(const CsvResult& r, const std::string& source) {
  // A line number of 0 or less means the failure belongs to no particular line, so the source
  // stands alone.
  std::string where = r.line > 0 ? source + ", line " + std::to_string(r.line) + ": " : source + ": ";
  host::reportHostMessage(821, 3, messageWithDetail(821, where + r.error));
}

// Warnings are shown whether or not the read succeeded. A failed read returns before
// replaceActiveFile(), so the old active file stays in use.
void finishCsv(const CsvResult& r, host::ActiveFile& file, const std::string& source) {
  host::throwIfInterrupted();  // a Ctrl-C while the data were read keeps the old active file
  for (const std::string& w : r.warnings) host::reportHostMessage(822, 2, messageWithDetail(822, w));
  if (!r.ok) {
    reportCsvFailure(r, source);
    return;
  }
  // Must come before the move below, which gives away the contents of file.
  reportLoaded(file, source, true);
  for (const std::string& n : r.notes) host::listing().line("  " + n + ".");
  replaceActiveFile(std::move(file));
}

// A field as the CSV reader reads it back: quoted when it holds the delimiter, a quote or a
// line end, or begins with a blank, a tab or a quote, which an unquoted field would lose, or
// is the word NA, which unquoted is a missing value.
std::string csvField(const std::string& s, char delim) {
  const bool plain = s.find_first_of(std::string(1, delim) + "\"\r\n") == std::string::npos &&
                     (s.empty() || (s.front() != ' ' && s.front() != '\t')) && s != "NA";
  if (plain) return s;
  std::string q = "\"";
  // A quote inside the field is doubled: the text say "hi" is written as "say ""hi""".
  for (char c : s) q += c == '"' ? std::string("\"\"") : std::string(1, c);
  return q + "\"";
}

// Writes through a temporary beside the target, renamed over it when complete.
bool writeCsv(const std::string& path, char delim, const std::vector<int32_t>& vars, std::string& problem) {
  const host::ActiveFile& f = host::activeFile();
  host::ReplacementFile out;
  // An empty problem text means success, here and for commit() below.
  if (problem = out.open(path); !problem.empty()) return false;
  std::string line;
  for (size_t i = 0; i < vars.size(); ++i) {
    if (i) line += delim;
    line += csvField(f.dict.at(vars[i]).name, delim);
  }
  line += '\n';
  out.write(line);
  bool interrupted = false;
  for (int64_t c = 0; c < f.caseCount() && !interrupted; ++c) {
    // The interrupt is collected in a flag instead of being thrown, so that the loop ends normally
    // and the temporary can be abandoned below.
    host::ATNCHK(interrupted);
    line.clear();
    const host::Cell8* row = f.row(c);
    for (size_t i = 0; i < vars.size(); ++i) {
      if (i) line += delim;
      const host::Variable& var = f.dict.at(vars[i]);
      // String values go through csvField() because they may hold the delimiter or quotes; numbers
      // are written without quoting.
      line += var.isString() ? csvField(stringValue(var, row, vars[i]), delim) : exactNumber(row[vars[i] - 1].d);
    }
    line += '\n';
    // A failed write ends the loop early; the outcome is then taken from commit().
    if (!out.write(line)) break;
  }
  // An interrupted store leaves the target as it was.
  if (interrupted) {
    out.abandon();
    problem = "the command was interrupted";
    return false;
  }
  problem = out.commit();
  return problem.empty();
}

// Storing a file without variables would replace the target with one that cannot be loaded.
bool refuseEmptyActiveFile(int32_t message) {
  // The caller passes its own message number, so that STORE CSV reports under 824 and STORE
  // SYSFILE under 827.
  if (host::activeFile().dict.variableCount() > 0) return false;
  host::reportHostMessage(message, 3, messageWithDetail(message, "The active file has no variables; nothing is written."));
  return true;
}

void reportWritten(int64_t cases, size_t variables, const std::string& path) {
  host::listing().line("Wrote " + counted(cases, "case", "cases") + " of " +
                       counted(static_cast<int64_t>(variables), "variable", "variables") + " to " + path + ".");
}

}  // namespace

// The old time program is dropped because its tIndex and step targets are positions in the
// dictionary being replaced. The values for CMNGLB are read from activeFile(), since file has
// already been moved from.
void replaceActiveFile(host::ActiveFile&& file) {
  host::activeFile() = std::move(file);
  host::timeProgram() = host::TimeProgram{};
  host::CMNGLB.nsplit = static_cast<int32_t>(host::activeFile().splitVars.size());
  host::CMNGLB.wgtvar = host::activeFile().weightVar;
}

void runLoadCsv(CommandParser& p, const CommandText&) {
  std::string path = readFileClause(p);
  CsvOptions options = readCsvOptions(p);
  host::ActiveFile file;
  // The data go into a separate file object, so a read that fails halfway does not touch the
  // active file.
  CsvResult r = loadCsvFile(path, options, file);
  finishCsv(r, file, path);
}

void runInline(CommandParser& p, const CommandText& c) {
  CsvOptions options = readCsvOptions(p);
  // A block whose END INLINE was not found is refused whole, so that a cut-off command file does
  // not load part of its data.
  if (!c.dataEndFound) {
    host::reportHostMessage(823, 3, messageWithDetail(823, ""));
    return;
  }
  std::string text;
  for (const host::SourceLine& l : c.dataLines) text += l.text + "\n";
  int64_t first = c.dataLines.empty() ? c.lines.back().line + 1 : c.dataLines.front().line;
  host::ActiveFile file;
  CsvResult r = parseCsv(text, first, options, file);
  finishCsv(r, file, "the inline data");
}

void runStoreCsv(CommandParser& p, const CommandText&) {
  std::string path = readFileClause(p);
  char delim = ',';
  std::vector<int32_t> vars;
  const host::Dictionary& dict = host::activeFile().dict;
  while (p.acceptSymbol(host::kCodeSlash)) {
    if (p.acceptKeyword("DELIMITER")) {
      p.acceptEquals();
      const Token& t = p.peek();
      std::string d = p.readString("a delimiter character");
      if (d.size() != 1 || d[0] == '"') p.failAt(t, 820);
      delim = d[0];
    } else if (p.acceptKeyword("VARIABLES")) {
      p.acceptEquals();
      // A second VARIABLES subcommand replaces the list of the first; it does not add to it.
      vars = p.readVariables(dict, false);
    } else {
      p.fail(813);
    }
  }
  p.expectEnd();
  if (vars.empty())
    for (int32_t v = 1; v <= dict.size(); ++v)
      if (!dict.at(v).isContinuation()) vars.push_back(v);
  // Checked after parsing but before the target is opened, so syntax errors are reported first and
  // an existing target is not touched.
  if (refuseEmptyActiveFile(824)) return;
  std::string problem;
  if (!writeCsv(path, delim, vars, problem)) {
    // A pending interrupt ends the command here, before it could be reported as a failure to
    // write.
    host::throwIfInterrupted();
    host::reportHostMessage(824, 3, messageWithDetail(824, problem + "."));
    return;
  }
  reportWritten(host::activeFile().caseCount(), vars.size(), path);
}

void runLoadSysfile(CommandParser& p, const CommandText&) {
  std::string path = readFileClause(p);
  p.expectEnd();
  host::ActiveFile file;
  host::SystemFileInfo info;
  std::string problem = host::readSystemFile(path, file, &info);
  if (!problem.empty()) {
    host::throwIfInterrupted();
    host::reportHostMessage(825, 3, messageWithDetail(825, path + ": " + problem));
    return;
  }
  // The weight is stored by name and turned into an index of the new dictionary. This has to
  // happen before replaceActiveFile(), which copies weightVar to CMNGLB. A name that is not found
  // gives 0, which means no weighting.
  if (!info.weightName.empty()) file.weightVar = file.dict.find(info.weightName);
  reportLoaded(file, path, false);
  replaceActiveFile(std::move(file));
}

void runStoreSysfile(CommandParser& p, const CommandText&) {
  std::string path = readFileClause(p);
  host::SystemFileInfo info;
  info.creator = "STORE SYSFILE";
  // The active file's own label is the default; a LABEL subcommand overrides it.
  info.label = host::activeFile().fileLabel;
  while (p.acceptSymbol(host::kCodeSlash)) {
    if (p.acceptKeyword("LABEL")) {
      p.acceptEquals();
      const Token& t = p.peek();
      info.label = p.readString("the file label");
      if (info.label.size() > 64) {
        // A long label draws a warning and the command goes on: of 70 characters the last 6 are
        // lost.
        p.warnAt(t, 826, "It is cut to 64 characters.");
        info.label.resize(64);
      }
    } else {
      p.fail(813);
    }
  }
  p.expectEnd();
  if (refuseEmptyActiveFile(827)) return;
  const host::ActiveFile& f = host::activeFile();
  if (f.weightVar > 0) info.weightName = f.dict.at(f.weightVar).name;
  std::string problem = host::writeSystemFile(path, f, info);
  if (!problem.empty()) {
    host::throwIfInterrupted();
    host::reportHostMessage(827, 3, messageWithDetail(827, path + ": " + problem));
    return;
  }
  reportWritten(f.caseCount(), static_cast<size_t>(f.dict.variableCount()), path);
}

void runHandle(CommandParser& p, const CommandText&) {
  do {
    std::string name = p.readName("a handle name");
    p.expectSymbol(host::kCodeEQ, "\"=\"");
    std::string path = p.readString("a path");
    if (path.empty()) p.fail(758);
    // The handle is defined before the next clause is read, so an error in a later clause leaves
    // the earlier handles in place. A slash at the very end of the command is accepted.
    host::defineFileHandle(name, path);
  } while (p.acceptSymbol(host::kCodeSlash) && !p.atEnd());
  p.expectEnd();
}

}  // namespace velk
