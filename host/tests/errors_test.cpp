// Messages, internal checks and interrupts: the printed form of each context, what sets the
// error flag, and how an interrupt reaches the procedure.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/activefile.h"
#include "host/blocks.h"
#include "host/cases.h"
#include "host/dict.h"
#include "host/errors.h"
#include "host/listing.h"
#include "host/session.h"
#include "host/tokens.h"

namespace {

using host::CMNGLB;
using host::messageLog;

// Checks how messages are printed and logged, which severities set the error flag, and how a
// pending interrupt becomes a thrown Interrupt. A test opens a command with begin, moves through
// its tokens with SSNXT2 where position matters, and reads the printed text back from the message
// log. ATNCHK only reports an interrupt, while ATNJMP logs it, clears it and throws. All of this
// state is shared by the process, so it is cleared before and after each test.
class ErrorsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host::endCommand();
    host::activeFile().reset();
    host::clearMessageLog();
    host::clearInternalNotes();
    host::test::interruptAtCall(0);
  }
  void TearDown() override {
    host::test::interruptAtCall(0);
    // An interrupt left pending would be thrown in a later test. ATNJMP is what takes it, so it is
    // called here and its exception dropped. This comes before the log is cleared because ATNJMP
    // adds a message.
    bool pending = false;
    host::ATNCHK(pending);
    if (pending) {
      try {
        host::ATNJMP(host::theWorkArea());
      } catch (const host::Interrupt&) {
      }
    }
    host::endCommand();
    host::activeFile().reset();
    host::clearMessageLog();
    host::clearInternalNotes();
  }
  void begin(std::vector<std::string> lines) {
    host::endCommand();
    host::CommandContext ctx;
    ctx.name = "DEMO";
    int32_t n = 0;
    // Lines are numbered from 1, and these are the numbers a printed position refers to.
    for (auto& l : lines) ctx.lines.push_back({l, ++n});
    host::beginCommand(std::move(ctx));
  }
  // Needs at least one message in the log, as back() on an empty one is undefined.
  const std::string& lastPrinted() { return messageLog().back().printed; }
};

TEST_F(ErrorsTest, PrintedFormOfEachContext) {
  begin({"DEMO FIRST", "  SECOND"});
  // The command name is not delivered as a token, so two calls reach SECOND. Its two leading
  // blanks put it at column 3.
  host::SSNXT2(host::theWorkArea());  // FIRST
  host::SSNXT2(host::theWorkArea());  // SECOND, line 2 column 3
  struct Case {
    int32_t context, severity;
    const char* expected;
  } cases[] = {
      {1, 1, "Note 651 in DEMO: This name is not a variable of the active file."},
      {1, 2, "Warning 651 in DEMO: This name is not a variable of the active file."},
      {2, 3, "Error 651 in DEMO: This name is not a variable of the active file."},
      {3, 3,
       "Error 651 in DEMO, line 2, column 3 at \"SECOND\": This name is not a variable of the "
       "active file."},
  };
  for (const Case& c : cases) {
    host::ERROR(651, c.context, c.severity);
    EXPECT_EQ(lastPrinted(), c.expected);
    EXPECT_EQ(messageLog().back().context, c.context);
  }
  // With no current token left, context 3 prints the end of the command in place of line, column
  // and quoted text.
  host::SSNXT2(host::theWorkArea());  // past the last token
  host::ERROR(654, 3, 3);
  EXPECT_EQ(lastPrinted(),
            "Error 654 in DEMO, at the end of the command: A variable name is expected here.");
}

TEST_F(ErrorsTest, OnlyErrorsSetTheFlagAndTheNextCommandClearsIt) {
  struct Case {
    int32_t severity;
    bool sets;
  } cases[] = {{1, false}, {2, false}, {3, true}, {-4, true}};
  for (const Case& c : cases) {
    // Opening a new command clears the flag, so each severity is tried from a clean start and a
    // flag set by an earlier round cannot hide a result.
    begin({"DEMO"});
    EXPECT_FALSE(CMNGLB.errflag);
    host::ERROR(651, 1, c.severity);
    EXPECT_EQ(bool(CMNGLB.errflag), c.sets) << "severity " << c.severity;
  }
  // The work area running out (-4) is printed as an error.
  EXPECT_EQ(lastPrinted().rfind("Error 651", 0), 0u);
}

TEST_F(ErrorsTest, ProcedureTextWrittenIntoTheTokenIsQuoted) {
  begin({"DEMO ABC"});
  host::SSNXT2(host::theWorkArea());
  const std::string own = "ABC(2)";
  // The token text is a fixed field padded with blanks. It is blanked first so that nothing of the
  // old token remains, and the message quotes ABC(2) without the padding.
  std::fill(std::begin(host::CMASYM.toktext), std::end(host::CMASYM.toktext), ' ');
  std::copy(own.begin(), own.end(), host::CMASYM.toktext);
  host::ERROR(651, 3, 3);
  EXPECT_NE(lastPrinted().find("at \"ABC(2)\""), std::string::npos) << lastPrinted();
}

