// velk run as a user runs it, for tests that read its listing: a command file in a folder of
// the test's own, a data file loaded first.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "test_files.h"

namespace velktest {

// The listing of velk run in `dir` on `commands` (written there as c.vlk) with `data` loaded
// first and `options` added. A run that fails, or takes more than two minutes, fails the test
// with what velk wrote to its error stream.
inline std::string runOnData(const std::filesystem::path& dir, const std::string& data, const std::string& commands,
                             const std::string& options = "") {
  std::ofstream(dir / "c.vlk") << commands;
  const std::string line = "cd '" + dir.string() + "' && timeout 120 '" VELK_PROGRAM "' --length 0 --data '" + data +
                           "' " + options + " c.vlk >out.txt 2>err.txt";
  const int status = std::system(line.c_str());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << readFile(dir / "err.txt");
  return readFile(dir / "out.txt");
}

}  // namespace velktest
