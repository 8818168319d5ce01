// The unit's top level: the generated startup procedure Main (and when none is made), the
// end-of-file and declaration checks, the import list's syntax, the "-d" listing, deep
// nesting of statements and a very long statement list.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "tests/common/test_directory.h"
#include "tests/compiler/compiler_support.h"

namespace {

// The default settings yield no startup procedure, as NotWithNoStartupCode checks, so the startup
// cases must clear this flag themselves.
TCompileSettings WithStartup() {
  TCompileSettings settings;
  settings.NoStartupCode = 0;
  return settings;
}

struct TStartupCase {
  const char* Source;
  // The generated procedure as "class: body", or "" when none is generated.
  const char* Generated;
};

class Startup : public testing::TestWithParam<TStartupCase> {};

TEST_P(Startup, Procedure) {
  const TStartupCase& c = GetParam();
  auto compiler = CompileText(c.Source, WithStartup());
  TDefinition* last = compiler->Procedures->Last();
  std::string generated;
  // A Main written in the source may also end the list, so the line number -1 on the body is what
  // tells a generated procedure from it. The tests before that one keep a list with nothing after
  // its first entry, or a last entry without a body, from being dereferenced wrongly.
  if (last != compiler->Procedures && last->Line != 0 && last->Code && last->Code->Line == -1) {
    generated = NameOf(last) + " " + TTokenStream::EntryText(last->Subdef2->TypeName).data() +
                ": " + Dump(last->Code);
  }
  EXPECT_EQ(generated, c.Generated) << c.Source;
}

// Three chained statements: create the object, call its method, delete it. The local variable is
// itself named Main, so .(Main - Main) is the variable followed by the method.
constexpr const char* MainOfA = "Main A: #=(=(Main - new) - #=(.(Main - Main) - #del(Main - -)))";

// A public Main with arguments is passed over in favour of a later one without, and the first
// class that qualifies wins over later ones. A free procedure Main without arguments suppresses
// the generated one, while a free Main ( int x ) does not.
INSTANTIATE_TEST_SUITE_P(
    Units, Startup,
    testing::Values(
        TStartupCase{"class A = public proc Main = null", MainOfA},
        TStartupCase{"class A = ( public proc Main ( int x )  public proc Main = null )", MainOfA},
        TStartupCase{"class A = proc Main = null", ""},
        // A private Main ends the search in its class, even before a public one.
        TStartupCase{"class A = ( proc Main  public proc Main ( int x ) )", ""},
        TStartupCase{"class A = public proc Main ( int x ) = null", ""},
        TStartupCase{"class A = public proc Main = null  proc Main = null", ""},
        TStartupCase{"proc Main ( int x )  class A = public proc Main = null", MainOfA},
        TStartupCase{"class A = public proc Main = null  class B = public proc Main = null",
                     MainOfA},
        TStartupCase{"class B = int x  class A = public proc Main = null", MainOfA},
        // An inherited Main names the class that declares it.
        TStartupCase{"class P = int y  class A super P = public proc Main = null"
                     "  class B super A = int z",
                     MainOfA}));

TEST(Startup, Details) {
  auto compiler = CompileText(
      "class A = ( public create = null  public destroy = null  public proc Main = null )",
      WithStartup());
  TDefinition* a = Named(compiler->Classes, "A");
  TDefinition* method = Named(a->Subdef2, "Main");
  TDefinition* main = compiler->Procedures->Last();
  ASSERT_EQ(NameOf(main), "Main");
  EXPECT_EQ(main->Category, ctProcedure);
  EXPECT_EQ(main->Scope, 2);
  EXPECT_EQ(main->Flags, ccCdecl);
  // The procedure itself carries the source position of the method it calls, although the nodes of
  // its body carry line -1.
  EXPECT_EQ(main->Line, method->Line);
  EXPECT_EQ(main->Position, method->Position);
  TDefinition* variable = main->Subdef2;
  EXPECT_EQ(variable->Next, nullptr);
  EXPECT_EQ(variable->Category, ctVariable);
  EXPECT_EQ(variable->Type, tyObject);
  const TSyntaxTree* create = main->Code->Left;
  EXPECT_EQ(create->Left->Definition, variable);
  EXPECT_EQ(create->Left->SymType, stLocal);
  // The class declares create and destroy so that the bare new and the del have definitions to
  // resolve to; the cases above declare neither.
  EXPECT_EQ(create->Right->Definition, Named(a->Subdef2, "create"));
  const TSyntaxTree* call = main->Code->Right->Left;
  EXPECT_EQ(call->Right->Definition, method);
  EXPECT_EQ(call->Right->SymType, stMethod);
  const TSyntaxTree* release = main->Code->Right->Right;
  EXPECT_EQ(release->Definition, Named(a->Subdef2, "destroy"));
  EXPECT_EQ(release->Line, -1);
}

TEST(Startup, NotWithNoStartupCode) {
  auto compiler = CompileText("class A = public proc Main = null");
  EXPECT_EQ(NamesOf(compiler->Procedures), "");
}

struct TFailCase {
  const char* Source;
  const char* Line;
  int Message;
};

class UnitErrors : public testing::TestWithParam<TFailCase> {};

// A fatal error ends the compiling process, so each case runs in a child. The whole output is
// compared, which also proves that nothing else is printed.
TEST_P(UnitErrors, Diagnostic) {
  const TFailCase& c = GetParam();
  TChildRun run = RunCompile(c.Source);
  EXPECT_EQ(run.Output, std::string("unit.v02") + c.Line + "\r\n") << c.Source;
  EXPECT_EQ(run.ExitStatus, FatalStatus(c.Message)) << c.Source;
}

// Errors at the end of the text point just past it: "import" has six characters and is reported at
// column 7. An import after a declaration is refused where the word starts, column 9 in "proc f
// import x".
INSTANTIATE_TEST_SUITE_P(
    Diagnostics, UnitErrors,
    testing::Values(TFailCase{"", "(1,1): Fatal: declaration expected", 29},
                    TFailCase{"  \r\n ", "(2,2): Fatal: declaration expected", 29},
                    TFailCase{"x", "(1,1): Fatal: declaration expected", 29},
                    TFailCase{"import", "(1,7): Fatal: identifier expected", 12},
                    TFailCase{"proc f  import x", "(1,9): Fatal: end of file expected", 11},
                    TFailCase{"proc f )", "(1,8): Fatal: end of file expected", 11}));

// The compiler is built by hand to give it a path in a directory that does not exist. The message
// has no line and column, and NoSystemUnit keeps the system unit from being the cause of the
// failure.
TEST(UnitErrors, MissingSource) {
  TChildRun run = RunInChild([] {
    TString name("no-such-dir/missing.v02");
    TCompiler compiler(&name);
    compiler.NoSystemUnit = 1;
    compiler.Compile();
  });
  EXPECT_EQ(run.Output, "no-such-dir/missing.v02: Fatal: file not found\r\n");
  EXPECT_EQ(run.ExitStatus, FatalStatus(3));
}

TEST(UnitErrors, MissingSystemUnit) {
  TCompileSettings settings;
  settings.NoSystemUnit = 0;
  TChildRun run = RunCompile("proc f", settings);
  // No import in the source names the system unit, so the failure is reported at the start of the
  // text.
  EXPECT_EQ(run.Output, "unit.v02(1,1): Fatal: can't open compiled unit\r\n");
  EXPECT_EQ(run.ExitStatus, FatalStatus(62));
}

TEST(Listing, PrintedAfterCompile) {
  TCompileSettings settings;
  settings.DisplayTables = 1;
  TChildRun run = RunCompile("const k = 1  proc f", settings);
  EXPECT_EQ(run.ExitStatus, 0);
  // rfind with position 0 can match just at the start, so this asserts that the listing opens the
  // output.
  EXPECT_EQ(run.Output.rfind("// Constants ==========================\r\n", 0), 0u) << run.Output;
  EXPECT_NE(run.Output.find("\r\n// Procedures =========================\r\n"), std::string::npos);
  EXPECT_NE(run.Output.find("Procedure = \"Identifier 'f', #"), std::string::npos);
  EXPECT_NE(run.Output.find("Constant = \"Identifier 'k', #"), std::string::npos);
}

TEST(Listing, PrintedBeforeAnError) {
  TCompileSettings settings;
  settings.DisplayTables = 1;
  // The stray ")" at column 16 stops the compile, yet the tables are still listed, and the
  // diagnostic must come after them as the last line.
  TChildRun run = RunCompile("proc f  proc f )", settings);
  EXPECT_EQ(run.ExitStatus, FatalStatus(11));
  EXPECT_EQ(run.Output.rfind("// Constants", 0), 0u);
  const std::string last = "unit.v02(1,16): Fatal: end of file expected\r\n";
  ASSERT_GE(run.Output.size(), last.size());
  EXPECT_EQ(run.Output.substr(run.Output.size() - last.size()), last);
}

// Nested statements of one kind, `depth` deep, around a null statement.
std::string Nested(const std::string& open, const std::string& close, int depth) {
  std::string text = "proc g ( int a ) = ";
  // The spare 8 characters cover "null", so the text is built without reallocation even at 100000
  // levels.
  text.reserve(text.size() + (open.size() + close.size()) * depth + 8);
  for (int i = 0; i < depth; ++i) text += open;
  text += "null";
  for (int i = 0; i < depth; ++i) text += close;
  return text;
}

// Depth of the deepest node, counted without recursion.
int MaxDepth(const TSyntaxTree* root) {
  int deepest = 0;
  // The root counts as level 1 and an empty tree gives 0. Right links count as levels too, so a
  // chain of three statements is at least 3 deep.
  std::vector<std::pair<const TSyntaxTree*, int>> pending{{root, 1}};
  while (!pending.empty()) {
    auto [node, depth] = pending.back();
    pending.pop_back();
    if (node == nullptr) continue;
    deepest = std::max(deepest, depth);
    pending.emplace_back(node->Left, depth + 1);
    pending.emplace_back(node->Middle, depth + 1);
    pending.emplace_back(node->Right, depth + 1);
  }
  return deepest;
}

struct TNestingCase {
  const char* Open;
  const char* Close;
};

class DeepNesting : public testing::TestWithParam<TNestingCase> {};

TEST_P(DeepNesting, TenThousandLevelsCompile) {
  const TNestingCase& c = GetParam();
  auto compiler = CompileText(Nested(c.Open, c.Close, 10000));
  TDefinition* g = Named(compiler->Procedures, "g");
  ASSERT_NE(g, nullptr);
  ASSERT_NE(g->Code, nullptr);
  // Blocks leave no node of their own; the other forms nest one node or more per level.
  int depth = MaxDepth(g->Code);
  // For blocks MaxDepth would give 1, since 10000 pairs of parentheses around null leave just
  // "#null". The dump is compared instead and turned into a passing or failing depth.
  if (std::string(c.Open) == "( ") depth = Dump(g->Code) == "#null" ? 10000 : 0;
  EXPECT_GE(depth, 10000);
  // The counter must be back at zero, so every level entered during the compile has also been
  // left.
  EXPECT_EQ(compiler->NestingDepth, 0);
}

// Both outcomes are accepted: a complete compile without output, or the nesting diagnostic. The
// child process turns a stack overflow into a failed status check instead of ending the test run.
TEST_P(DeepNesting, HundredThousandLevelsEndCleanly) {
  const TNestingCase& c = GetParam();
  TChildRun run = RunCompile(Nested(c.Open, c.Close, 100000));
  if (run.ExitStatus == 0) {
    EXPECT_EQ(run.Output, "");
    return;
  }
  EXPECT_EQ(run.ExitStatus, FatalStatus(msgNestingTooDeep));
  EXPECT_EQ(run.Output.find("unit.v02(1,"), 0u) << run.Output.substr(0, 200);
  const std::string tail = "): Fatal: nesting too deep\r\n";
  ASSERT_GT(run.Output.size(), tail.size());
  EXPECT_EQ(run.Output.substr(run.Output.size() - tail.size()), tail);
  // The first line feed is also the last character, so the output is exactly one line. Its column
  // is left open because it depends on the form being nested.
  EXPECT_EQ(run.Output.find('\n'), run.Output.size() - 1);
}

// Each Open must stop where a statement is expected, so that it can be repeated or followed by
// null; Close supplies what the form needs after its statement.
INSTANTIATE_TEST_SUITE_P(Statements, DeepNesting,
                         testing::Values(TNestingCase{"( ", " )"}, TNestingCase{"if a ", ""},
                                         TNestingCase{"if a null else ", ""},
                                         TNestingCase{"while a ", ""},
                                         TNestingCase{"for a = 1 to 2 ", ""},
                                         TNestingCase{"for ( a = 1 a < 2 a++ ) ", ""},
                                         TNestingCase{"do ", " while a"},
                                         TNestingCase{"case a ( 1 ", " )"}));

TEST(LongLists, MillionStatements) {
  std::string text = "proc g ( int a ) = (";
  constexpr int count = 1000000;
  text.reserve(text.size() + 8 * count);
  for (int i = 0; i < count; ++i) text += " a = 1\n";
  text += " )";
  auto compiler = CompileText(text);
  TDefinition* g = Named(compiler->Procedures, "g");
  int statements = 0;
  // Statements are linked through Right, so the walk is a plain loop and needs no stack for a
  // million entries.
  for (const TSyntaxTree* s = g->Code; s; s = s->Right) ++statements;
  EXPECT_EQ(statements, count);
  // Each statement ends its line, and the closing parenthesis stands on one more.
  EXPECT_EQ(compiler->LineCount, count + 1);
}

TEST(LongLists, ManyLocalDeclarations) {
  std::string text = "proc g = (";
  constexpr int count = 100000;
  for (int i = 0; i < count; ++i) text += " int v" + std::to_string(i) + " = " + std::to_string(i);
  // The undeclared i is looked up among 100000 locals, not found, and declared as an int at the
  // end of the list, hence count + 1.
  text += " for i = 1 to 2 null )";
  auto compiler = CompileText(text);
  TDefinition* g = Named(compiler->Procedures, "g");
  int locals = 0;
  for (const TDefinition* d = g->Subdef2; d; d = d->Next) ++locals;
  EXPECT_EQ(locals, count + 1);
  EXPECT_EQ(NameOf(g->Subdef2->Last()), "i");
}

}  // namespace

