// Case inclusion marks and counts.
#include "logistic/cases/case_marks.h"

#include <vector>

#include "host/blocks.h"
#include "host/errors.h"
#include "host/lists.h"
#include "host/listing.h"
#include "host/rowprint.h"
#include "logistic/cases/case_store.h"
#include "logistic/command/lr_blocks.h"
#include "logistic/command/lr_support.h"

namespace lgr {
namespace {

using host::CMNGLB;
using host::Idx4;
using host::Idx8;

// An entry with this role is left out of the checks, so its missing values reject no case. A
// removed factor is still checked when an interaction that stays uses it.
constexpr int32_t kRemoved = 1;

// The values a marking tests, gathered once per pass: every entry that is not removed, an
// interaction by its factors.
class Marker {
 public:
  // The checks keep addresses of the category maps in the work area, so those blocks must stay in
  // place while the marker is used.
  Marker(host::WorkArea& wa, const int32_t* termrole, int32_t valueTables, bool useMaps)
      : wa(wa) {
    for (int32_t e = 1; e <= LROPT.nvars; ++e) {
      if (termrole[e - 1] == kRemoved) continue;
      if (LrEntryCell(wa, e, tbl::kVeType) != kEntryInteraction) {
        add(e, valueTables, useMaps);
        continue;
      }
      // The factor list is a count followed by that many entry numbers. A factor that is also an
      // entry of its own is checked twice, which does not change the result.
      const int32_t factors = LrValueCell(wa, valueTables, e, tbl::kVtFactors);
      for (int32_t k = 1; factors != 0 && k <= wa.i32(Idx4{factors}); ++k)
        add(wa.i32(Idx4{factors + k}), valueTables, useMaps);
    }
  }
  bool anyMissing(const LrStoredCase& c) const {
    for (const Check& check : checks_) {
      if (check.numeric) {
        if (c.numerics[check.ordinal - 1] == sysmis_) return true;
        continue;
      }
      const int32_t code = c.categories[check.ordinal - 1];
      if (code == 0) return true;
      // The size test comes first because it guards the read: with mapSize 3, code 4 is missing
      // without a lookup, and code 2 is missing when map[1] is 0.
      if (check.map != nullptr && (code > check.mapSize || check.map[code - 1] == 0)) return true;
    }
    return false;
  }
  host::WorkArea& wa;

 private:
  struct Check {
    bool numeric;
    int32_t ordinal, mapSize;
    const int32_t* map;  // with the category maps: the map (a category without a row is missing)
  };
  void add(int32_t e, int32_t valueTables, bool useMaps) {
    Check check{LrEntryCell(wa, e, tbl::kVeType) == kEntryNumeric,
                LrEntryCell(wa, e, tbl::kVeOrdinal), 0, nullptr};
    if (!check.numeric && useMaps) {
      const int32_t map = LrValueCell(wa, valueTables, e, tbl::kVtCatMap);
      check.mapSize = LrValueCell(wa, valueTables, e, tbl::kVtCatMapSize);
      static const int32_t kNoRow = 0;
      // A null map would mean no map check at all. An entry without a map therefore gets a
      // non-null pointer and size 0, so each code from 1 up counts as missing.
      check.map = map != 0 ? &wa.i32(Idx4{map}) : &kNoRow;
      if (map == 0) check.mapSize = 0;
    }
    checks_.push_back(check);
  }
  std::vector<Check> checks_;
  double sysmis_ = CMNGLB.sysmis;
};

// Whether a stored dependent value is one of the two the group's encoding chose (its first
// place in the group's value list is one of theirs); every value passes while the group has no
// encoding yet.
class EncodedDependent {
 public:
  explicit EncodedDependent(host::WorkArea& wa) {
    const LrSplitState& s = LRSPL;
    const int32_t codes = RecordCell(s.depcodes, s.split, tbl::kDcCells, 1);
    zero_ = wa.i32(Idx4{codes + tbl::kDcZero - 1});
    one_ = wa.i32(Idx4{codes + tbl::kDcOne - 1});
    // Until both places are set, list_ stays null; operator() makes the same test before it uses
    // the list.
    if (zero_ == 0 || one_ == 0) return;
    const int32_t rec = RecordCell(s.deprecords, s.split, tbl::kDrCells, 1);
    list_ = &wa.cell(Idx8{wa.i32(Idx4{rec + tbl::kDrValues - 1})});
    count_ = wa.i32(Idx4{rec});
  }
  bool operator()(double stored) const {
    if (zero_ == 0 || one_ == 0) return true;
    host::Cell8 cell;
    cell.d = stored;
    // The match is by place, not by value: with places 1 and 3 chosen, a value found at place 2
    // fails.
    const int32_t at = host::QOBMTC(cell, list_, count_);
    return at == zero_ || at == one_;
  }

