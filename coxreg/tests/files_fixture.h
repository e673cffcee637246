// A COXREG command as the output files and the SAVE merge see it: an active file, a data
// block with a prepared term table, output units on files in a fresh folder, and the listing
// and messages it produced.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "coxreg/command/cox_block.h"
#include "host/activefile.h"
#include "host/blocks.h"
#include "host/dict.h"
#include "host/errors.h"
#include "host/files.h"
#include "host/listing.h"
#include "host/pool.h"
#include "host/session.h"
#include "host/sysfile.h"
#include "host/tokens.h"
#include "host/workarea.h"

namespace coxtest {

namespace fs = std::filesystem;

// One term of the model: its variables (dictionary indexes) and each one's design columns.
struct Term {
  std::vector<int32_t> variables;
  std::vector<int32_t> columns;
  bool hidden = false;
};

class CoxFilesTest : public ::testing::Test {
 protected:
  host::WorkArea& wa() { return host::theWorkArea(); }

  void SetUp() override {
    host::endCommand();
    host::activeFile().reset();
    char pattern[] = "/tmp/velk-coxfiles-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    host::listing().setTextStream(&quiet_);  // the listing is checked through its record
  }
  void TearDown() override {
    endCommand();
    host::activeFile().reset();
    host::clearMessageLog();
    host::clearInternalNotes();
    fs::remove_all(dir_);
    host::listing().setTextStream(nullptr);
  }

  // A numeric variable of the active file (its index).
  int32_t addNumeric(const std::string& name, const std::string& label = "") {
    host::Variable v;
    v.name = name;
    v.label = label;
    v.prtfmt = v.wrtfmt = host::DIFENC(5, 8, 2);
    return host::activeFile().dict.add(v);
  }

  // Starts the command (after the active file is complete): data block zeroed, pool started.
  void beginCommand() {
    host::CommandContext ctx;
    ctx.name = "COXREG";
    ctx.lines.push_back({"COXREG OUT", 1});
    host::beginCommand(std::move(ctx));
    host::clearMessageLog();
    host::clearInternalNotes();
    host::listing().clearRecord();
    cox::CXBLK = cox::CoxBlock{};
    cox::CxSetBlockDefaults();
    host::SPLINI(wa());
    begun_ = true;
  }
  void endCommand() {
    if (!begun_) return;
    if (stream_ != 0) host::SSDELS(wa(), stream_);
    stream_ = 0;
    host::SPLFRA(wa());
    host::endCommand();
    begun_ = false;
  }

  // The term table (level 2) with its variable list; sets trmtab, ntrm, ncovar, nhidcol.
  void setTerms(const std::vector<Term>& terms) {
    cox::CoxBlock& b = cox::CXBLK;
    const auto ntrm = static_cast<int32_t>(terms.size());
    int32_t table = 0, list = 0, cells = 0;
    for (const Term& t : terms) cells += 2 * static_cast<int32_t>(t.variables.size());
    host::SPLGTB(wa(), 2, table, 4, 5 * ntrm, 4);
    host::SPLGTB(wa(), 2, list, 4, cells, 4);
    int32_t run = list, last = 0;
    b.nhidcol = 0;
    for (int32_t t = 0; t < ntrm; ++t) {
      const Term& term = terms[size_t(t)];
      const auto n = static_cast<int32_t>(term.variables.size());
      int32_t width = 1;
      for (int32_t i = 0; i < n; ++i) {
        wa().i32(host::Idx4{run + i}) = term.variables[size_t(i)];
        wa().i32(host::Idx4{run + n + i}) = term.columns[size_t(i)];
        width *= term.columns[size_t(i)];
      }
      last += width;
      if (term.hidden) b.nhidcol = last;
      int32_t* row = &wa().i32(host::Idx4{table + 5 * t});
      row[0] = run;
      row[1] = n;
      row[2] = last;
      row[4] = term.hidden ? 1 : 0;
      run += 2 * n;
    }
    b.trmtab = table;
    b.ntrm = ntrm;
    b.ncovar = last;
  }
  int32_t* termTable() { return &wa().i32(host::Idx4{cox::CXBLK.trmtab}); }

  // An output unit writing `file` in the test folder, opened as OUTFILE opens it.
  int32_t openOutput(const std::string& file) {
    host::defineFileHandle("OUT", path(file));
    if (stream_ != 0) host::SSDELS(wa(), stream_);
    int32_t status = 0;
    host::SSTACK(wa(), stream_, true, status);
    host::SSNXT1(wa(), stream_);
    host::SSNXT1(wa(), stream_);
    int32_t unit = 0;
    host::FILREF(wa(), stream_, unit, 2, 0, 9, status);
    EXPECT_EQ(status, 0);
    host::CMNIO.ciomod = 2;
    host::FOPEN2(unit, 2, status);
    EXPECT_EQ(status, 0);
    return unit;
  }

  std::string path(const std::string& file) const { return (dir_ / file).string(); }

  // Reads a system file back; fails the test when it cannot be read.
  host::ActiveFile readBack(const std::string& file, host::SystemFileInfo* info = nullptr) {
    host::ActiveFile f;
    const std::string error = host::readSystemFile(path(file), f, info);
    EXPECT_EQ(error, "") << file;
    return f;
  }
  static std::vector<std::string> names(const host::Dictionary& d) {
    std::vector<std::string> out;
    for (const host::Variable& v : d.entries()) out.push_back(v.name);
    return out;
  }
  static std::vector<int32_t> messageNumbers() {
    std::vector<int32_t> out;
    for (const auto& m : host::messageLog()) out.push_back(m.number);
    return out;
  }
  static std::vector<std::string> listingLines() {
    std::vector<std::string> out;
    for (const std::string& line : host::listing().record())
      if (line != "\f") out.push_back(line);
    return out;
  }
  static bool listingHas(const std::string& line) {
    for (const std::string& l : listingLines())
      if (l == line) return true;
    return false;
  }

  fs::path dir_;
  std::ostringstream quiet_;
  int32_t stream_ = 0;
  bool begun_ = false;
};

}  // namespace coxtest
