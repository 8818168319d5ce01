// LibraryDirectory in a build tree: the test executable's own directory, where the build
// puts the system unit beside v02c (the installed layout is tested with copies of v02c in
// tests/acceptance/library_directory_test.cpp).
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "support/services.h"

TEST(Services, LibraryDirectoryIsBesideTheExecutableInABuildTree) {
  std::string_view path = ProgramPath();
  ASSERT_FALSE(path.empty());
  std::string own(path.substr(0, path.rfind('/') + 1));
  EXPECT_EQ(LibraryDirectory(), own);
  EXPECT_EQ(LibraryDirectory().back(), '/');
}
