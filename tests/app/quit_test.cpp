// QUIT inside a command text: the rest of that text is not run, and the next text (the
// fuzzer's next input, a test's next step) runs in full.
#include <gtest/gtest.h>

#include <sstream>

#include "host/activefile.h"
#include "host/listing.h"
#include "processor/processor.h"

namespace {

TEST(Quit, EndsItsOwnTextOnly) {
  std::ostringstream listing;
  host::listing().setTextStream(&listing);
  EXPECT_EQ(velk::runCommandText("INLINE.\na\n1\nEND INLINE.\nQUIT.\nCALCULATE b = 2.\n"), 0);
  EXPECT_TRUE(velk::quitRequested());
  EXPECT_EQ(host::activeFile().dict.size(), 1);  // no B
  EXPECT_EQ(velk::runCommandText("CALCULATE b = 2.\nCALCULATE c = 3.\n"), 0);
  EXPECT_FALSE(velk::quitRequested());
  EXPECT_EQ(host::activeFile().dict.size(), 3);
  host::listing().setTextStream(nullptr);
}

}  // namespace
