// The first data pass: per split group the distinct values of the dependent and of the
// categorical variables, the case count, and the group's own copies of the term data.
#include "logistic/command/lr_data_pass.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "coxreg/shared/grow_arrays.h"
#include "host/activefile.h"
#include "host/blocks.h"
#include "host/cases.h"
#include "host/dict.h"
#include "host/errors.h"
#include "host/lists.h"
#include "host/memsort.h"
#include "host/memutil.h"
#include "host/parallel.h"
#include "host/pool.h"
#include "logistic/command/lr_blocks.h"
#include "logistic/command/lr_support.h"

namespace lgr {

namespace {

constexpr int32_t kDepGrowGroups = 10;
constexpr int32_t kValueGrow = 5;

int32_t& cell(host::WorkArea& wa, int32_t index, int32_t field) {
  return wa.i32(host::Idx4{index + field - 1});
}

const host::Cell8& caseValue(host::WorkArea& wa, int32_t var) {
  return wa.cell(host::Idx8{host::CMNGLB.casepos + var - 1});
}

// A zeroed level-2 block of n cells (at least one), 0 when refused.
int32_t newBlock(host::WorkArea& wa, int32_t n) {
  int32_t index = 0;
  host::SPLGTB(wa, kLevelCommand, index, 4, std::max(n, 1), 4);
  return index;
}

// A level-2 copy of the block at `source` (n cells), 0 when refused.
int32_t copyBlock(host::WorkArea& wa, int32_t source, int32_t n) {
  const int32_t copy = newBlock(wa, n);
  if (copy != 0) std::memcpy(&wa.i32(host::Idx4{copy}), &wa.i32(host::Idx4{source}), 4 * size_t(n));
  return copy;
}

// Everything the pass keeps of the group being read.
struct GroupUnderway {
  int32_t valueTables = 0;
  int32_t cases = 0;
  bool open = false;
};

void initValueTables(host::WorkArea& wa, int32_t vt, int32_t& status) {
  for (int32_t e = 1; e <= LROPT.nvars; ++e) {
    if (LrEntryCell(wa, e, tbl::kVeType) != kEntryNumeric) continue;
    int32_t values = 0;
    host::SPLGTB(wa, kLevelCommand, values, 8, 2, 8);
    if (values == 0) {
      status = 1;
      return;
    }
    LrValueCell(wa, vt, e, tbl::kVtValues) = values;
    LrValueCell(wa, vt, e, tbl::kVtNvalues) = 2;
    LrValueCell(wa, vt, e, tbl::kVtValueCap) = 2;
  }
}

void scanCase(host::WorkArea& wa, int32_t vt, int32_t& status) {
  const int32_t record = RecordCell(LRSPL.deprecords, LRSPL.depcount, tbl::kDrCells, 1);
  int32_t position = 0;
  LrNoteValue(caseValue(wa, LROPT.depvar), position, LROPT.depvar, cell(wa, record, tbl::kDrCount),
              cell(wa, record, tbl::kDrValues), cell(wa, record, tbl::kDrCap), wa, status);
  for (int32_t e = 1; e <= LROPT.nvars && status == 0; ++e) {
    if (LrEntryCell(wa, e, tbl::kVeType) != kEntryCategorical) continue;
    const int32_t var = LrEntryCell(wa, e, tbl::kVeDictvar);
    LrNoteValue(caseValue(wa, var), position, var, LrValueCell(wa, vt, e, tbl::kVtNvalues),
                LrValueCell(wa, vt, e, tbl::kVtValues), LrValueCell(wa, vt, e, tbl::kVtValueCap),
                wa, status);
  }
}

// Rows per piece of a scan over a group's rows: fixed, so that the values each piece finds do
// not depend on the thread count.
constexpr int64_t kScanPieceRows = int64_t(1) << 16;

// Notes the distinct values of the rest of the group, from the case in the buffer on, read on
// the worker threads: each piece lists the values in the order its cases show them, and the
// lists are noted piece after piece, so that every value list ends in the order a scan case
// by case gives it. False, with nothing read, when the host keeps the rows to itself.
bool scanGroupRows(host::WorkArea& wa, int32_t vt, GroupUnderway& g, int32_t& status) {
  host::GroupRows rows;
  if (!host::takeGroupRows(rows)) return false;
  // The scanned variables: the dependent first, then the categorical entries in order.
  struct Scanned {
    int32_t variable;
    int32_t entry;  // 0 for the dependent
  };
  std::vector<Scanned> scanned{{LROPT.depvar, 0}};
  for (int32_t e = 1; e <= LROPT.nvars; ++e)
    if (LrEntryCell(wa, e, tbl::kVeType) == kEntryCategorical)
      scanned.push_back({LrEntryCell(wa, e, tbl::kVeDictvar), e});
  struct Piece {
    int64_t cases = 0;
    std::vector<std::vector<host::Cell8>> values;  // per scanned variable
    std::vector<host::CellPositions> seen;          // the same values, for the lookup
  };
  const int64_t npieces = (rows.end - rows.first + kScanPieceRows - 1) / kScanPieceRows;
  std::vector<Piece> pieces(static_cast<size_t>(npieces));
  const bool include = LROPT.include;
  host::parallelPieces(rows.end - rows.first, kScanPieceRows, [&](int64_t c, int64_t lo, int64_t hi) {
    // Built here and stored once: a count per case in the shared array would share its cache
    // lines with the other threads' pieces.
    Piece piece;
    piece.values.resize(scanned.size());
    piece.seen.resize(scanned.size());
    for (int64_t r = rows.first + lo; r < rows.first + hi; ++r) {
      if (!(rows.weight(r) > 0.0)) continue;
      ++piece.cases;
      const host::Cell8* row = rows.row(r);
      for (size_t i = 0; i < scanned.size(); ++i) {
        const host::Cell8& value = row[scanned[i].variable - 1];
        if (host::QAMISS(value, scanned[i].variable, include, wa)) continue;
        std::vector<host::Cell8>& list = piece.values[i];
        if (piece.seen[i].find(value) == 0) {
          list.push_back(value);
          piece.seen[i].add(value, static_cast<int32_t>(list.size()));
        }
      }
    }
    pieces[static_cast<size_t>(c)] = std::move(piece);
  });
  host::ATNJMP(wa);
  const int32_t record = RecordCell(LRSPL.deprecords, LRSPL.depcount, tbl::kDrCells, 1);
  // The group's lists so far, looked up by hashing: a variable may have very many values.
  std::vector<host::CellPositions> noted;
  for (const Scanned& s : scanned) {
    const int32_t count = s.entry == 0 ? cell(wa, record, tbl::kDrCount)
                                       : LrValueCell(wa, vt, s.entry, tbl::kVtNvalues);
    const int32_t list = s.entry == 0 ? cell(wa, record, tbl::kDrValues)
                                      : LrValueCell(wa, vt, s.entry, tbl::kVtValues);
    noted.emplace_back(count > 0 ? &wa.cell(host::Idx8{list}) : nullptr, count);
  }
  for (const Piece& piece : pieces) {
    g.cases += static_cast<int32_t>(piece.cases);
    for (size_t i = 0; i < scanned.size() && status == 0; ++i) {
      for (const host::Cell8& value : piece.values[i]) {
        int32_t position = 0;
        const int32_t e = scanned[i].entry;
        if (e == 0) {
          LrNoteValue(value, position, LROPT.depvar, cell(wa, record, tbl::kDrCount),
                      cell(wa, record, tbl::kDrValues), cell(wa, record, tbl::kDrCap), wa, status,
                      &noted[i]);
        } else {
          LrNoteValue(value, position, scanned[i].variable, LrValueCell(wa, vt, e, tbl::kVtNvalues),
                      LrValueCell(wa, vt, e, tbl::kVtValues),
                      LrValueCell(wa, vt, e, tbl::kVtValueCap), wa, status, &noted[i]);
        }
        if (status != 0) break;
      }
    }
    if (status != 0) break;
  }
  return true;
}

// The group's value lists sorted (numeric variables), its category maps and its copies of the
// interactions' names and factor lists.
void finishGroup(host::WorkArea& wa, int32_t vt, int32_t& status) {
  for (int32_t e = 1; e <= LROPT.nvars && status == 0; ++e) {
    auto v = [&](int32_t field) -> int32_t& { return LrValueCell(wa, vt, e, field); };
    switch (LrEntryCell(wa, e, tbl::kVeType)) {
      case kEntryCategorical: {
        const int32_t var = LrEntryCell(wa, e, tbl::kVeDictvar);
        const int32_t n = v(tbl::kVtNvalues);
        if (n > 1 && !host::activeFile().dict.at(var).isString())
          host::SRTL(&wa.f64(host::Idx8{v(tbl::kVtValues)}), n);
        if (n > 0) {
          const int32_t map = newBlock(wa, n);
          if (map == 0) {
            status = 1;
            return;
          }
          for (int32_t k = 0; k < n; ++k) wa.i32(host::Idx4{map + k}) = k + 1;
          v(tbl::kVtCatMap) = map;
          v(tbl::kVtCatMapSize) = n;
        }
        break;
      }
      case kEntryInteraction: {
        const int32_t label = LrEntryCell(wa, e, tbl::kVeLabel);
        if (label > 0 && cell(wa, label, tbl::kLbSize) > 0 && cell(wa, label, tbl::kLbLength) > 0) {
          v(tbl::kVtTermName) = copyBlock(wa, label, cell(wa, label, tbl::kLbSize));
          if (v(tbl::kVtTermName) == 0) status = 1;
        }
        const int32_t size = LrEntryCell(wa, e, tbl::kVeFactorSize);
        if (size > 0 && status == 0) {
          v(tbl::kVtFactors) = copyBlock(wa, LrEntryCell(wa, e, tbl::kVeFactorList), size);
          if (v(tbl::kVtFactors) == 0) status = 1;
        }
        break;
      }
      default:
        break;
    }
  }
}

// A new group starts with the current case: its dependent record, value tables and term list.
void startGroup(host::WorkArea& wa, int32_t tablesList, int32_t termsList, GroupUnderway& g,
                int32_t& status) {
  if (LRSPL.depcount == LRSPL.depcap) {
    int32_t size = tbl::kDrCells * LRSPL.depcap;
    velkreg::GrowIntegerArray(LRSPL.deprecords, size, tbl::kDrCells * kDepGrowGroups,
                              kLevelCommand, wa, status);
    if (status != 0) return;
    LRSPL.depcap += kDepGrowGroups;
  }
  ++LRSPL.depcount;
  g.valueTables = newBlock(wa, tbl::kVtCells * LROPT.nvars);
  const int32_t terms = newBlock(wa, LROPT.nterms + 1);
  if (g.valueTables == 0 || terms == 0 || host::LSTADD(tablesList, g.valueTables) != 0 ||
      host::LSTADD(termsList, terms) != 0) {
    status = 1;
    return;
  }
  wa.i32(host::Idx4{terms}) = LROPT.nterms;
  if (LROPT.nterms > 0)
    std::memcpy(&wa.i32(host::Idx4{terms + 1}), &wa.i32(host::Idx4{LROPT.termlist}),
                4 * size_t(LROPT.nterms));
  initValueTables(wa, g.valueTables, status);
  ++LRSPL.nsplits;
  g.cases = 0;
  g.open = true;
}

}  // namespace

void LrNoteValue(const host::Cell8& value, int32_t& position, int32_t variable, int32_t& count,
                 int32_t& list, int32_t& capacity, host::WorkArea& wa, int32_t& status,
                 host::CellPositions* noted) {
  position = 0;
  if (host::QAMISS(value, variable, LROPT.include, wa)) return;
  if (count > 0) {
    position = noted ? noted->find(value) : host::QOBMTC(value, &wa.cell(host::Idx8{list}), count);
    if (position > 0) return;
  }
  if (count >= capacity) {
    int32_t error = 0;
    // The list at least doubles, so that a variable of very many values (an identifier) is
    // listed in time linear in its values rather than copied over and over.
    velkreg::GrowRealArray(list, capacity, std::max(kValueGrow, capacity), kLevelCommand, wa,
                           error);
    if (error != 0) {
      status = 1;
      return;
    }
  }
  wa.cell(host::Idx8{list + count}) = value;
  ++count;
  position = count;
  if (noted) noted->add(value, position);
}

void LrFirstDataPass(host::WorkArea& wa, int32_t& status) {
  status = 0;
  const int32_t tablesList = host::LSTNEW(wa, kLevelCommand);
  const int32_t termsList = host::LSTNEW(wa, kLevelCommand);
  const int32_t countsList = host::LSTNEW(wa, kLevelCommand);
  auto releaseLists = [&] {
    for (int32_t list : {tablesList, termsList, countsList})
      if (list != 0) host::LSTDSP(list);
  };
  if (tablesList == 0 || termsList == 0 || countsList == 0) {
    status = 1;
    releaseLists();
    return;
  }
  host::CMNGLB.passflag = true;
  host::OBPINI(wa);
  if (host::CMNGLB.errflag) {
    status = 2;
    releaseLists();
    return;
  }
  LRSPL.nsplits = 0;
  GroupUnderway group;
  while (status == 0) {
    host::ATNJMP(wa);
    host::OBSERV(wa);
    if (host::CMNGLB.eofflag) break;
    if (host::CMNGLB.grpbreak) {
      if (!group.open) continue;
      group.open = false;
      if (host::LSTADD(countsList, group.cases) != 0) status = 1;
      if (status == 0) finishGroup(wa, group.valueTables, status);
      continue;
    }
    if (!group.open) startGroup(wa, tablesList, termsList, group, status);
    if (status != 0) break;
    if (scanGroupRows(wa, group.valueTables, group, status)) continue;
    scanCase(wa, group.valueTables, status);
    ++group.cases;
  }
  // A host that ends the data without a last group break still closes the group.
  if (status == 0 && group.open) {
    if (host::LSTADD(countsList, group.cases) != 0) status = 1;
    if (status == 0) finishGroup(wa, group.valueTables, status);
  }
  if (status == 0) {
    LRSPL.valuetables = host::LSTMKV(tablesList, kLevelCommand);
    LRSPL.splitterms = host::LSTMKV(termsList, kLevelCommand);
    LRSPL.splitcounts = host::LSTMKV(countsList, kLevelCommand);
    LRSPL.depcodes = newBlock(wa, tbl::kDcCells * LRSPL.nsplits);
    LRMOD.finals = newBlock(wa, LRSPL.nsplits);
    LRMOD.finalpos = 1;
    if (LRSPL.valuetables == 0 || LRSPL.splitterms == 0 || LRSPL.splitcounts == 0 ||
        LRSPL.depcodes == 0 || LRMOD.finals == 0)
      status = 1;
  }
  if (!host::CMNGLB.errflag) host::OBPEND(wa);
  releaseLists();
}

}  // namespace lgr
