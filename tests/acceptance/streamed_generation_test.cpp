// The module streamed while the unit is read must be the module generated after it. Each
// case translates the same sources twice with the built v02c: as usual, where every
// procedure is emitted once it is read (held as text and relocated when text before it
// comes later), and with -d, where the listings keep every tree and the unit is generated
// after compiling. The assembly and unit files must be equal byte for byte, and the
// directory may hold no temporary file afterwards. Diagnostics are compared where the
// listings do not interfere.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/acceptance/sandbox.h"

namespace acceptance {
namespace {

// Procedures with locals, loops, conditions, calls and string constants.
std::string Procedures(const std::string& prefix, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    std::string id = prefix + std::to_string(i);
    text += "proc Work" + id + "(int a) ret int = (\r\n  int i, s\r\n  str t = \"text " + id +
            "\"\r\n  s = 0\r\n  for i = 1 to a (\r\n    if i % 3 == 0 s += Twice(i)\r\n  )\r\n"
            "  while s > 100 s = s / 2\r\n  ret s\r\n)\r\n";
  }
  return text;
}

// Procedures with both forms of "asm" text, a result and calls of an imported procedure.
std::string AsmProcedures(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    text += "proc Raw" + std::to_string(i) +
            "(int a) ret int = (\r\n  int Count\r\n  asm mov eax, 1\r\n  asm (\r\n    nop (x)\r\n"
            "  )\r\n  Count = Imported(a) + Imported(Count)\r\n  ret Count\r\n)\r\n";
  }
  return text;
}

struct TCase {
  std::string Name;
  // Sources translated first, in order, with -q -y -x: units the case imports.
  std::vector<std::pair<std::string, std::string>> Units;
  std::string Main;
  std::vector<std::string> Switches;
};

std::vector<TCase> Cases() {
  const std::string library =
      "proc Twice(int a) ret int = ret a + a\r\nproc Other(str s) = null\r\n";
  return {
      {"many_procedures",
       {},
       "proc Twice(int a) ret int = ret a + a\r\n" + Procedures("p", 1500),
       {}},
      {"smart_linking_with_classes",
       {},
       "proc Twice(int a) ret int = ret a + a\r\nclass TItem = (\r\n  int V\r\n  public\r\n"
       "  proc Get ret int virtual = ret V + Twice(V)\r\n)\r\n" +
           Procedures("s", 1500) + "proc UseItem(TItem x) ret int = ret x.Get\r\n",
       {"-s"}},
      {"forward_declarations",
       {},
       "proc Twice(int a) ret int\r\nproc Late(int a) ret int\r\n" + Procedures("f", 1500) +
           "proc Late(int a) ret int = ret Twice(a) + 1\r\nproc Twice(int a) ret int = ret a + "
           "a\r\n",
       {}},
      {"imported_heading_replaced_late",
       {{"library", library}},
       "import library\r\n" + Procedures("r", 1500) + "proc Twice(int a) ret int = ret a * 2\r\n",
       {}},
      {"asm_text_between_tokens",
       {{"library", "proc Imported(int a) ret int = ret a\r\n"}},
       "import library\r\n" + AsmProcedures(600),
       {}},
      {"imported_heading_replaced_early",
       {{"library", library}},
       "import library\r\nproc Twice(int a) ret int = ret a * 2\r\n" + Procedures("e", 500),
       {}},
      // Called with its old result type, then declared again with another: the calls name
      // the new heading, as a generator running after the compilation writes them.
      {"imported_heading_changed_after_calls",
       {{"library", library}},
       "import library\r\n" + Procedures("c", 300) + "proc Twice(int a) = null\r\n",
       {}},
      // Bodies in another order than their headings, each holding back the ones after it.
      {"nested_forward_headings",
       {},
       "proc Twice(int a) ret int\r\nproc A(int a) ret int\r\nproc B(int a) ret int\r\n" +
           Procedures("n", 200) + "proc B(int a) ret int = ret A(a) + Twice(a)\r\n" +
           Procedures("m", 200) + "proc Twice(int a) ret int = ret a + a\r\n" +
           Procedures("k", 200) + "proc A(int a) ret int = (\r\n  if a > 0 ret 1\r\n  ret 2\r\n)\r\n",
       {}},
      // Held text behind a heading, under -s.
      {"forward_heading_with_smart_linking",
       {},
       "proc Twice(int a) ret int\r\nclass TItem = (\r\n  int V\r\n  public\r\n"
       "  proc Get ret int virtual = ret V + Twice(V)\r\n)\r\n" +
           Procedures("w", 300) + "proc Twice(int a) ret int = (\r\n  while a > 9 a = a - 1\r\n  ret a\r\n)\r\n",
       {"-s"}},
      // The model line in force after a held run of named externals is settled when the run
      // is spliced behind the procedure before it.
      {"extern_model_after_forward_heading",
       {},
       "proc Twice(int a) ret int\r\nproc Beep(int a) extern \"MessageBeep\"\r\n"
       "proc Late(int a) ret int extern \"LateCall\"\r\n" +
           Procedures("x", 20) + "proc Plain(int a) extern\r\n"
           "proc Twice(int a) ret int = ret a + a\r\n",
       {}},
      // A class declared ahead gets its body later; methods and classes wait for the class
      // section, in the order of the class list.
      {"forward_declared_class",
       {},
       "proc Twice(int a) ret int = ret a + a\r\nclass TFirst = (\r\n  public int A\r\n"
       "  public proc Get ret int virtual = (\r\n    if A > 1 ret A\r\n    ret Twice(A)\r\n  )\r\n)\r\n"
       "class TLate super TFirst\r\n" +
           Procedures("f", 100) +
           "class TLate super TFirst = (\r\n  public proc Get ret int virtual = ret A * 3\r\n"
           "  proc Other ret int = (\r\n    int i\r\n    for i = 1 to 3 A = A + i\r\n    ret A\r\n  )\r\n)\r\n",
       {"-s"}},
  };
}