 private:
  int32_t zero_ = 0, one_ = 0, count_ = 0;
  const host::Cell8* list_ = nullptr;
};

// Both markings; nincluded counts the cases left at +1.
void markStore(const Marker& marker, bool checkEncoding, int32_t ncases, int32_t& nincluded,
               int32_t& status) {
  nincluded = 0;
  // The encoding is read even when checkEncoding is false, so the split's depcodes record must
  // exist for both callers.
  const EncodedDependent encoded(marker.wa);
  const double sysmis = CMNGLB.sysmis;
  // Each piece stores its own count in its own slot, and the slots are added up after the pass.
  std::vector<int32_t> included(LrStorePieces(ncases), 0);
  LrTallyStorePieces<int32_t>(
      marker.wa, ncases, false, status,
      [&](int32_t& kept, const LrStoredCase& c) {
        // Only the sign of the old mark is kept, so marking can be repeated. The size is built
        // anew: 1 included, 2 dependent unusable, 3 a value missing, 4 both. An old mark of 3 with
        // only a bad dependent now becomes 2; a negative one becomes -2.
        int32_t code = *c.code > 0 ? 1 : -1;
        if (c.dependent == sysmis || (checkEncoding && !encoded(c.dependent))) code *= 2;
        if (marker.anyMissing(c)) code += code > 0 ? 2 : -2;
        *c.code = code;
        if (code == 1) ++kept;
      },
      [&](size_t piece, int32_t kept) { included[piece] = kept; });
  for (const int32_t n : included) nincluded += n;
}

}  // namespace

// Runs without category maps or the encoding check, so only system-missing numerics or dependents
// and category code 0 reject a case. With 100 selected and 92 left at +1, it prints 8 rejected. On
// a failed pass it prints nothing.
void LrCountIncludedCases(const int32_t* termrole, int32_t valueTables, int32_t ncases,
                          int32_t nselected, int32_t& nincluded, host::WorkArea& wa,
                          int32_t& status) {
  markStore(Marker(wa, termrole, valueTables, false), false, ncases, nincluded, status);
  if (status != 0) return;
  host::PUTCSK(1, 3);
  host::PUT2SI("      Number of selected cases:                 ", 48, true, nselected, "", 0,
               false, 0);
  host::PUT2SI("      Number rejected because of missing data:  ", 48, true,
               nselected - nincluded, "", 0, false, 0);
  host::PUT2SI("      Number of cases included in the analysis: ", 48, true, nincluded, "", 0,
               false, 0);
}

// The stricter marking: a category without a row in its map, or a dependent outside the two
// encoded values, also takes a case out. The maps and the encoding must be set up before the call
// for these tests to have effect.
void LrMarkCases(const int32_t* termrole, int32_t valueTables, int32_t ncases,
                 host::WorkArea& wa, int32_t& status) {
  int32_t nincluded = 0;
  markStore(Marker(wa, termrole, valueTables, true), true, ncases, nincluded, status);
}

}  // namespace lgr
