// Tests of the bridge's debug information: the hand-written module of cases/templates.asm
// (every calling convention, a PROC without frame returning with RETN, LEAVE before RETN)
// with source marks added runs as it runs without them, although every PROC then has a
// frame; the output carries the line directives, call frame information and the debug
// sections; and marks without the line naming the source change nothing.
#include <gtest/gtest.h>
// GCC 12 reports a false -Wrestrict overlap inside std::string for "literal" + string.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wrestrict"
#endif
#include <unistd.h>

#include <regex>
#include <sstream>
#include <string>

#include "tests/platform/test_files.h"

namespace {

using namespace platform_test;

const fs::path kCases = fs::path(V02C_TEST_DATA) / "cases";

// The module with a mark "\t;@line n" (n its own line number) before every instruction
// line and every PUBLIC line, and, when `file` is set, the line naming the source after
// the first .MODEL line.
std::string WithMarks(const std::string& module, bool file) {
  std::istringstream in(module);
  std::string out, line;
  bool named = !file;
  for (int number = 1; std::getline(in, line); ++number) {
    if (line.rfind("\t\t", 0) == 0 || line.rfind("PUBLIC ", 0) == 0) {
      out += "\t;@line " + std::to_string(number) + "\n";
    }
    out += line + "\n";
    if (!named && line.rfind(".MODEL FLAT, C", 0) == 0) {
      out += ";@file \"templates.v02\"\n";
      named = true;
    }
  }
  return out;
}

struct TBridged {
  TShellRun Bridge;
  std::string Gas;
};

// Bridges module.asm in `dir`, assembles and links it with the run-time.
TBridged BridgeAndLink(const fs::path& dir) {
  fs::copy_file(kBuild / "V02RTL.INC", dir / "V02RTL.INC", fs::copy_options::overwrite_existing);
  TBridged result;
  result.Bridge = Shell(Q((kBuild / "v02as").string()) + " -o module.s module.asm && as --32 -o module.o module.s && " +
                            "ld -m elf_i386 -static -nostdlib -e _start -o program " +
                            Q((kBuild / "v02rtl.o").string()) + " module.o",
                        dir);
  result.Gas = ReadFile(dir / "module.s");
  // The first line names the input file, which differs from directory to directory.
  result.Gas.erase(0, result.Gas.find('\n'));
  return result;
}

std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(BridgeDebugInfo, MarkedModuleRunsAsBeforeWithFramesAndSections) {
  std::string module = ReadFile(kCases / "templates.asm");
  fs::path plain = fs::temp_directory_path() / ("v02_bridge_debug_" + std::to_string(getpid()) + "_plain");
  fs::path marked = fs::temp_directory_path() / ("v02_bridge_debug_" + std::to_string(getpid()) + "_marked");
  fs::remove_all(plain);
  fs::remove_all(marked);
  WriteFile(plain / "module.asm", module);
  WriteFile(marked / "module.asm", WithMarks(module, true));
  TBridged before = BridgeAndLink(plain);
  TBridged after = BridgeAndLink(marked);
  ASSERT_EQ(before.Bridge.ExitCode, 0) << before.Bridge.ErrorOutput;
  ASSERT_EQ(after.Bridge.ExitCode, 0) << after.Bridge.ErrorOutput;
  TShellRun ran = Shell("./program", marked);
  EXPECT_EQ(ran.Output, ReadFile(kCases / "templates.out"));
  EXPECT_EQ(ran.ExitCode, Shell("./program", plain).ExitCode);

  std::size_t procedures = Count(module, " PROC\n");
  EXPECT_EQ(Count(after.Gas, "\t.cfi_startproc\n"), procedures);
  EXPECT_EQ(Count(after.Gas, "\t.cfi_endproc\n"), procedures);
  // Every PROC has its frame, the one without ARG and LOCAL too, and leaves it before RETN.
  EXPECT_EQ(Count(after.Gas, "\tpushl %ebp\n\t.cfi_def_cfa_offset 8\n"), procedures);
  EXPECT_TRUE(std::regex_search(after.Gas, std::regex("\"_seven\\$u\\$\":\n\t\\.cfi_startproc\n\tpushl %ebp\n")));
  EXPECT_NE(after.Gas.find("\tmovl %ebp, %esp\n\tpopl %ebp\n\t.cfi_def_cfa %esp, 4\n\t.cfi_restore %ebp\n\tret $0\n"),
            std::string::npos);
  EXPECT_TRUE(std::regex_search(after.Gas, std::regex("\tleave\n\t\\.cfi_def_cfa %esp, 4\n\t\\.cfi_restore %ebp\n"
                                                      "(\t\\.loc 1 \\d+\n\\.Lv02_line_\\d+:\n)?"
                                                      "\tret \\$8\n\t\\.cfi_restore_state\n")));
  EXPECT_NE(after.Gas.find("\t.file 1 \"templates.v02\"\n"), std::string::npos);
  EXPECT_NE(after.Gas.find("\t.loc 1 "), std::string::npos);
  EXPECT_NE(after.Gas.find("\t.section .debug_info,"), std::string::npos);
  EXPECT_NE(after.Gas.find("\t.section v02_lines,"), std::string::npos);
  // A mark between PROC and the body belongs after the entry sequence.
  EXPECT_EQ(Count(after.Gas, ":\n\t.cfi_startproc\n\t.loc"), 0u);

  // Without the line naming the source, marks are ordinary comments.
  WriteFile(marked / "module.asm", WithMarks(module, false));
  TBridged inert = BridgeAndLink(marked);
  ASSERT_EQ(inert.Bridge.ExitCode, 0) << inert.Bridge.ErrorOutput;
  EXPECT_EQ(inert.Gas, before.Gas);
  fs::remove_all(plain);
  fs::remove_all(marked);
}

}  // namespace