namespace {

TEST(Imports, ListedUnitsAreImportedBeforeTheDeclarations) {
  // This compile must come first: it leaves the compiled unit lib that the next one imports. The
  // returned compiler is not needed.
  CompileText(
      "const limit = 7  proc twice ( int a ) ret int = ret a * 2  class Base = public int b", {},
      "lib.v02");
  auto compiler =
      CompileText("import lib  class D super Base = public proc m ret int = ret twice(limit) + b");
  EXPECT_EQ(NamesOf(compiler->Constants), "limit");
  EXPECT_EQ(NamesOf(compiler->Procedures), "twice");
  EXPECT_EQ(NamesOf(compiler->Classes), "Base D");
  TDefinition* m = Named(Named(compiler->Classes, "D")->Subdef2, "m");
  // The imported constant is replaced by its value 7, and the inherited field b becomes a
  // selection on this. The extra opening parenthesis is the symbol of the call node.
  EXPECT_EQ(Dump(m->Code), "#ret(+(((twice - 7) - .(this - b)) - -)");
}

TEST(Imports, UnknownUnitIsReportedAtItsName) {
  TChildRun run = RunCompile("import nothere");
  EXPECT_EQ(run.Output, "unit.v02(1,8): Fatal: can't open compiled unit\r\n");
  EXPECT_EQ(run.ExitStatus, FatalStatus(62));
}

}  // namespace

