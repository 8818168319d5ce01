// Whole units through TCompiler::Compile (no system unit, no startup code): expressions in
// procedure and method bodies, initialisers, "new", the "-d" listing before an error, and
// deep nesting inside a body. Each compile runs in a forked child; its console text and
// exit status are compared.
#include <gtest/gtest.h>

#include <string>

#include "compiler/compiler.h"
#include "harness.h"

namespace {

using parsertest::RunInChild;
using parsertest::TChildResult;

// The source is written before the fork, so the child finds it on disk. Every call reuses the name
// u.v02, which works because RunInChild waits for the child before it returns.
TChildResult CompileUnit(const std::string& source, bool displayTables = false) {
  std::string path = parsertest::WriteSource(source, "u.v02");
  return RunInChild([&] {
    TString name(path.c_str());
    // The compiler is left to the end of the child process, which exits as soon as this work
    // returns.
    auto* compiler = new TCompiler(&name);
    // TempDirectory strips the closing slash, so it is put back here.
    compiler->IntermediatePath->Assign((parsertest::TempDirectory() + "/").c_str());
    compiler->NoSystemUnit = 1;
    compiler->NoStartupCode = 1;
    compiler->DisplayTables = displayTables ? 1 : 0;
    compiler->Compile();
  });
}

// Builds the whole line, including the path and the closing "\r\n", because callers compare the
// text exactly. Line and column count from 1.
std::string Diagnostic(int line, int column, int message) {
  return parsertest::TempDirectory() + "/u.v02(" + std::to_string(line) + "," +
         std::to_string(column) + "): Fatal: " + std::string(MessageText(message)) + "\r\n";
}

// Name only labels a failed expectation. Line and Column are read only when Message is not 0.
struct TUnitCase {
  const char* Name;
  const char* Source;
  // 0 when the unit compiles; else the message and its line and column.
  int Message, Line, Column;
};

class Units : public testing::TestWithParam<TUnitCase> {};

TEST_P(Units, CompileResult) {
  const TUnitCase& c = GetParam();
  TChildResult result = CompileUnit(c.Source);
  // A successful compile must also be silent: a stray line of console text fails the case even if
  // the status is 0.
  if (c.Message == 0) {
    EXPECT_EQ(result.Output, "") << c.Name;
    EXPECT_EQ(result.Status, 0) << c.Name;
  } else {
    EXPECT_EQ(result.Output, Diagnostic(c.Line, c.Column, c.Message)) << c.Name;
    // The status is the negated message number in eight bits, so message 42 comes back as 214.
    EXPECT_EQ(result.Status, 256 - c.Message) << c.Name;
  }
}

const char* const ClassAB =
    "class A = (\n"
    "  public int x\n"
    "  private int secret\n"
    "  protect int shared\n"
    "  public proc m ret int = ret x\n"
    "  public create(int v) = x = v\n"
    "  public create = x = 0)\n"
    "class B super A = (\n"
    "  public proc n ret int = ret x + shared\n"
    "  public proc bad ret int = ret secret)\n";

// Positions point at the token where the compiler gives up, which may lie behind the cause: for
// the empty list it is column 25, the parenthesis that closes the body, not the list's own at 23.
// In the folding case K is 6 * 7 = 42, so K - 42 is 0 and the division is refused while compiling,
// at the "/" in column 24. Changing even the spacing of a source moves its expected column.
INSTANTIATE_TEST_SUITE_P(
    Expressions, Units,
    testing::Values(
        TUnitCase{"arithmetic", "proc p ret int = ret 1 + 2 * 3", 0, 0, 0},
        TUnitCase{"array list (bound not compared)",
                  "proc p = ( int a[10] = (1, 2) int b[] = ('a', 1) str s[] = (\"a\", 'b') )", 0,
                  0, 0},
        TUnitCase{"list of str after int", "proc p = ( int a[] = (1, \"a\") )", 42, 1, 26},
        TUnitCase{"empty list", "proc p = ( int a[] = () )", 55, 1, 25},
        TUnitCase{"string new", "proc p = ( str s = new(10)  s = new(5) )", 0, 0, 0},
        TUnitCase{"new as initial value", "class C = public int x\nproc p = ( C o = new  o = new )",
                  0, 0, 0},
        TUnitCase{"new without type in ret",
                  "class C = public int x\nproc p ret C = ret new", 54, 2, 20},
        TUnitCase{"new as argument", "proc f(int a) = null\nproc p = f(new)", 54, 2, 12},
        TUnitCase{"new statement", "proc p = new", 54, 1, 10},
        TUnitCase{"new as loop start", "proc p = ( int i  for i = new to 10 null )", 54, 1, 27},
        TUnitCase{"constructor choice", "class C = ( public create(int a) = null )\n"
                                        "proc p = ( C o = new(1)  C q = new )",
                  0, 0, 0},
        TUnitCase{"no constructor with two ints",
                  "class C = ( public create(int a) = null )\nproc p = ( C o = new(1, 2) )", 60, 2,
                  21},
        TUnitCase{"any arguments without methods",
                  "class C = public int x\nproc p = ( C o = new(1, 2) )", 0, 0, 0},
        TUnitCase{"float from int", "proc p = ( float f = 1  int i = 'a'  f = i )", 0, 0, 0},
        TUnitCase{"int from float", "proc p = ( float f  int i = f )", 42, 1, 29},
        TUnitCase{"constant folding", "const K = 6 * 7\nproc p ret int = ret K / (K - 42)", 68, 2,
                  24},
        TUnitCase{"members and inheritance",
                  "class A = ( public int x  protect int shared  public create = x = 0 )\n"
                  "class B super A = public proc n ret int = ret x + shared\n"
                  "proc p ret int = ( B b = new  ret b.n + b.x )",
                  0, 0, 0},
        TUnitCase{"ancestor's private member", ClassAB, 67, 10, 33},
        TUnitCase{"protected member from outside",
                  "class A = ( protect int y )\nproc p = ( A a = new  a.y = 1 )", 32, 2, 25},
        TUnitCase{"overloads", "proc f(int a) ret int = ret 1\nproc f(float a) ret int = ret 2\n"
                               "proc p = ( float x = 1  f(1)  f(x) )",
                  0, 0, 0},
        TUnitCase{"no widening in overloads",
                  "proc f(float a) = null\nproc p = f('c')", 44, 2, 10}));

// Nesting of 10000 parentheses must compile and 100000 must end in a diagnostic instead of a stack
// overflow. The exact limit between the two is not fixed by this test.
TEST(UnitsDeep, NestingInsideABody) {
  std::string ok = "proc p ret int = ret " + std::string(10000, '(') + "1" +
                   std::string(10000, ')');
  TChildResult result = CompileUnit(ok);
  EXPECT_EQ(result.Output, "");
  EXPECT_EQ(result.Status, 0);
  std::string deep = "proc p ret int = ret " + std::string(100000, '(') + "1" +
                     std::string(100000, ')');
  result = CompileUnit(deep);
  // Only the end of the line is sought, so the test does not depend on the column at which the
  // limit is reached.
  EXPECT_NE(result.Output.find("): Fatal: nesting too deep\r\n"), std::string::npos);
  // The first line end must also be the last two characters of the output, which proves that
  // exactly one line was printed.
  EXPECT_EQ(result.Output.find("\r\n"), result.Output.size() - 2);
  EXPECT_EQ(result.Status, 256 - 71);
}

// The listing's full text is not compared, only its start, one later heading and its end. This
// leaves the tables between them free to change.
TEST(UnitsListing, TablesBeforeTheError) {
  TChildResult result = CompileUnit("proc p ret int = ret 1 / 0", true);
  const std::string header = "// Constants ==========================\r\n";
  ASSERT_EQ(result.Output.compare(0, header.size(), header), 0) << result.Output;
  // The leading "\r\n" requires the heading to start on a new line.
  EXPECT_NE(result.Output.find("\r\n// Current code fragment ==============\r\n"),
            std::string::npos);
  std::string last = Diagnostic(1, 24, 68);
  // This has to hold before the subtraction below: the sizes are unsigned, so a shorter output
  // would wrap to a huge position and substr would throw.
  ASSERT_GE(result.Output.size(), last.size());
  // The diagnostic must be the very last text, after the whole listing. Column 24 is the "/" of "1
  // / 0".
  EXPECT_EQ(result.Output.substr(result.Output.size() - last.size()), last);
  EXPECT_EQ(result.Status, 256 - 68);
}

}  // namespace