TEST_F(ErrorsTest, SplitGroupIsNamedWhileAPassIsOpen) {
  host::Variable g;
  g.name = "G";
  g.prtfmt = g.wrtfmt = host::DIFENC(5, 8, 0);
  host::activeFile().dict.add(g);
  host::activeFile().setRowWidth(1);
  // The two rows differ in G, so each one forms a split group of its own.
  for (double v : {1.0, 2.0}) {
    host::Cell8 c{};
    c.d = v;
    host::activeFile().appendRow(&c);
  }
  host::activeFile().splitVars = {1};
  begin({"DEMO"});
  host::WorkArea& wa = host::theWorkArea();
  host::OBINIT(wa);
  host::OBPINI(wa);
  // The end of a group is delivered as a separate result between the rows, so it takes three calls
  // to stand in group 2.
  host::OBSERV(wa);  // group 1
  host::OBSERV(wa);  // its break
  host::OBSERV(wa);  // group 2
  ASSERT_EQ(CMNGLB.grpno, 2);
  host::ERROR(651, 2, 2);
  EXPECT_EQ(lastPrinted(),
            "Warning 651 in DEMO, split group 2: This name is not a variable of the active file.");
  host::ERROR(651, 1, 2);  // context 1 never names the group
  EXPECT_EQ(lastPrinted().find("split group"), std::string::npos);
  // Closing the pass is what takes the group out of later messages, even in context 2.
  host::OBPEND(wa);
  host::ERROR(651, 2, 2);  // no pass open: the command as a whole
  EXPECT_EQ(lastPrinted().find("split group"), std::string::npos);
}

TEST_F(ErrorsTest, LongMessagesWrapAtThePageWidthWithIndentedContinuations) {
  begin({"DEMO"});
  // Empties the record so that the first line in it belongs to this message.
  host::listing().clearRecord();
  host::ERROR(757, 1, 3);
  const auto& lines = host::listing().record();
  // Stops the test here if the message did not wrap, since lines[1] is read below.
  ASSERT_GE(lines.size(), 2u);
  for (const std::string& l : lines) EXPECT_LE(int32_t(l.size()), CMNGLB.pagewidth) << l;
  // Together the two checks fix the indent at exactly four blanks: the line starts with four and
  // the fifth character is not one.
  EXPECT_EQ(lines[1].rfind("    ", 0), 0u);
  EXPECT_NE(lines[1][4], ' ');
}

TEST_F(ErrorsTest, NumberWithoutTextSaysSoAndIsNoted) {
  begin({"DEMO"});
  // A number without a text is still printed and logged with its severity and command; the note is
  // there so that the gap can be found.
  host::ERROR(99991, 1, 2);
  EXPECT_EQ(lastPrinted(), "Warning 99991 in DEMO: (no text for message 99991)");
  ASSERT_FALSE(host::internalNotes().empty());
  EXPECT_NE(host::internalNotes().back().find("99991"), std::string::npos);
}

TEST_F(ErrorsTest, AssertIsAnInternalNoteAndTheCommandGoesOn) {
  begin({"DEMO"});
  // The failed condition comes first and the routine second, while the message prints them the
  // other way round. The call returns, and since a note does not set the flag the command can
  // continue.
  host::ASSERT("ic .lt. ncatv", "cxedrp");
  ASSERT_EQ(messageLog().size(), 1u);
  EXPECT_EQ(messageLog()[0].number, 951);
  EXPECT_EQ(lastPrinted(), "Note 951 in DEMO: Internal check failed in cxedrp: ic .lt. ncatv");
  EXPECT_FALSE(CMNGLB.errflag);
  ASSERT_EQ(host::internalNotes().size(), 1u);
  EXPECT_NE(host::internalNotes()[0].find("951"), std::string::npos);
}

TEST_F(ErrorsTest, InterruptIsSeenByAtnchkAndThrownOnceByAtnjmp) {
  begin({"DEMO"});
  host::WorkArea& wa = host::theWorkArea();
  EXPECT_NO_THROW(host::ATNJMP(wa));  // nothing pending: returns at once
  EXPECT_TRUE(messageLog().empty());

  // Makes the second ATNCHK call from here raise the interrupt, which gives the test an exact
  // moment without a real signal.
  host::test::interruptAtCall(2);
  // Starts as true so that the first call must actively report that nothing is pending.
  bool pending = true;
  host::ATNCHK(pending);  // call 1
  EXPECT_FALSE(pending);
  host::ATNCHK(pending);  // call 2 raises it; ATNCHK only tells
  EXPECT_TRUE(pending);
  host::ATNCHK(pending);
  EXPECT_TRUE(pending);  // still pending until ATNJMP takes it
  // Message 961 is logged and the error flag set by the time the exception arrives, so a handler
  // need not report the interrupt again.
  EXPECT_THROW(host::ATNJMP(wa), host::Interrupt);
  ASSERT_EQ(messageLog().size(), 1u);
  EXPECT_EQ(messageLog()[0].number, 961);
  EXPECT_TRUE(CMNGLB.errflag);
  host::ATNCHK(pending);
  EXPECT_FALSE(pending);  // cleared
  EXPECT_NO_THROW(host::ATNJMP(wa));
}

TEST_F(ErrorsTest, SignalRaisesTheFlagOnly) {
  begin({"DEMO"});
  // Raising the interrupt writes no message; that waits until ATNJMP is reached in the normal flow
  // of the procedure.
  host::raiseInterrupt();
  EXPECT_TRUE(messageLog().empty());
  bool pending = false;
  host::ATNCHK(pending);
  EXPECT_TRUE(pending);
  EXPECT_THROW(host::ATNJMP(host::theWorkArea()), host::Interrupt);
}

}  // namespace
