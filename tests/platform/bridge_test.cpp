// Tests of the assembler bridge v02as and the run-time: hand-written modules in the form
// of v02c's templates (cases/) are bridged, assembled with `as --32`, linked with the
// run-time by `ld -m elf_i386` and run; their standard output and exit code are compared
// with the expected files beside them. A table of small faulty modules checks that every
// line outside the subset is reported with its file and line number.
#include <gtest/gtest.h>
// GCC 12 reports a false -Wrestrict overlap inside std::string for "literal" + string.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wrestrict"
#endif
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/platform/test_files.h"

namespace fs = std::filesystem;

namespace {

using namespace platform_test;

const fs::path kCases = fs::path(V02C_TEST_DATA) / "cases";

// Runs a shell command; returns its exit code.
int Shell(const std::string& command) {
  int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

class TScratch {
 public:
  explicit TScratch(const std::string& name)
      : Dir(fs::temp_directory_path() / ("v02_platform_" + std::to_string(getpid()) + "_" + name)) {
    fs::remove_all(Dir);
    fs::create_directories(Dir);
  }
  ~TScratch() { fs::remove_all(Dir); }
  fs::path Dir;
};

// Bridges and assembles one module; returns the object file, or empty with the bridge's
// messages in `errors`.
fs::path AssembleModule(const fs::path& source, const fs::path& dir, const std::string& stem,
                        const std::string& defines, std::string* errors = nullptr) {
  fs::path gas = dir / (stem + ".s");
  fs::path object = dir / (stem + ".o");
  fs::path log = dir / (stem + ".log");
  int bridge = Shell(Q(kBuild / "v02as") + " " + defines + " -o " + Q(gas) + " " + Q(source) + " 2> " + Q(log));
  if (errors) *errors = ReadFile(log);
  if (bridge != 0) return {};
  if (Shell("as --32 -o " + Q(object) + " " + Q(gas)) != 0) return {};
  return object;
}

// Links the objects with the run-time and runs the program; returns the exit code.
int LinkAndRun(const std::vector<std::string>& objects, const fs::path& dir, std::string& output) {
  fs::path exe = dir / "program";
  std::string command = "ld -m elf_i386 -static -nostdlib -e _start -o " + Q(exe) + " " + Q(kBuild / "v02rtl.o") +
                        " --start-group";
  for (const std::string& o : objects) command += " " + Q(o);
  command += " --end-group";
  if (Shell(command) != 0) return -1;
  int code = Shell(Q(exe) + " < /dev/null > " + Q(dir / "stdout.txt"));
  output = ReadFile(dir / "stdout.txt");
  return code;
}

int ExpectedCode(const fs::path& base) {
  fs::path file = base;
  file += ".code";
  return fs::exists(file) ? std::stoi(ReadFile(file)) : 0;
}

std::string ExpectedOutput(const fs::path& base) {
  fs::path file = base;
  file += ".out";
  return ReadFile(file);
}

TEST(BridgeModules, TemplateModuleRunsWithLfAndCrLfLineEnds) {
  TScratch scratch("templates");
  fs::path source = kCases / "templates.asm";
  std::string lf = ReadFile(source);
  std::string crlf;
  for (char c : lf) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  WriteFile(scratch.Dir / "templates_crlf.asm", crlf);
  fs::copy_file(kBuild / "V02RTL.INC", scratch.Dir / "V02RTL.INC");
  for (const fs::path& module : {source, scratch.Dir / "templates_crlf.asm"}) {
    SCOPED_TRACE(module.string());
    std::string errors;
    fs::path object = AssembleModule(module, scratch.Dir, module.stem().string(), "", &errors);
    ASSERT_FALSE(object.empty()) << errors;
    std::string output;
    EXPECT_EQ(LinkAndRun({object.string()}, scratch.Dir, output), ExpectedCode(kCases / "templates"));
    EXPECT_EQ(output, ExpectedOutput(kCases / "templates"));
  }
}

TEST(BridgeModules, RunTimeAllocatorAndServices) {
  TScratch scratch("allocator");
  std::string errors;
  fs::path object = AssembleModule(kCases / "allocator.asm", scratch.Dir, "allocator", "", &errors);
  ASSERT_FALSE(object.empty()) << errors;
  std::string output;
  EXPECT_EQ(LinkAndRun({object.string()}, scratch.Dir, output), 0);
  EXPECT_EQ(output, ExpectedOutput(kCases / "allocator"));
}

TEST(BridgeModules, NamesAreLowerCaseAndDecoratedUnderALanguage) {
  TScratch scratch("names");
  fs::path object = AssembleModule(kCases / "templates.asm", scratch.Dir, "t", "");
  ASSERT_FALSE(object.empty());
  std::string gas = ReadFile(scratch.Dir / "t.s");
  // Declared under .MODEL FLAT, C or STDCALL: lower case with the C underscore.
  EXPECT_NE(gas.find(".globl \"_main$u$\""), std::string::npos);
  EXPECT_NE(gas.find("call \"_v02_putc\""), std::string::npos);
  EXPECT_NE(gas.find("call \"_v02_write\""), std::string::npos);
  // Declared in V02RTL.INC before any .MODEL line: plain lower case.
  EXPECT_NE(gas.find("call \"l_malloc\""), std::string::npos);
  // ARG and LOCAL names become frame offsets; the second ARG is at EBP+12.
  EXPECT_NE(gas.find("cmpl 12(%ebp), %eax"), std::string::npos);
  // RETN stays a bare return; RET of a frame gets the exit sequence.
  EXPECT_NE(gas.find("\tleave\n\tret $8\n"), std::string::npos);
  EXPECT_NE(gas.find("\tmovl %ebp, %esp\n\tpopl %ebp\n\tret\n"), std::string::npos);
}

// Both modules of cases/smart are assembled as a whole without SMART_LINKING, as a whole
// with SMART_LINKING and every SYMBOL_n, and once per section into archives.
TEST(BridgeModules, SmartLinkingVariantsLinkAndRun) {
  const fs::path dir = kCases / "smart";
  const std::string all = "-D SMART_LINKING -D SYMBOL_1 -D SYMBOL_2 -D SYMBOL_3";
  for (std::string mode : {"off", "all", "split"}) {
    SCOPED_TRACE(mode);
    TScratch scratch("smart_" + mode);
    std::vector<std::string> objects;
    for (std::string unit : {"main", "lib"}) {
      fs::path source = dir / (unit + ".asm");
      if (mode != "split") {
        std::string errors;
        fs::path object = AssembleModule(source, scratch.Dir, unit, mode == "all" ? all : "", &errors);
        ASSERT_FALSE(object.empty()) << errors;
        objects.push_back(object.string());
        continue;
      }
      std::string archive = (scratch.Dir / (unit + ".a")).string();
      std::string ar = "ar rcs " + Q(archive);
      for (int k = 1; k <= 3; ++k) {
        std::string errors;
        fs::path object = AssembleModule(source, scratch.Dir, unit + std::to_string(k),
                                         "-D SMART_LINKING -D SYMBOL_" + std::to_string(k), &errors);
        ASSERT_FALSE(object.empty()) << errors;
        ar += " " + Q(object);
      }
      ASSERT_EQ(Shell(ar), 0);
      objects.push_back(archive);
    }
    std::string output;
    EXPECT_EQ(LinkAndRun(objects, scratch.Dir, output), ExpectedCode(dir / "main"));
    EXPECT_EQ(output, ExpectedOutput(dir / "main"));
  }
}

// Redefinable equates take their values in source order, an EQU may be used before its
// definition (the value of the first run), IF tests see the value at their place, and
// -D NAME=value defines a number.
TEST(BridgeModules, EquatesAndConditionsFollowTheSourceOrder) {
  TScratch scratch("equates");
  fs::path module = scratch.Dir / "equates.asm";
  WriteFile(module,
            ".386p\n.MODEL FLAT, C\n.DATA\nDD LATER + 1\nX = 1\nIF X EQ 1\nDD 10\nENDIF\nX = X + 1\n"
            "IF X GT 1\nDD X * 100\nELSE\nDD 0\nENDIF\nIFDEF LEVEL\nDD LEVEL\nENDIF\nIFNDEF NOTHING\n"
            "DD 0FFh, 101b, 17o, -1\nENDIF\nLATER EQU 41\nEND\n");
  std::string errors;
  ASSERT_FALSE(AssembleModule(module, scratch.Dir, "equates", "-D LEVEL=7", &errors).empty()) << errors;
  std::string gas = ReadFile(scratch.Dir / "equates.s");
  EXPECT_NE(gas.find(".long 42\n\t.long 10\n\t.long 200\n\t.long 7\n\t.long 255, 5, 15, -1\n"), std::string::npos)
      << gas;
}

// Faulty lines, each put into a small module after a prologue of four lines; the
// diagnostic must name the file and the line of the fault.
struct TFaultCase {
  const char* Body;
  int Line;
  const char* Message;
};

const TFaultCase kFaults[] = {
    {"FOO EAX, 1", 5, "outside the supported subset"},
    {"X PROC\nMOV [EAX], 0\nENDP", 6, "operand size unknown"},
    {"X PROC\nARG a$i: DWORD\nMOV AL, [a$i]\nRET\nENDP", 7, "operand types do not match"},
    {"X PROC\nMOV EAX, 1\nARG a$i: DWORD\nENDP", 7, "after the first instruction"},
    {"JMP Nowhere", 5, "undefined symbol Nowhere"},
    {"A EQU 1\nA EQU 2", 6, "redefined with another value"},
    {"A EQU some text", 5, "text equates are outside the subset"},
    {"IF 1\nMOV EAX, 1", 5, "IF without ENDIF"},
    {"ENDIF", 5, "ENDIF without IF"},
    {".MODEL SMALL", 5, ".MODEL supports only FLAT"},
    {".MODEL FLAT, PASCAL", 5, "outside the subset"},
    {"PUBLIC Missing", 5, "PUBLIC symbol missing is not defined"},
    {".ERR", 5, "forced error"},
    {"S STRUC\nA DD ?\nENDS\nT STRUC\nB DD ?\nA DD ?\nENDS", 10, "redefined with another offset"},
    {"INCLUDE NOSUCH.INC", 5, "include file NOSUCH.INC not found"},
    {"INCLUDE SELF.INC", 1, "INCLUDE nested too deeply"},
    {"MOV EAX, [EAX + EBX * 3]", 5, "scale factor"},
    {"MOV EAX, [EAX + ESP * 2]", 5, "ESP cannot be a scaled index"},
    {"X PROC\nENDP\nX PROC\nENDP", 7, "already defined"},
    {"MOV EAX, $", 5, "location counter"},
    {"MOV EAX, 'abcde'", 5, "character constant"},
    {"DB 300", 5, "out of range"},
    {"LEA EAX, 5", 5, "LEA needs a memory operand"},
    {"SETE EAX", 5, "needs a byte register"},
    {"RETF", 5, "outside the supported subset"},
};

TEST(BridgeFaults, EveryFaultNamesFileAndLine) {
  TScratch scratch("faults");
  int n = 0;
  for (const TFaultCase& fault : kFaults) {
    SCOPED_TRACE(fault.Body);
    fs::path module = scratch.Dir / ("fault" + std::to_string(n++) + ".asm");
    WriteFile(module, std::string(".386p\nLOCALS\n.MODEL FLAT, C\n.CODE\n") + fault.Body + "\n");
    WriteFile(scratch.Dir / "SELF.INC", "INCLUDE SELF.INC\n");
    std::string errors;
    fs::path object = AssembleModule(module, scratch.Dir, module.stem().string(), "", &errors);
    EXPECT_TRUE(object.empty());
    // A fault inside an include file is reported in that file.
    fs::path file = std::string(fault.Body).rfind("INCLUDE SELF", 0) == 0 ? scratch.Dir / "SELF.INC" : module;
    std::string where = file.string() + (fault.Line > 0 ? ":" + std::to_string(fault.Line) : "") + ": error: ";
    EXPECT_NE(errors.find(where), std::string::npos) << errors;
    EXPECT_NE(errors.find(fault.Message), std::string::npos) << errors;
    EXPECT_FALSE(fs::exists(scratch.Dir / (module.stem().string() + ".s")));
  }
}

// A skipped branch is not read beyond its conditional directives, so the assembler check
// of the header (%out, .ERR) and the sections left out by smart linking cost nothing.
TEST(BridgeFaults, SkippedBranchesAreNotAssembled) {
  TScratch scratch("skipped");
  fs::path module = scratch.Dir / "skip.asm";
  WriteFile(module,
            "IFNDEF ??version\n %out no TASM\n .ERR\nELSE\n.386p\n.MODEL FLAT, C\n.CODE\nIFDEF SMART_LINKING\n"
            " garbage that is { not assembly\nENDIF\nX = 1\nIF X\nX = 2\nELSE\nFOO\nENDIF\nENDIF\nEND\n");
  std::string errors;
  EXPECT_FALSE(AssembleModule(module, scratch.Dir, "skip", "", &errors).empty()) << errors;
  EXPECT_TRUE(AssembleModule(module, scratch.Dir, "skip2", "-D SMART_LINKING", &errors).empty());
  EXPECT_NE(errors.find("skip.asm:9: error:"), std::string::npos) << errors;
}

}  // namespace
