// The logistic library links and its test binary runs; real cases live beside this file.
#include <gtest/gtest.h>

TEST(LogisticLibrary, Links) { SUCCEED(); }
