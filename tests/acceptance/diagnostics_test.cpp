// Whole units through the v02c executable with -q -y -x: a correct unit prints nothing and
// exits 0, every erroneous unit prints exactly one diagnostic line and exits with 256 minus
// its message number; -d prints the unit's listing, before the error line when there is
// one; deep nesting is either compiled or refused with one "nesting too deep" line.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/acceptance/sandbox.h"

namespace acceptance {
namespace {

// Writes the source as prog.v02 into the caller's sandbox and appends that name after the
// switches, so the diagnostics tested below start with "prog.v02". The switches are taken by value
// because the name is pushed onto them. A second call on the same box replaces the source, and the
// box outlives the run so that the caller can look for output files afterwards.
TRun Check(TSandbox& box, const std::string& source, std::vector<std::string> switches = {"-q", "-y", "-x"}) {
  box.Write("prog.v02", source);
  switches.push_back("prog.v02");
  return box.Run(switches);
}

TEST(CorrectUnit, PrintsNothingAndExitsZero) {
  const char* sources[] = {
      "const a = 1\n",
      "const a = 1 b = a * 2 + 1\nproc Twice(int n) ret int = ret n * 2\n",
      "class TBox = (\n  int W\n  public (\n    create(int w) = W = w\n    proc Area ret int = ret W * W\n  )\n)\n"
      "proc Use ret int = (\n  TBox b = new(3)\n  int r = b.Area\n  del b\n  ret r\n)\n",
      "proc Loop(int n) ret int = (\n  int s = 0\n  int i\n  for i = 1 to n s += i\n"
      "  while s > 100 s -= 100\n  ret s\n)\n",
  };
  for (const char* source : sources) {
    // A new sandbox for each source, so that one unit's output files are not there when the next
    // is translated.
    TSandbox box;
    TRun run = Check(box, source);
    // EXPECT rather than ASSERT: a unit that fails is reported with its source and the loop still
    // goes on to the others.
    EXPECT_EQ(run.ExitCode, 0) << source;
    EXPECT_EQ(run.Output, "") << source;
    EXPECT_EQ(run.ErrorOutput, "") << source;
  }
}

// One row of the table: a source and the parts of the single line it must produce. Lines and
// columns count from 1. For "const a = 1 / 0" the position is (1,13), the column of the division
// sign; for "const a = $" it is (1,12), one past the last of its 11 characters.
struct TErrorCase {
  const char* Source;
  // "(line,column)" of the diagnostic.
  const char* Position;
  // Not part of the printed text: it is checked only through the exit code. Message 9, for
  // example, means that the run exits with 256 - 9 = 247.
  int Message;
  const char* Text;
};

// Each source holds one error; the position is where its Part places it (the token, the
// node, the definition, or the end of the text).
const TErrorCase ErrorCases[] = {
    {"{", "(1,1)", 9, "unknown character"},
    {"const a = 1\n/* abc", "(2,7)", 5, "comment not closed"},
    {"const s = \"abc", "(1,15)", 6, "string not closed"},
    {"const a = $", "(1,12)", 7, "hexadecimal number expected"},
    {"const c = 'ab'", "(1,15)", 8, "character constant too long"},
    {"", "(1,1)", 29, "declaration expected"},
    {"import", "(1,7)", 12, "identifier expected"},
    {"const a = 1\nimport b", "(2,1)", 11, "end of file expected"},
    {"const a = 1 x", "(1,14)", 13, "\"=\" expected"},
    {"const a = 1 / 0", "(1,13)", 68, "division by zero"},
    {"const a = b", "(1,11)", 32, "unknown identifier"},
    {"class A super B = ( int x )", "(1,15)", 31, "parent class not defined"},
    {"class A = ( int x )\nclass A = ( int y )", "(2,7)", 49, "class already defined"},
    {"proc f = last", "(1,10)", 56, "\"last\" statement outside the loop"},
    {"proc f = next", "(1,10)", 57, "\"next\" statement outside the loop"},
    {"proc f = ( int x = \"s\" )", "(1,20)", 42, "type mismatch"},
    {"proc f = ( 1 = 2 )", "(1,14)", 38, "lvalue required"},
    {"const a = 1\nproc f = ( a = 2 )", "(2,14)", 38, "lvalue required"},
    {"proc f(int a) = null\nproc f(int b) = null", "(2,6)", 48, "argument names don't match"},
    {"proc f(int a) = null\nproc f(int a) = null", "(2,6)", 47, "procedure already defined"},
    {"proc f = ( int i  for i = 1 x 3 null )", "(1,29)", 19, "\"to\" or \"downto\" expected"},
    {"proc f = ( str s  for s = 1 to 3 null )", "(1,23)", 40, "loop control variable must be integer"},
    {"proc f = ( do null x )", "(1,20)", 20, "\"while\" expected"},
    {"proc f = ( int x = new )", "(1,20)", 54, "invalid \"new\" operator"},
    {"proc f = ( this )", "(1,12)", 52, "invalid \"this\" reference"},
    {"proc f = ( int x x = )", "(1,22)", 18, "error in expression"},
    {"const a = )", "(1,11)", 18, "error in expression"},
    {"const", "(1,6)", 12, "identifier expected"},
    {"const a 1", "(1,9)", 13, "\"=\" expected"},
    {"const a = 1 a = 2", "(1,13)", 51, "this identifier is already used"},
    {"proc f = ( int a  int a )", "(1,23)", 51, "this identifier is already used"},
    {"proc f(int a) = ( int a )", "(1,23)", 50, "this identifier is used for argument name"},
    {"proc f = ( int x = 1  x.y = 2 )", "(1,25)", 34, "object type expected"},
    {"proc f = ( int x = int )", "(1,24)", 33, "no argument for typecast"},
    {"proc f = ( int x = int(1, 2) )", "(1,23)", 58, "only one argument is allowed here"},
    {"proc g(int a) = null\nproc f = g(\"s\")", "(2,10)", 44, "no overloaded procedure with such arguments"},
    {"proc f = ( int x = (1 )", "(1,24)", 15, "\")\" expected"},
    {"proc f(int a = null", "(1,20)", 15, "\")\" expected"},
    {"proc f = ( int x[3]  x[1 = 2 )", "(1,30)", 23, "\"]\" expected"},
    {"proc f = ( int x[3 )", "(1,20)", 23, "\"]\" expected"},
    {"proc f = ( int x = if 1 2 )", "(1,27)", 24, "\"else\" expected"},
    {"class A = ( int x  public proc g = ( A a  a. = 1 ) )", "(1,46)", 25, "class member reference expected"},
    {"proc f = super", "(1,10)", 53, "invalid \"superceded\" reference"},
    {"class A = ( public proc g = super )", "(1,29)", 53, "invalid \"superceded\" reference"},
    {"class A = ( public proc g = null )\nclass B super A = ( public proc h = super )", "(2,37)", 59,
     "superceded method not found"},
    {"proc f = ( case 1 x )", "(1,19)", 14, "\"(\" expected"},
    {"proc f = ( for 1 )", "(1,16)", 12, "identifier expected"},
    {"proc f = asm", "(1,13)", 28, "error in assembly code"},
    {"class A = ( Q q )", "(1,13)", 22, "class member declaration expected"},
    {"proc f extern 5", "(1,15)", 30, "string constant expected"},
    {"proc f =", "(1,9)", 16, "statement expected"},
    {"class A super", "(1,14)", 12, "identifier expected"},
    {"class A = 5", "(1,11)", 21, "class body expected"},
    {"class A = ( int x ", "(1,19)", 15, "\")\" expected"},
    {"class P = ( int p )\nclass A\nclass A super P = ( int y )", "(3,7)", 45,
     "heading does not match previous declaration"},
    {"proc f(int a)\nproc f(int a) ret int = ret 1", "(2,6)", 45, "heading does not match previous declaration"},
    {"class A = ( public proc g virtual = null )\nclass B super A = ( public proc g ret int virtual = ret 1 )",
     "(2,33)", 45, "heading does not match previous declaration"},
    {"class A = ( public proc g virtual = null )\nclass B super A = ( public proc g virtual stdcall = null )",
     "(2,33)", 46, "virtual method heading don't match superceded declaration"},
    {"class A = ( int x  public create(int a) = null )\nproc f = ( A a = new(\"s\") )", "(2,21)", 60,
     "no constructor with such arguments"},
    {"proc f = ( str s = \"a\" - \"b\" )", "(1,24)", 41, "operator not applicable to this operand type"},
    {"proc f = ( int x  x[1] = 2 )", "(1,19)", 35, "array type expected"},
    {"proc f = ( int a[2] = 5 )", "(1,23)", 42, "type mismatch"},
    {"class A = ( private int x )\nclass B super A = ( public proc g = x = 1 )", "(2,37)", 67,
     "this class member is private"},
};

// Empty fixture that only ties the parameter type to the suite. Each row of the table runs as a
// test of its own, so one wrong diagnostic does not hide the results of the other rows.
class ErroneousUnit : public testing::TestWithParam<TErrorCase> {};

TEST_P(ErroneousUnit, PrintsOneDiagnosticLineAndExitsWithItsNumber) {
  const TErrorCase& c = GetParam();
  TSandbox box;
  TRun run = Check(box, c.Source);
  // Comparing the whole output, not searching in it, is what proves that there is exactly one
  // line: a second diagnostic or a stray progress line would break the equality. The first row
  // expects "prog.v02(1,1): Fatal: unknown character" and CR LF.
  EXPECT_EQ(run.Output, std::string("prog.v02") + c.Position + ": Fatal: " + c.Text + "\r\n");
  EXPECT_EQ(run.ExitCode, FatalExit(c.Message));
  EXPECT_EQ(run.ErrorOutput, "");
  // An error of the code generator comes after the unit file is written: that file is
  // left out too, so a failed run leaves no output.
  EXPECT_FALSE(box.Exists("prog.asm"));
  EXPECT_FALSE(box.Exists("prog.vsm"));
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// TErrorCase. Without it a failing row would be shown as the raw bytes of the struct, which are
// mostly pointers, instead of its source.
void PrintTo(const TErrorCase& c, std::ostream* os) { *os << '"' << c.Source << '"'; }

// The generated test names end in the index of the row, counted from 0. A row inserted in the
// middle of the table therefore shifts the names of the rows after it, which matters to test
// filters that use such a name.
INSTANTIATE_TEST_SUITE_P(Table, ErroneousUnit, testing::ValuesIn(ErrorCases));

// The constants header opens the listing, so it has no line break in front and can be compared at
// offset 0. The other two begin with CR LF, which makes the empty line before their section part
// of what is searched for.
const std::string ConstantsHeader = "// Constants ==========================\r\n";
const std::string ProceduresHeader = "\r\n// Procedures =========================\r\n";
const std::string ClassesHeader = "\r\n// Classes ============================\r\n";

TEST(Listing, PrintsTheUnitsTablesUnderD) {
  TSandbox box;
  // -q stays on: the listing must appear even in a quiet run. The unit has one declaration of each
  // kind, so each of the three sections has an entry to find.
  TRun run = Check(box, "const a = 1\nproc f = null\nclass C = ( int x )\n", {"-q", "-y", "-x", "-d"});
  EXPECT_EQ(run.ExitCode, 0);
  // Stops the test on a mismatch, which also guarantees that the output is long enough for the
  // substr of its last two characters further down.
  ASSERT_EQ(run.Output.compare(0, ConstantsHeader.size(), ConstantsHeader), 0) << run.Output;
  std::size_t procedures = run.Output.find(ProceduresHeader);
  std::size_t classes = run.Output.find(ClassesHeader);
  ASSERT_NE(procedures, std::string::npos);
  ASSERT_NE(classes, std::string::npos);
  EXPECT_LT(procedures, classes);
  // The searched text ends at the "#", so whatever follows it in the entry is left unchecked here.
  EXPECT_NE(run.Output.find("Constant = \"Identifier 'a', #"), std::string::npos);
  EXPECT_NE(run.Output.find("Procedure = \"Identifier 'f', #"), std::string::npos);
  EXPECT_NE(run.Output.find("Class = \"Identifier 'C', #"), std::string::npos);
  EXPECT_EQ(run.Output.find("Current code fragment"), std::string::npos);
  EXPECT_EQ(run.Output.substr(run.Output.size() - 2), "\r\n");
  // Every line the listing composes ends in CR LF: no bare line feed anywhere.
  for (std::size_t at = run.Output.find('\n'); at != std::string::npos; at = run.Output.find('\n', at + 1)) {
    // Must come before the next check: with a line feed at byte 0, at - 1 would wrap around to a
    // huge index.
    ASSERT_GT(at, 0u);
    ASSERT_EQ(run.Output[at - 1], '\r') << "bare line feed at byte " << at;
  }
  // Without -d nothing of it is printed.
  EXPECT_EQ(Check(box, "const a = 1\n").Output, "");
}

TEST(Listing, ComesBeforeTheErrorLine) {
  struct TCase {
    const char* Source;
    const char* Line;
  };
  // One error lies in a constant declaration and the other inside a procedure body. Both must
  // still give a listing that reaches the procedures header, followed by the error line.
  const TCase cases[] = {
      {"const a = 1\nconst b = c\n", "prog.v02(2,11): Fatal: unknown identifier\r\n"},
      {"proc f = ( g )\n", "prog.v02(1,12): Fatal: unknown identifier\r\n"},
  };
  for (const TCase& c : cases) {
    TSandbox box;
    TRun run = Check(box, c.Source, {"-q", "-y", "-x", "-d"});
    EXPECT_EQ(run.ExitCode, FatalExit(32));
    std::string line = c.Line;
    // Strictly greater, since an equal size would mean that the error line came without a listing.
    // It also keeps the unsigned subtractions below from wrapping around.
    ASSERT_GT(run.Output.size(), line.size());
    EXPECT_EQ(run.Output.compare(0, ConstantsHeader.size(), ConstantsHeader), 0) << run.Output;
    EXPECT_EQ(run.Output.substr(run.Output.size() - line.size()), line);
    // The first "Fatal" in the output must be the one in the last line, so no other error line can
    // stand before it. In "prog.v02(2,11): Fatal: ..." the word is at offset 16, so the expected
    // place is the start of the last line plus 16.
    EXPECT_EQ(run.Output.find("Fatal"), run.Output.size() - line.size() + line.find("Fatal"));
    EXPECT_NE(run.Output.find(ProceduresHeader), std::string::npos);
  }
}

// A construct that can be nested to a chosen depth. Make is a plain function pointer, so the
// lambdas in the table must not capture anything.
struct TNesting {
  const char* Name;
  std::string (*Make)(int depth);
  // The first characters of the tokens of the construct that nest: the diagnostic must
  // point at one of them.
  const char* Openings;
};

const TNesting NestingCases[] = {
    {"parentheses", [](int n) { return "const a = " + std::string(n, '(') + "1" + std::string(n, ')') + "\n"; }, "("},
    {"blocks",
     [](int n) {
       std::string s = "proc f = ";
       for (int i = 0; i < n; ++i) s += "( ";
       s += "null";
       for (int i = 0; i < n; ++i) s += " )";
       return s + "\n";
     },
     "("},
    {"if statements",
     [](int n) {
       std::string s = "proc f = ( int x = 1 ";
       for (int i = 0; i < n; ++i) s += "if x ";
       return s + "null )\n";
     },
     "i"},
    {"if expressions",
     [](int n) {
       std::string s = "proc f = ( int x = ";
       for (int i = 0; i < n; ++i) s += "if 1 ";
       s += "2";
       // An if expression needs its else, so there are as many as there are ifs: depth 2 gives "if
       // 1 if 1 2 else 3 else 3". The diagnostic may point at an "if" or at the condition 1 after
       // it, hence the two opening characters.
       for (int i = 0; i < n; ++i) s += " else 3";
       return s + " )\n";
     },
     "i1"},
    {"while loops",
     [](int n) {
       std::string s = "proc f = ( int x = 1 ";
       for (int i = 0; i < n; ++i) s += "while x ";
       return s + "null )\n";
     },
     "w"},
};

// The lower bound of the supported depth: 10000 levels must compile silently. The next test relies
// on it when it expects the refusal beyond column 10000.
TEST(Nesting, TenThousandLevelsCompile) {
  for (const TNesting& c : NestingCases) {
    TSandbox box;
    TRun run = Check(box, c.Make(10000));
    EXPECT_EQ(run.ExitCode, 0) << c.Name;
    EXPECT_EQ(run.Output, "") << c.Name;
  }
}

// The column of a one-line diagnostic "prog.v02(1,C): Fatal: nesting too deep".
int ColumnOf(const std::string& line) {
  const std::string prefix = "prog.v02(1,";
  const std::string suffix = "): Fatal: nesting too deep\r\n";
  if (line.compare(0, prefix.size(), prefix) != 0) return -1;
  // Keeps the prefix and the suffix from overlapping and the length computed for digits from
  // wrapping around. A line with nothing between the two passes here and is rejected as empty
  // digits.
  if (line.size() < prefix.size() + suffix.size()) return -1;
  if (line.compare(line.size() - suffix.size(), suffix.size(), suffix) != 0) return -1;
  std::string digits = line.substr(prefix.size(), line.size() - prefix.size() - suffix.size());
  // std::stoi throws on text without a number and accepts leading blanks and a sign, so only plain
  // digits are let through. "prog.v02(1,20011): Fatal: nesting too deep" gives 20011.
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos) return -1;
  return std::stoi(digits);
}

TEST(Nesting, HundredThousandLevelsGiveOneNestingTooDeepLine) {
  for (const TNesting& c : NestingCases) {
    TSandbox box;
    std::string source = c.Make(100000);
    TRun run = Check(box, source);
    EXPECT_EQ(run.ExitCode, FatalExit(71)) << c.Name;
    int column = ColumnOf(run.Output);
    // Each level takes at least one character and 10000 levels are known to compile, so a refusal
    // must lie further right. The -1 that ColumnOf returns for other output fails here too, before
    // column is used as an index.
    ASSERT_GT(column, 10000) << c.Name << ": " << run.Output.substr(0, 200);
    ASSERT_LE(column, static_cast<int>(source.size()));
    // Columns count from 1 and string indexes from 0. In the parentheses case the first "(" is at
    // column 11, which is source[10].
    EXPECT_NE(std::string(c.Openings).find(source[static_cast<std::size_t>(column - 1)]), std::string::npos)
        << c.Name << " at column " << column;
    EXPECT_FALSE(box.Exists("prog.vsm"));
  }
}

}  // namespace
}  // namespace acceptance