namespace {

// The broken system unit gets a directory of its own, apart from the files of the other tests. A
// file that exists but cannot be read gives message 65, where a missing one gives 62.
TEST(Imports, UnreadableSystemUnit) {
  std::string directory = TestDirectory() + "bad_system/";
  mkdir(directory.c_str(), 0755);
  WriteSource("bad_system/system.vsm", "not a unit file");
  WriteSource("bad_system/unit.v02", "proc f");
  TChildRun run = RunInChild([&] {
    // The directory is changed in the child, so the test process keeps its own. Status 100 marks a
    // failed change of directory rather than a compiler result.
    if (chdir(directory.c_str()) != 0) _exit(100);
    TString name("unit.v02");
    TCompiler compiler(&name);
    compiler.IntermediatePath->Assign(directory.c_str());
    compiler.Compile();
  });
  EXPECT_EQ(run.Output, "unit.v02(1,1): Fatal: can't import System unit\r\n");
  EXPECT_EQ(run.ExitStatus, FatalStatus(65));
}

// A listed unit with bad contents is reported at its name with message 63, unlike the system unit,
// which has a message of its own.
TEST(Imports, UnreadableListedUnit) {
  WriteSource("broken.vsm", "not a unit file");
  TChildRun run = RunCompile("import broken proc f");
  EXPECT_EQ(run.Output, "unit.v02(1,8): Fatal: wrong compiled unit format\r\n");
  EXPECT_EQ(run.ExitStatus, FatalStatus(63));
}

}  // namespace
