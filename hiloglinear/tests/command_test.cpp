// The factor list and the subcommands: messages of the check-only pass, and the designs and
// settings the run pass reads.
#include <gtest/gtest.h>

#include <sstream>

#include "host/blocks.h"
#include "host/errors.h"
#include "host/listing.h"
#include "host/session.h"
#include "host/tokens.h"
#include "host/workarea.h"
#include "hiloglinear/command/hl_block.h"
#include "hiloglinear/command/hl_command.h"
#include "processor/processor.h"

namespace hiloglinear {
namespace {

// Parses HILOGLINEAR command text and checks the messages it logs, then the classes, weights and
// settings it leaves behind. The fixture loads a small active file, and its parse method runs the
// check-only pass and, on request, the run pass over the same text. Both passes write to the
// shared block and work area, so parse copies classes and weights out before it closes the
// command, while scalar settings are read from the block afterwards. Printed output goes to one
// stream that is emptied after use.
std::ostringstream& sink() {
  // Static, because the listing keeps writing to this stream after the function returns.
  static std::ostringstream s;
  return s;
}

class HlCommand : public ::testing::Test {
 protected:
  // Gives the commands an active file in which a, b, c and w exist; the values of a, b and c lie
  // in the range (1,3) that most cases use.
  void SetUp() override {
    host::listing().setTextStream(&sink());
    velk::runCommandText(
        "INLINE.\na,b,c,w\n1,1,1,1\n1,2,3,2\n2,3,2,1\nEND INLINE.\n");
  }
  // Initialises and parses (check-only pass; then, when run, the first DESIGN of the run
  // pass); returns the message numbers with their severities.
  std::vector<std::pair<int32_t, int32_t>> parse(const std::string& text, bool run = false) {
    host::CommandContext ctx;
    ctx.name = "HILOGLINEAR";
    ctx.file = "test";
    ctx.lines.push_back({"HILOGLINEAR " + text, 1});
    // Without this the result would also hold messages of earlier calls.
    host::clearMessageLog();
    host::beginCommand(std::move(ctx));
    host::WorkArea& wa = host::theWorkArea();
    HlInitialise(wa);
    HlBlock& b = hlBlock();
    // An error raised by HlInitialise skips both passes; the messages logged so far are still
    // returned.
    if (!b.err) {
      int32_t count = 0;
      bool varform = false;
      b.checkpass = true;
      HlParseSubcommands(wa, count, varform);
      b.checkpass = false;
      // The run pass needs a check pass without errors. Otherwise classes and weights keep what an
      // earlier call left in them.
      if (run && !b.err) {
        b.runpass = true;
        // The check pass has already consumed the subcommands, so the stream goes back to just
        // before cmdpos and is advanced once to read them again.
        host::SSETPT(wa, b.stream, b.cmdpos - 1);
        host::SSNXT1(wa, b.stream);
        // The designs met in the check pass must not count towards the run pass.
        b.ndesign = 0;
        HlParseSubcommands(wa, count, varform);
        classes.clear();
        // classx is an offset into the work area, where the class list lies flat with nfac entries
        // for each class.
        for (int32_t i = 0; i < b.nclass * b.nfac; ++i)
          classes.push_back(wa.i32(host::Idx4{b.classx + i}));
        weights.assign(&wa.f64(host::Idx8{b.cwx}), &wa.f64(host::Idx8{b.cwx}) + b.ncells);
      }
    }
    host::SSDELS(wa, b.stream);
    host::endCommand();
    std::vector<std::pair<int32_t, int32_t>> out;
    for (const auto& m : host::messageLog()) {
      out.push_back({m.number, m.severity});
    }
    sink().str("");
    return out;
  }
  std::vector<int32_t> classes;
  std::vector<double> weights;
};

using Messages = std::vector<std::pair<int32_t, int32_t>>;

// Each want list is complete and in log order, so an empty one means that no message may appear.
// Three factors of three levels make 27 cells, which is why the CWEIGHT rows try 26, 27 and 28
// weights.
TEST_F(HlCommand, CheckOnlyPassReportsEveryFault) {
  struct Case {
    std::string text;
    Messages want;
  } cases[] = {
      {"a b c (1,3) /DESIGN=a*b b*c a*c", {}},
      {"a b c (1,3)", {{12717, 1}}},
      {"a b c (1,3) /DESIGN=a*b/PRINT=ALL", {{12717, 1}}},
      {"a b c (1,3) /DESIGN=a*b b*c c", {{13841, 3}}},
      {"a b c (1,3) /DESIGN=a*b*c b*c", {{13841, 3}}},
      {"a b c (1,3) /DESIGN=a*a", {{13841, 3}}},
      {"a b c (1,3) /DESIGN=a b c a*b", {{13841, 3}}},
      {"a b c (1,3) /DESIGN=a*w", {{13838, 3}}},
      {"a b c (1,3) /DESIGN=a*", {{13840, 3}}},
      {"a b c (1,3) /FOO /DESIGN", {{13815, 3}}},
      {"a b c (1,3) /CRITERIA=ITERATE(0) /DESIGN", {{13831, 2}}},
      {"a b c (1,3) /CRITERIA=ITERATE(1000001) /DESIGN", {{13831, 2}}},
      {"a b c (1,3) /CRITERIA=ITERATE(1000000) MAXSTEPS(1000000) /DESIGN", {}},
      {"a b c (1,3) /CRITERIA=MAXSTEPS(1000001) /DESIGN", {{13837, 2}}},
      {"a b c (1,3) /CRITERIA=P 2 /DESIGN", {{13828, 2}, {13829, 2}, {13834, 2}}},
      {"a b c (1,3) /CRITERIA=FOO(1) /DESIGN", {{13833, 3}}},
      {"a b c (1,3) /CRITERIA=DELTA(x) /DESIGN", {{13836, 3}}},
      {"a b c (1,3) /PRINT=FOO /DESIGN", {{13851, 3}}},
      {"a b c (1,3) /NOPRINT=FREQ /DESIGN", {{13861, 3}}},
      {"a b c (1,3) /PLOT=FOO /DESIGN", {{13850, 3}}},
      {"a b c (1,3) /METHOD=FOO /DESIGN", {{13852, 3}}},
      {"a b c (1,3) /METHOD=BACKWARD X /DESIGN", {{13853, 3}}},
      {"a b c (1,3) /MAXORDER=x /DESIGN", {{13857, 3}}},
      {"a b c (1,3) /WIDTH=80 /GRESID=a /DESIGN", {{13854, 2}, {13855, 2}}},
      {"a b c (1,3) /CWEIGHT /DESIGN", {{13835, 3}}},
      {"a b c (1,3) /CWEIGHT=(26*1) /DESIGN", {{13835, 3}}},
      {"a b c (1,3) /CWEIGHT=(28*1) /DESIGN", {{12727, 3}, {13835, 3}}},
      {"a b c (1,3) /CWEIGHT=(0*1 27*1) /DESIGN", {{12729, 3}, {13835, 3}}},
      {"a b c (1,3) /CWEIGHT=(27*0) /DESIGN", {{13835, 3}}},
      {"a b c (1,3) /CWEIGHT=w /CWEIGHT=(27*1) /DESIGN", {{13866, 3}}},
      {"a b c (1,3) /MISSING=INCLUDE /MISSING=INCLUDE /DESIGN", {{13859, 3}}},
      {"a (1,1)", {{13812, 3}}},
      {"a (1.5,3)", {{13810, 3}}},
      {"a (1,2000000)", {{13809, 3}}},
      // Tables too large to hold, however large: 2^64 cells must not wrap to a small count.
      {"a b c w (1,65536) /DESIGN", {{13801, 3}}},
      {"a b c w (-999999,1000000) /DESIGN", {{13801, 3}}},
      {"a b c (1,1000) /DESIGN", {{13801, 3}}},
      {"a b", {{13803, 3}}},
  };
  for (const Case& c : cases) EXPECT_EQ(parse(c.text), c.want) << c.text;
}

TEST_F(HlCommand, WholeNumberCriteriaNameTheirLimits) {
  // The cases above tie 13831 to ITERATE and 13837 to MAXSTEPS; both refuse 1000001, and the
  // message has to state that limit.
  for (const int32_t n : {13831, 13837}) {
    const std::string text = host::messageText(n);
    EXPECT_NE(text.find("from 1 to 1,000,000"), std::string::npos) << n << ": " << text;
  }
}

TEST_F(HlCommand, AFactorNamedTwiceIsAnError) {
  struct Case {
    const char* factors;
    int32_t lines;  // duplicate lines printed
  } cases[] = {
      {"a(1,3) a(1,3)", 1},
      {"a b a (1,3)", 1},
      {"a a a (1,3)", 2},  // each repeat once
      {"a b (1,3)", 0},
  };
  for (const Case& c : cases) {
    host::listing().clearRecord();
    // This runs the complete command, so the duplicates are counted in the printed listing and not
    // in the message log.
    const int status =
        velk::runCommandText(std::string("HILOGLINEAR ") + c.factors + " /DESIGN.\n");
    sink().str("");
    int32_t lines = 0;
    for (const auto& l : host::listing().record())
      if (l.find("*** ERROR *** Duplicate FACTOR name .. A") != std::string::npos) ++lines;
    // The first mention is no duplicate: "a a a" prints two lines.
    EXPECT_EQ(lines, c.lines) << c.factors;
    EXPECT_EQ(status, c.lines > 0 ? 1 : 0) << c.factors;
  }
}

TEST_F(HlCommand, RunPassBuildsTheDesign) {
  struct Case {
    std::string text;
    // Three entries per class, padded with zeros. MAXORDER=2 turns a*b*c into its three pairs, and
    // b*a keeps the order in which it was written.
    std::vector<int32_t> classes;
    bool satur;
  } cases[] = {
      {"a b c (1,3) /DESIGN=a*b b*c a*c", {1, 2, 0, 2, 3, 0, 1, 3, 0}, false},
      {"a b c (1,3) /DESIGN=a b", {1, 0, 0, 2, 0, 0}, false},
      {"a b c (1,3) /MAXORDER=2 /DESIGN", {1, 2, 0, 1, 3, 0, 2, 3, 0}, false},
      {"a b c (1,3) /MAXORDER=2 /DESIGN=a*b*c", {1, 2, 0, 1, 3, 0, 2, 3, 0}, false},
      {"a b c (1,3) /MAXORDER=3 /DESIGN", {1, 2, 3}, true},
      {"a b c (1,3) /PRINT=ALL", {1, 2, 3}, true},
      {"a b c (1,3) /DESIGN=b*a", {2, 1, 0}, false},
  };
  for (const Case& c : cases) {
    // Text without DESIGN falls back to the saturated model and logs 12717, so that note is
    // expected just for those cases.
    const Messages notes = c.text.find("DESIGN") == std::string::npos ? Messages{{12717, 1}}
                                                                      : Messages{};
    EXPECT_EQ(parse(c.text, true), notes) << c.text;
    EXPECT_EQ(classes, c.classes) << c.text;
    EXPECT_EQ(hlBlock().satur, c.satur) << c.text;
  }
}

TEST_F(HlCommand, SettingsFollowTheSubcommands) {
  parse("a b c (1,3) /CRITERIA=ITERATE(0) P(0.1) DELTA(0) /PRINT=NONE FREQ /DESIGN", true);
  const HlBlock& b = hlBlock();
  // ITERATE(0) is out of range and leaves the limit at 20, while P and DELTA of the same
  // subcommand take effect.
  EXPECT_EQ(b.iterate, 20);
  EXPECT_FLOAT_EQ(b.pval, 0.1f);
  EXPECT_EQ(b.delta, 0.0);
  // NONE holds even though FREQ follows it.
  EXPECT_FALSE(b.prfreq);
  EXPECT_TRUE(b.noest);
  // The repeat counts add up to the 27 cells: 3 + 1 + 23. The single zero therefore lands at index
  // 3, between ones.
  parse("a b c (1,3) /CWEIGHT=(3*1 0 23*1) /DESIGN", true);
  ASSERT_EQ(weights.size(), 27u);
  EXPECT_EQ(weights[2], 1.0);
  EXPECT_EQ(weights[3], 0.0);
  EXPECT_EQ(weights[4], 1.0);
  EXPECT_EQ(hlBlock().ncells, 27);
  EXPECT_EQ(hlBlock().maxeff, 3);
  EXPECT_EQ(hlBlock().margsz, 27);
  parse("a (0,2)");
  // lomin is the low bound less one, so that value - lomin gives levels from 1: for (0,2), value 0
  // becomes level 1 and value 2 becomes level 3.
  EXPECT_EQ(hlBlock().lomin[0], -1);
  EXPECT_EQ(hlBlock().nlev[0], 3);
  EXPECT_EQ(hlBlock().maxeff, 1);
}

}  // namespace
}  // namespace hiloglinear
