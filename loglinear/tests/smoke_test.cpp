// The library links and its test binary runs; remove when real cases arrive.
#include <gtest/gtest.h>

TEST(LoglinearLibrary, Links) { SUCCEED(); }
