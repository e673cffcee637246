// Every test of the host fails when a failed internal check (ASSERT, note 951) is left behind:
// a test that provokes one on purpose clears the notes after looking at them. Misuse notes (952)
// are checked by the tests that provoke them.
#include <gtest/gtest.h>

#include <string>

#include "host/session.h"

namespace {

class UnexpectedAssert final : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override { host::clearInternalNotes(); }
  void OnTestEnd(const ::testing::TestInfo&) override {
    for (const std::string& note : host::internalNotes())
      if (note.rfind("951", 0) == 0) ADD_FAILURE() << "unexpected internal check: " << note;
    host::clearInternalNotes();
  }
};

[[maybe_unused]] const bool installed = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new UnexpectedAssert);
  return true;
}();

}  // namespace