class StreamedGenerationTest : public testing::TestWithParam<TCase> {};

TEST_P(StreamedGenerationTest, ModuleEqualsTheOneGeneratedAfterCompiling) {
  const TCase& c = GetParam();
  TSandbox sandbox;
  for (const auto& [name, text] : c.Units) {
    sandbox.Write(name + ".v02", text);
    ASSERT_EQ(sandbox.Run({"-q", "-y", "-x", name}).ExitCode, 0) << name;
  }
  sandbox.Write("main.v02", c.Main);
  std::vector<std::string> switches = {"-q", "-y", "-x"};
  switches.insert(switches.end(), c.Switches.begin(), c.Switches.end());

  std::vector<std::string> listed = switches;
  listed.push_back("-d");
  listed.push_back("main");
  ASSERT_EQ(sandbox.Run(listed).ExitCode, 0);
  std::string expectedAsm = sandbox.Read("main.asm");
  std::string expectedUnit = sandbox.Read("main.vsm");
  sandbox.Remove("main.asm");
  sandbox.Remove("main.vsm");

  switches.push_back("main");
  TRun alongside = sandbox.Run(switches);
  EXPECT_EQ(alongside.ExitCode, 0);
  EXPECT_EQ(alongside.Output, "");
  EXPECT_FALSE(expectedAsm.empty());
  EXPECT_TRUE(sandbox.Read("main.asm") == expectedAsm);
  EXPECT_TRUE(sandbox.Read("main.vsm") == expectedUnit);
  for (const std::string& name : sandbox.List()) {
    std::string extension = fs::path(name).extension().string();
    EXPECT_TRUE(extension == ".v02" || extension == ".vsm" || extension == ".asm") << name;
  }
}

INSTANTIATE_TEST_SUITE_P(Units, StreamedGenerationTest, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<TCase>& info) { return info.param.Name; });

// The generator's diagnostics belong after the compilation: a generator error in an early
// procedure gives way to a syntax error further on, which alone is reported, and no file is
// left behind. Without that later error, the generator's warning and fatal error follow
// "Writing file: ".
TEST(StreamedGenerationDiagnosticsTest, GeneratorErrorsWaitForTheCompilation) {
  TSandbox sandbox;
  const std::string failing =
      "proc Arrays = (\r\n  int numbers[] = (1, -2)\r\n)\r\nproc Twice(int a) ret int = ret a\r\n";
  sandbox.Write("late.v02", failing + Procedures("d", 300) + "proc Broken = (\r\n");
  TRun late = sandbox.Run({"-q", "-y", "-x", "late"});
  EXPECT_EQ(late.Output.find("Warning"), std::string::npos) << late.Output;
  EXPECT_EQ(late.Output.find("constant expression required"), std::string::npos) << late.Output;
  EXPECT_NE(late.Output.find("late.v02("), std::string::npos) << late.Output;
  EXPECT_NE(late.ExitCode, 0);

  sandbox.Write("only.v02", failing + Procedures("o", 300));
  TRun only = sandbox.Run({"-y", "-x", "only"});
  std::string tail =
      "Writing file: only.asm\r\n"
      "only.v02(2,23): Warning: feature not implemented\r\n"
      "only.v02(2,23): Fatal: constant expression required\r\n";
  ASSERT_GE(only.Output.size(), tail.size());
  EXPECT_EQ(only.Output.substr(only.Output.size() - tail.size()), tail);
  EXPECT_EQ(only.ExitCode, FatalExit(39));

  for (const std::string& name : sandbox.List()) {
    std::string extension = fs::path(name).extension().string();
    EXPECT_NE(extension, ".asm") << name;
    EXPECT_NE(extension, ".part") << name;
  }
}

// Diagnostics come in the order of the module, not in the order the text was made: the class
// section follows every procedure, so a procedure's error read after a class's is the one
// reported, as when the unit is generated after compiling.
TEST(StreamedGenerationDiagnosticsTest, ErrorsComeInTheOrderOfTheModule) {
  TSandbox sandbox;
  sandbox.Write("order.v02",
                "proc Twice(int a) ret int = ret a + a\r\nclass TItem = (\r\n  public proc Stop = "
                "last\r\n)\r\n" + Procedures("o", 50) + "proc Skip = next\r\n");
  TRun streamed = sandbox.Run({"-q", "-y", "-x", "order"});
  TRun listed = sandbox.Run({"-q", "-y", "-x", "-d", "order"});
  const std::string expected = "order.v02(" + std::to_string(4 + 50 * 10 + 1) +
                               ",13): Fatal: \"next\" statement outside the loop\r\n";
  EXPECT_EQ(streamed.Output, expected);
  ASSERT_GE(listed.Output.size(), expected.size());
  EXPECT_EQ(listed.Output.substr(listed.Output.size() - expected.size()), expected);
  EXPECT_EQ(streamed.ExitCode, FatalExit(57));
  EXPECT_EQ(listed.ExitCode, FatalExit(57));
  for (const std::string& name : sandbox.List()) {
    std::string extension = fs::path(name).extension().string();
    EXPECT_TRUE(extension == ".v02" || extension == ".vsm") << name;
  }
}

}  // namespace
}  // namespace acceptance
