// A temporary directory of this test process, made on first use and ending in a slash.
// Tests that write fixed file names use it, so that test processes running side by side
// (ctest -j) never share a file.
#pragma once

#include <stdlib.h>

#include <string>

inline const std::string& TestDirectory() {
  static const std::string directory = [] {
    char pattern[] = "/tmp/v02c_test_XXXXXX";
    const char* made = mkdtemp(pattern);
    return std::string(made ? made : "/tmp") + "/";
  }();
  return directory;
}
