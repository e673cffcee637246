// The routines shared with HILOGLINEAR, driven with LOGLINEAR's and HILOGLINEAR's numbers.
#include <gtest/gtest.h>

#include <string>

#include "command_support.h"
#include "host/blocks.h"
#include "host/listing.h"
#include "host/tokens.h"
#include "host/workarea.h"
#include "loglinear/shared/ll_shared.h"

namespace {

// Calls the shared routines one at a time inside a command context, passing in what differs
// between the calling commands: message numbers, the fresh-page flag and the banner callback. The
// MISSING cases need a token stream that is opened before the parser runs and released after it.
// The paging tests count banner calls instead of reading the listing, and the label test inspects
// a raw character buffer.
struct MissingCase {
  const char* text;
  bool hostInclude;
  bool include;   // expected afterwards (when no fault)
  int32_t fault;  // expected message, 0 none
};

TEST(LoglinearShared, MissingKeywordsAndFaults) {
  const MissingCase cases[] = {
      {"MISSING=INCLUDE", false, true, 0},
      {"MISSING=EXCLUDE", true, false, 0},  // explicit EXCLUDE wins over the host default
      {"MISSING=DEFAULT", true, true, 0},
      {"MISSING=DEFAULT", false, false, 0},
      {"MISSING=LISTWISE INCLUDE", false, true, 0},
      {"MISSING LIS LIS INC", false, true, 0},
      {"MISSING=LISTWISE", false, false, 0},
      {"MISSING=", false, false, 12753},
      {"MISSING=PAIRWISE", false, false, 12753},
      {"MISSING=INCLUDE EXCLUDE", false, false, 12754},
      {"MISSING=INCLUDE LISTWISE", false, false, 12754},
      {"MISSING=LISTWISE INCLUDE EXCLUDE", false, false, 12754},
      {"MISSING=3", false, false, 12753},
  };
  for (const auto& c : cases) {
    // Each text runs once per pair of message numbers, which shows that the parser reports the
    // numbers it is given and not fixed ones.
    for (const auto& [unknown, second] : {std::pair{12753, 12754}, {13860, 13853}}) {
      bool include = false, failed = false;
      int32_t stream = 0, endcode = -1;
      lltest::inCommand(c.text, [&] {
        auto& wa = host::theWorkArea();
        int32_t status = 0;
        host::SSTACK(wa, stream, true, status);
        host::SSNXT1(wa, stream);
        llshared::LlParseMissing(wa, {stream, include, c.hostInclude, failed, unknown, second});
        // The token class is a host global, so it is copied here, before the stream is released
        // and the command ends.
        endcode = host::CMNSYM.tokclass;
        host::SSDELS(wa, stream);
      });
      // The table names faults by the first pair only. Under the second pair 12753 becomes 13860
      // and 12754 becomes 13853.
      const int32_t expected = c.fault == 0 ? 0 : (c.fault == 12753 ? unknown : second);
      EXPECT_EQ(failed, expected != 0) << c.text;
      EXPECT_EQ(endcode, host::kTokEnd) << c.text << ": the subcommand is read to its end";
      if (expected == 0) {
        EXPECT_EQ(include, c.include) << c.text;
        EXPECT_TRUE(lltest::lastMessages().empty()) << c.text;
      } else {
        // A fatal check, because the next line indexes the first message.
        ASSERT_EQ(lltest::lastMessages().size(), 1u) << c.text;
        const auto m = lltest::lastMessages()[0];
        EXPECT_EQ(m.number, expected) << c.text;
        EXPECT_EQ(m.context, 3);
        EXPECT_EQ(m.severity, 3);
      }
    }
  }
}

TEST(LoglinearShared, PageBreakOnlyWhenShortAndWithTheCallersBanner) {
  // The break comes only when fewer lines are left than needed: 10 left for 10 does not break, 10
  // for 11 does, and a need of 0 does not even with 3 left.
  for (const auto& [left, need, breaks] : {std::tuple{10, 10, false}, {10, 11, true}, {3, 0, false}}) {
    int banners = 0;
    bool fresh = false;
    // The init-captures make ordinary copies, since before C++20 a lambda could not capture
    // structured bindings.
    lltest::inCommand("LOGLINEAR A", [&, left = left, need = need] {
      host::PRTSTR("x", 1);
      // Set after the printing, so that the printed line cannot alter the count under test.
      host::CMNGLB.linesleft = left;
      llshared::LlPageBreakIfShort({fresh, [&] { ++banners; }}, need);
    });
    EXPECT_EQ(banners, breaks ? 1 : 0) << left << " " << need;
  }
}

TEST(LoglinearShared, ReserveClearsTheFreshPageFlagAndBannersANewPage) {
  int banners = 0;
  bool fresh = true;
  lltest::inCommand("LOGLINEAR A", [&] {
    host::PRTSTR("x", 1);
    // The context refers to the caller's flag, so the clearing done by the reservation shows up in
    // fresh itself.
    llshared::LlPageContext page{fresh, [&] { ++banners; }};
    llshared::LlReserveLines(page, 2);
    EXPECT_FALSE(fresh);
    EXPECT_EQ(banners, 0);
    llshared::LlReserveLines(page, 0);
    EXPECT_EQ(banners, 1);
  });
}

TEST(LoglinearShared, LevelLabelsFallBackToTheValue) {
  lltest::runHost(
      "INLINE.\na,b\n1,2\nEND INLINE.\n"
      "LABEL VALUES a 2 'two' 3 'threeisverylong'.\n");
  // Eight characters per label, three rows per factor: factor f, level row r (both from 0) starts
  // at (f * 3 + r) * 8, so the last row of b is at 40. The question marks reveal slots that were
  // not written.
  std::string labels(3 * 2 * 8, '?');
  lltest::inCommand("LOGLINEAR a", [&] {
    auto& wa = host::theWorkArea();
    // A level's value is its number plus loff, so a runs 1 to 3 and b runs 0 to 1. Value 1 of a
    // has no label and is printed right-justified instead.
    int32_t facvar[] = {1, 2}, loff[] = {0, -1}, nlev[] = {3, 2};
    llshared::LlFactorLevelLabels(
        wa, labels, {facvar, loff, nlev, /*nfac=*/2, /*maxlev=*/3});
  });
  EXPECT_EQ(labels.substr(0, 8), "       1");
  EXPECT_EQ(labels.substr(8, 8), "two     ");
  EXPECT_EQ(labels.substr(16, 8), "threeisv");
  EXPECT_EQ(labels.substr(24, 8), "       0");
  EXPECT_EQ(labels.substr(32, 8), "       1");
  EXPECT_EQ(labels.substr(40, 8), "????????");  // factor b has two levels: row 3 untouched
}

}  // namespace
