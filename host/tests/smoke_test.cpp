/*
 * Allocates ten doubles from a private work area, checks that they are zero and releases them.
 */
#include <gtest/gtest.h>

#include "host/blocks.h"
#include "host/workarea.h"

TEST(WorkAreaSmoke, AllocatesZeroedBlocks) {
  host::WorkArea wa(1 << 16);
  host::Idx8 a = wa.allocate(10, 1, "test");
  ASSERT_NE(a.v, 0);
  for (int k = 0; k < 10; ++k) EXPECT_EQ(wa.f64(host::Idx8{a.v + k}), 0.0);
  EXPECT_TRUE(wa.release(a, 1, "test"));
}
