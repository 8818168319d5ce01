// A temporary directory of this test process, made on first use and ending in a slash.
// Tests that write fixed file names use it, so that test processes running side by side
// (ctest -j) never share a file. The directory and what it holds are removed when the
// process that made it ends; a forked child that exits leaves it in place.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace test_directory_detail {

struct TScratch {
  std::string Path;
  pid_t Owner = getpid();
  TScratch() {
    char pattern[] = "/tmp/v02c_test_XXXXXX";
    const char* made = mkdtemp(pattern);
    Path = std::string(made ? made : "/tmp") + "/";
    if (made == nullptr) Owner = -1;
  }
  ~TScratch() {
    if (getpid() != Owner) return;
    std::error_code ignored;
    std::filesystem::remove_all(Path, ignored);
  }
};

}  // namespace test_directory_detail

inline const std::string& TestDirectory() {
  static const test_directory_detail::TScratch scratch;
  return scratch.Path;
}
