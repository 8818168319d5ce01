// Tests of the program builder v02build that need no translation: the units of a program
// are found from the import lists before anything is translated, so a missing unit, an
// import cycle and a file name that cannot be a unit are reported at once, by name.
#include <gtest/gtest.h>
// GCC 12 reports a false -Wrestrict overlap inside std::string for "literal" + string.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wrestrict"
#endif
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/platform/test_files.h"

namespace fs = std::filesystem;

namespace {

using namespace platform_test;

struct TBuilderCase {
  const char* Name;
  // Files of the program: name, then text; the first one is the main unit.
  std::vector<std::pair<std::string, std::string>> Files;
  const char* Message;
};

TEST(Builder, UnitsThatCannotBeBuiltAreNamed) {
  const TBuilderCase cases[] = {
      {"missing", {{"main.v02", "// uses a unit that is not there\nimport Gone\nproc Main = null\n"}},
       "unit Gone imported by"},
      {"cycle",
       {{"main.v02", "import a\nproc Main = null\n"},
        {"a.v02", "/* a */ import b\nproc A = null\n"},
        {"b.v02", "import main, a\nproc B = null\n"}},
       "import cycle: main -> a -> b -> main"},
      {"badname", {{"my-prog.v02", "proc Main = null\n"}}, "unit file name my-prog.v02 is not an identifier"},
      {"system", {{"main.v02", "import System\nproc Main = null\n"}, {"System.v02", "proc X = null\n"}},
       "missing"},
  };
  for (const TBuilderCase& c : cases) {
    SCOPED_TRACE(c.Name);
    fs::path dir = fs::temp_directory_path() / ("v02_builder_" + std::to_string(getpid()) + "_" + c.Name);
    fs::remove_all(dir);
    fs::create_directories(dir);
    for (const auto& [name, text] : c.Files) std::ofstream(dir / name, std::ios::binary) << text;
    // With tools from an empty directory nothing can be translated: the import
    // system is the system unit itself and is never looked for as a source.
    fs::path tools = dir / "tools";
    fs::create_directories(tools);
    fs::path log = dir / "log.txt";
    std::string command = "'" + (fs::path(V02C_BUILD_DIR) / "v02build").string() + "' --tools '" + tools.string() +
                          "' '" + (dir / c.Files[0].first).string() + "' > '" + log.string() + "' 2>&1";
    int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
    EXPECT_NE(ReadFile(log).find(c.Message), std::string::npos) << ReadFile(log);
    fs::remove_all(dir);
  }
}

}  // namespace

namespace {

// A second build translates only what changed: an untouched program keeps its outputs, and
// a changed imported unit is translated again; the unit that imports it is not, since the
// change is inside a body and the imported unit's file comes out the same (early cutoff).
TEST(Builder, RebuildsOnlyWhatChanged) {
  fs::path dir = fs::temp_directory_path() / ("v02_builder_" + std::to_string(getpid()) + "_rebuild");
  fs::remove_all(dir);
  fs::create_directories(dir);
  auto write = [&](const char* name, const std::string& text) { std::ofstream(dir / name, std::ios::binary) << text; };
  write("main.v02", "import Greet\nproc Main = Hello\n");
  write("greet.v02", "proc Hello = WriteLn(\"one\")\n");
  fs::path log = dir / "log.txt";
  std::string command = "'" + (fs::path(V02C_BUILD_DIR) / "v02build").string() + "' -b '" + (dir / "b").string() +
                        "' --run '" + (dir / "main.v02").string() + "' > '" + log.string() + "' 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << ReadFile(log);
  EXPECT_EQ(ReadFile(log), "one\n");
  auto stamp = [&](const char* name) { return fs::last_write_time(dir / "b" / name); };
  auto mainTime = stamp("main.asm"), greetTime = stamp("greet.asm");

  ASSERT_EQ(std::system(command.c_str()), 0) << ReadFile(log);
  EXPECT_EQ(stamp("main.asm"), mainTime);
  EXPECT_EQ(stamp("greet.asm"), greetTime);

  write("greet.v02", "proc Hello = WriteLn(\"two\")\n");
  fs::last_write_time(dir / "greet.v02", greetTime + std::chrono::seconds(5));
  ASSERT_EQ(std::system(command.c_str()), 0) << ReadFile(log);
  EXPECT_EQ(ReadFile(log), "two\n");
  EXPECT_NE(stamp("greet.asm"), greetTime);
  EXPECT_EQ(stamp("main.asm"), mainTime);
  fs::remove_all(dir);
}

}  // namespace

namespace {

// The table of procedures that the bridge writes into every module names every procedure as the
// user wrote it: plain procedures, overloads, methods, constructors and destructors, in
// every unit, the system unit's too; a run-time error line then uses those names.
TEST(Builder, TableOfProceduresKeepsTheNamesAsWritten) {
  fs::path dir = fs::temp_directory_path() / ("v02_builder_" + std::to_string(getpid()) + "_table");
  fs::remove_all(dir);
  fs::create_directories(dir);
  auto write = [&](const char* name, const std::string& text) { std::ofstream(dir / name, std::ios::binary) << text; };
  write("main.v02",
        "import Shapes\n"
        "proc Twice(int n) ret int = ret n * 2\n"
        "proc Twice(str s) ret str = ret Concat(s, s)\n"
        "proc Main = (\n"
        "  TBox box = new(0)\n"
        "  WriteLn(Twice(3))\n"
        "  WriteLn(box.Area(2))\n"
        "  del box\n"
        ")\n");
  write("shapes.v02",
        "class TBox super TObject = (\n"
        "  int Side\n"
        "  public (\n"
        "    create(int side) = Side = side\n"
        "    destroy virtual = WriteLn(100 / Side)\n"
        "    proc Area(int scale) ret int = ret Side * Side * scale\n"
        "  )\n"
        ")\n");
  fs::path log = dir / "log.txt";
  std::string command = "'" + (fs::path(V02C_BUILD_DIR) / "v02build").string() + "' -b '" + (dir / "b").string() +
                        "' --run '" + (dir / "main.v02").string() + "' > '" + log.string() + "' 2>&1";
  int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 200);
  // The names are texts of the executable, each ended by a zero byte.
  std::string program = ReadFile(dir / "b" / "main");
  for (const char* name : {"Main", "Twice", "TBox.create", "TBox.destroy", "TBox.Area", "WriteLn", "Length",
                           "TObject.destroy"}) {
    EXPECT_NE(program.find(std::string(1, '\0') + name + std::string(1, '\0')), std::string::npos) << name;
  }
  std::string bridged = ReadFile(dir / "b" / "shapes.s");
  EXPECT_NE(bridged.find("\t.long \"_tbox?$create$u$$i\", "), std::string::npos) << bridged;
  std::string output = ReadFile(log);
  EXPECT_EQ(output.substr(0, 2), "6\n");
  EXPECT_NE(output.find("Runtime error 200: division by zero at 0x"), std::string::npos) << output;
  EXPECT_NE(output.find(" in TBox.destroy\n"), std::string::npos) << output;
  fs::remove_all(dir);
}

}  // namespace
