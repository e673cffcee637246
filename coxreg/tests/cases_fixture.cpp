// The COXREG case-side test bench: model tables built as the parser and its checks would.
#include "cases_fixture.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <set>

#include "csv/csv_reader.h"
#include "reference_csv.h"
#include "test_active_file.h"
#include "coxreg/cases/categories.h"
#include "coxreg/cases/design_columns.h"
#include "coxreg/cases/memory_store.h"
#include "coxreg/cases/scratch_store.h"
#include "coxreg/cases/timedep_store.h"
#include "coxreg/command/cox_block.h"
#include "coxreg/command/model_tables.h"
#include "host/blocks.h"
#include "host/cases.h"
#include "host/dict.h"
#include "host/errors.h"
#include "host/expr.h"
#include "host/files.h"
#include "host/listing.h"
#include "host/pool.h"
#include "host/session.h"
#include "host/sets.h"
#include "host/tempmat.h"

namespace coxtest {

using cox::CXBLK;

// Builds in the work area the tables a COXREG command works from, runs the case-side code on them
// and copies the results out for comparison. prepare turns a ModelSpec into terms, categorical
// entries, status ranges and a missing list, then runs the coding and lays out the design columns;
// loadGroups or runDataPasses afterwards steps through the split groups. State passes through the
// global CXBLK, whose fields index the work area, and through designTable_ and stride_. The order
// is therefore SetUp, an active file, prepare, then a group loop.
std::string dataPath(const std::string& name) { return std::string(VELK_TEST_DATA) + "/" + name; }

std::vector<std::vector<std::string>> readReference(const std::string& name) {
  return velktest::readCsvRows(dataPath(name));
}


namespace {
// Takes count cells of the given size and returns the index of the first. The index counts in
// units of that size, so 4-byte cells are read through Idx4 and 8-byte cells through Idx8.
int32_t take(int32_t level, int64_t count, int32_t size) {
  int32_t index = 0;
  host::SPLGTB(host::theWorkArea(), level, index, size, static_cast<int32_t>(count), size);
  return index;
}
}  // namespace

void CoxCasesTest::SetUp() {
  host::endCommand();
  host::activeFile().reset();
  host::timeProgram() = host::TimeProgram{};
  host::clearMessageLog();
  host::clearInternalNotes();
  // The stream is attached but not emptied, so after a second SetUp in one test it still holds the
  // earlier text; listingOf in the data pass tests cuts that off by length.
  host::listing().setTextStream(&listing_);
  host::listing().clearRecord();
  CXBLK = cox::CoxBlock{};
}

void CoxCasesTest::TearDown() {
  // No internal check may fail and no host service may be misused on any path.
  EXPECT_FALSE(messageLogged(951));
  // These failures are not fatal, so the clean-up below still runs after them.
  for (const std::string& note : host::internalNotes()) ADD_FAILURE() << "internal note: " << note;
  host::clearInternalNotes();
  host::SPLFRA(wa());
  host::endCommand();
  // The host listing outlives the test object, so it must let go of listing_ before that stream is
  // destroyed.
  host::listing().setTextStream(nullptr);
  host::activeFile().reset();
  host::timeProgram() = host::TimeProgram{};
}

void CoxCasesTest::makeFile(std::vector<host::Variable> vars,
                            const std::vector<std::vector<host::Cell8>>& rows) {
  velktest::fillActiveFile(std::move(vars), rows);
}

void CoxCasesTest::loadCsv(const std::string& path, const std::vector<std::string>& strings) {
  const velk::CsvResult r = velktest::loadCsvIntoActiveFile(path, strings);
  ASSERT_TRUE(r.ok) << r.error;
}

int32_t CoxCasesTest::var(const std::string& name) const {
  const int32_t v = host::activeFile().dict.find(name);
  // T_ may be absent: prepare looks it up in every file, and 0 there means a model without
  // time-dependent covariates.
  EXPECT_TRUE(v != 0 || name == "T_") << "no variable " << name;
  return v;
}

bool CoxCasesTest::messageLogged(int32_t number) const {
  for (const auto& m : host::messageLog())
    if (m.number == number) return true;
  return false;
}

bool CoxCasesTest::prepare(const ModelSpec& spec) {
  host::CommandContext ctx;
  ctx.name = "COXREG";
  host::beginCommand(ctx);
  host::SPLINI(wa());
  // Must come before the assignments below, which the defaults would otherwise overwrite.
  cox::CxSetBlockDefaults();
  cox::CoxBlock& b = CXBLK;
  b.timevar = var(spec.time);
  b.statvar = var(spec.status);
  b.stratvar = spec.strata.empty() ? 0 : var(spec.strata);
  b.tvar = var("T_");
  b.external = spec.external;
  // STATUS: each event value its own range.
  b.stnevent = b.stnrange = static_cast<int32_t>(spec.eventValues.size());
  b.strange = take(2, 2 * int64_t(b.stnrange), 8);
  // A range is a pair of cells, and both ends get the event value, so each range covers a single
  // status.
  for (int32_t k = 0; k < b.stnrange; ++k)
    wa().f64(host::Idx8{b.strange + 2 * k}) = wa().f64(host::Idx8{b.strange + 2 * k + 1}) =
        spec.eventValues[k];
  // Terms and their variable runs.
  std::set<int32_t> modelVars;
  int64_t runCells = 0;
  for (const auto& t : spec.terms) {
    runCells += 2 * int64_t(t.size());
    for (const auto& name : t) modelVars.insert(var(name));
  }
  b.ntrm = static_cast<int32_t>(spec.terms.size());
  b.trmtab = take(2, int64_t(b.ntrm) * cox::tbl::kTermCells, 4);
  // At least one cell is requested, even for a model without terms.
  int32_t run = take(2, std::max<int64_t>(runCells, 1), 4);
  for (int32_t t = 0; t < b.ntrm; ++t) {
    const auto& names = spec.terms[t];
    const int32_t n = static_cast<int32_t>(names.size());
    int32_t* cells = &wa().i32(host::Idx4{b.trmtab + t * cox::tbl::kTermCells});
    cells[0] = run;
    cells[1] = n;
    for (int32_t j = 0; j < n; ++j) wa().i32(host::Idx4{run + j}) = var(names[j]);
    // Each term has n variable numbers and then n cells for their column counts. For G3*G4*X the
    // numbers sit at run to run + 2, and the layout puts the counts 2, 3 and 1 at run + 3 to run +
    // 5.
    run += 2 * n;
  }
  // Categorical covariates in dictionary order.
  std::vector<CategoricalSpec> cats = spec.categorical;
  std::sort(cats.begin(), cats.end(),
            [&](const auto& a, const auto& c) { return var(a.name) < var(c.name); });
  b.ncatv = static_cast<int32_t>(cats.size());
  b.varset = host::XSTNEW(wa(), 2, host::activeFile().dict.size());
  b.cattab = take(2, std::max(1, b.ncatv) * int64_t(cox::tbl::kCatCells), 4);
  for (int32_t e = 0; e < b.ncatv; ++e) {
    host::XSTSET(b.varset, var(cats[e].name), true);
    int32_t* cells = &wa().i32(host::Idx4{b.cattab + e * cox::tbl::kCatCells});
    cells[0] = var(cats[e].name);
    cells[3] = cats[e].contrast;
    cells[4] = cats[e].param1;
    // Cell 4 has two uses: the reference category, or the index of the given values, whose number
    // then goes to cell 5. Values therefore replace param1.
    if (!cats[e].values.empty()) {
      const int32_t values = take(5, int64_t(cats[e].values.size()), 8);
      for (size_t i = 0; i < cats[e].values.size(); ++i)
        wa().f64(host::Idx8{values + int32_t(i)}) = cats[e].values[i];
      cells[4] = values;
      cells[5] = static_cast<int32_t>(cats[e].values.size());
    }
  }
  // The missing list: strata (or time), time, status, then the model variables.
  b.nmiss = 3 + static_cast<int32_t>(modelVars.size());
  b.misslist = take(2, b.nmiss, 4);
  int32_t* miss = &wa().i32(host::Idx4{b.misslist});
  // Without strata the time variable fills this place too, which keeps time and status at fixed
  // positions.
  miss[0] = b.stratvar != 0 ? b.stratvar : b.timevar;
  miss[1] = b.timevar;
  miss[2] = b.statvar;
  int32_t m = 3;
  b.nmissx = 3;
  // The set holds each variable once in ascending order, so those before T_ come first. With model
  // variables 3 and 7 and T_ as 6, nmiss is 5 and nmissx is 4.
  for (int32_t v : modelVars) {
    miss[m++] = v;
    if (b.tvar == 0 || v < b.tvar) ++b.nmissx;
  }
  host::OBINIT(wa());
  host::TMOPEN(wa());
  // Receives only the work area and finds the model through CXBLK, so the tables above must be
  // complete by now.
  cox::CxCategoricalSetup(wa());
  // The column layout needs the coded categories, so a refused coding ends here, before
  // designTable_ is taken.
  if (host::CMNGLB.errflag) return false;
  int32_t cells = 0;
  // With table index 0 this call only counts cells; the second call fills the table. Terms X,
  // G3*G4 and ONE need 5 + 9 + 5 cells and an end mark, 20 in all.
  cox::cxedrp(wa(), b.cattab, b.trmtab, b.varset, 0, 0, cells);
  designTable_ = take(2, cells, 4);
  cox::cxedrp(wa(), b.cattab, b.trmtab, b.varset, designTable_, cells, cells);
  if (b.tvar != 0) {
    int32_t error = 0;
    cox::CxTimeDependentColumns(wa(), b.ntrm, b.trmtab, b.tvar, error);
    if (error != 0) host::ERROR(error, 2, 3);
  }
  // Sized by ncovar, which the calls above work out, so it cannot be taken earlier.
  b.xmean = take(7, b.ncovar, 8);
  if (b.external) {
    // A record holds the design values and five more cells, among them time, status, sequence and
    // weight. Four covariates give 9 cells, or 11 with save.
    b.recl = b.ncovar + (spec.save ? 7 : 5);
    b.recbuf = take(7, b.recl, 8);
  }
  return !host::CMNGLB.errflag;
}

StoreSnapshot CoxCasesTest::snapshot(const cox::DropCounts& counts) {
  const cox::CoxBlock& b = CXBLK;
  StoreSnapshot s;
  s.counts = counts;
  s.ncases = b.ncases;
  s.nstrat = b.nstrat;
  s.ntime = b.ntime;
  s.ntime2 = b.ntime2;
  if (b.ncovar > 0) {
    const double* xm = &wa().f64(host::Idx8{b.xmean});
    s.xmean.assign(xm, xm + b.ncovar);
  }
  // An empty group has no strata to copy, so the indexes are not followed.
  if (b.nstrat > 0 && b.ncases > 0) {
    const int32_t* sl = &wa().i32(host::Idx4{b.strlast});
    s.strlast.assign(sl, sl + b.nstrat);
    const host::Cell8* sv = &wa().cell(host::Idx8{b.strval});
    s.strval.assign(sv, sv + b.nstrat);
  }
  const int32_t nc = b.ncovar;
  for (int32_t k = 1; k <= b.ncases; ++k) {
    std::vector<double> design(static_cast<size_t>(nc));
    if (b.tvar != 0) {
      const int32_t stride = stride_;
      const double* cd = &wa().f64(host::Idx8{b.cdata});
      // This store runs column by column, with time after the last covariate. At stride 10, the
      // second value of case 3 is at offset 12. The stride is the count saved before the build,
      // since b.ncases may have changed.
      for (int32_t j = 1; j <= nc; ++j) design[j - 1] = cd[int64_t(j - 1) * stride + k - 1];
      s.time.push_back(cd[int64_t(nc) * stride + k - 1]);
      s.rowStart.push_back(wa().i32(host::Idx4{b.tdrowix + k - 1}));
    } else if (b.external) {
      std::vector<double> rec(static_cast<size_t>(b.recl));
      EXPECT_TRUE(cox::readScratchRecord(k, rec.data()));
      std::copy(rec.begin(), rec.begin() + nc, design.begin());
      s.time.push_back(rec[nc]);
      s.status.push_back(static_cast<int32_t>(rec[nc + 2]));
      s.seq.push_back(static_cast<int32_t>(rec[nc + 3]));
      s.weight.push_back(rec[nc + 4]);
      s.design.push_back(design);
      // Status, sequence and weight came from the record, so the separate arrays read below are
      // skipped.
      continue;
    } else {
      // The memory store runs case by case, nc + 1 values each. With three covariates, case 2
      // starts at offset 4 and its time is at 7.
      const double* col = &wa().f64(host::Idx8{b.cdata + (k - 1) * (nc + 1)});
      std::copy(col, col + nc, design.begin());
      s.time.push_back(col[nc]);
    }
    s.status.push_back(wa().i32(host::Idx4{b.cstat + k - 1}));
    s.seq.push_back(wa().i32(host::Idx4{b.cseq + k - 1}));
    s.weight.push_back(wa().f64(host::Idx8{b.cwgt + k - 1}));
    s.design.push_back(design);
  }
  if (b.tvar != 0) {
    for (int32_t q = 1; q <= b.tdrows; ++q) {
      const double* row = &wa().f64(host::Idx8{b.tdvals}) + int64_t(q - 1) * b.ntdc;
      s.rows.emplace_back(row, row + b.ntdc);
    }
    if (const host::BlockInfo* block = wa().blockAt(host::Idx8{b.tdvals}))
      s.rowSlots = block->slots;
  }
  return s;
}

std::vector<StoreSnapshot> CoxCasesTest::loadGroups() {
  cox::CoxBlock& b = CXBLK;
  std::vector<StoreSnapshot> groups;
  b.ncasrd = 0;
  host::CMNGLB.passflag = false;
  host::OBPINI(wa());
  for (int32_t g = 1;; ++g) {
    host::OBSERV(wa());
    if (host::CMNGLB.eofflag || host::CMNGLB.errflag) break;
    // Groups are numbered from 1, but their case counts are stored from offset 0.
    b.ncases = wa().i32(host::Idx4{b.grpcases + g - 1});
    stride_ = b.ncases;
    cox::DropCounts counts;
    // T_ is tested first, so a time-dependent model uses its own store even when external is set;
    // snapshot tests in the same order.
    if (b.tvar != 0)
      cox::CxBuildTimeDependentStore(wa(), designTable_, g, counts);
    else if (b.external)
      cox::CxBuildScratchStore(wa(), designTable_, counts);
    else
      cox::CxBuildMemoryStore(wa(), designTable_, counts);
    // Leaves before the snapshot, which would otherwise read a store whose build failed.
    if (host::CMNGLB.errflag) break;
    groups.push_back(snapshot(counts));
    // The snapshot is a copy and must be made before this call. The model tables, taken at levels
    // 2, 5 and 7, are needed again for the next group.
    host::SPLFRE(wa(), 8);
  }
  host::OBPEND(wa());
  return groups;
}

// Walks the groups as loadGroups does, but CxCaseDataPass loads and prints. The text returned is
// the whole stream, including what prepare printed.
std::string CoxCasesTest::runDataPasses() {
  cox::CoxBlock& b = CXBLK;
  b.ncasrd = 0;
  host::OBPINI(wa());
  for (int32_t g = 1;; ++g) {
    host::OBSERV(wa());
    if (host::CMNGLB.eofflag || host::CMNGLB.errflag) break;
    b.ncases = wa().i32(host::Idx4{b.grpcases + g - 1});
    cox::CxCaseDataPass(wa(), designTable_, g);
    host::SPLFRE(wa(), 8);
  }
  host::OBPEND(wa());
  return listing_.str();
}

}  // namespace coxtest
