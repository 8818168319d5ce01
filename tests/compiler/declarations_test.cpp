// Declarations: constants, variables and argument lists, procedure headings with their
// modifiers, Result, the registration of a procedure among its overloads and earlier
// headings, and the messages of heading merges.
#include <gtest/gtest.h>

#include "tests/compiler/compiler_support.h"

namespace {

// Procedures holds the expected spelling of the unit's whole procedure list, so an extra or
// missing definition fails the case as much as a wrong one.
struct THeadingCase {
  const char* Source;
  const char* Procedures;
};

class Headings : public testing::TestWithParam<THeadingCase> {};

// Every procedure of the unit, in list order, as DescribeProcedure spells it, joined by
// " | ".
TEST_P(Headings, ProcedureList) {
  const THeadingCase& c = GetParam();
  auto compiler = CompileText(c.Source);
  std::string text;
  // The walk starts after the list head, which is no procedure.
  for (const TDefinition* p = compiler->Procedures->Next; p; p = p->Next) {
    if (!text.empty()) text += " | ";
    text += DescribeProcedure(p);
  }
  EXPECT_EQ(text, c.Procedures) << c.Source;
}

// The cases fix how modifiers combine. Without a convention the flags are 3; of several
// conventions the last one counts, so "pascal register" gives 0 and "register cdecl" gives 3. The
// last ret counts too. The order of virtual and stdcall makes no difference, as both give 66. An
// array size such as c[5] leaves just "[]" in the type, and an initial value is not shown.
INSTANTIATE_TEST_SUITE_P(
    Declarations, Headings,
    testing::Values(
        THeadingCase{"proc f", "f() flags=3 type=- scope=0"},
        THeadingCase{"proc f ( int a, b  str s ) stdcall ret int = ret a",
                     "f(int a, int b, str s) flags=2 type=int scope=0 locals=[Result] body"},
        THeadingCase{"proc f ()", "f() flags=3 type=- scope=0"},
        THeadingCase{"proc f virtual stdcall", "f() flags=66 type=- scope=0"},
        THeadingCase{"proc f stdcall virtual", "f() flags=66 type=- scope=0"},
        THeadingCase{"proc f pascal register", "f() flags=0 type=- scope=0"},
        THeadingCase{"proc f register cdecl ret char ret str",
                     "f() flags=3 type=str scope=0 locals=[Result]"},
        THeadingCase{"proc f extern \"puts\" pascal", "f() flags=17 type=- scope=0 extern=puts"},
        THeadingCase{"proc f extern inline", "f() flags=51 type=- scope=0"},
        THeadingCase{"proc f ( int a[], c[5]  char d = 'x' )",
                     "f(int[] a, int[] c, char d) flags=3 type=- scope=0"},
        THeadingCase{"class K proc f ( K k ) ret K",
                     "f(K k) flags=3 type=K scope=2 locals=[Result]"},
        // Overloads by argument types stay apart; a later heading completes its match.
        THeadingCase{"proc f ( int a )  proc f ( str a )  proc f ( str a ) = null",
                     "f(int a) flags=3 type=- scope=0 | f(str a) flags=3 type=- scope=0 body"},
        THeadingCase{"proc f ( int a  int b )  proc g  proc f ( int a, b ) = null",
                     "f(int a, int b) flags=3 type=- scope=0 body | g() flags=3 type=- scope=0"},
        THeadingCase{"proc f ( int a )  proc f",
                     "f(int a) flags=3 type=- scope=0 | f() flags=3 type=- scope=0"},
        // create and destroy outside a class are procedures under the reserved word.
        THeadingCase{
            "create ( int a ) = null  destroy",
            "create(int a) flags=3 type=- scope=0 body | destroy() flags=3 type=- scope=0"}));

TEST(Declarations, MergedHeadingKeepsEarlierDefinition) {
  auto compiler = CompileText("proc f ( int a ) ret int  proc f ( int a ) ret int = ret a");
  TDefinition* f = Named(compiler->Procedures, "f");
  ASSERT_NE(f, nullptr);
  // Asking for the second f, counted from 0, must find nothing: the later heading left no
  // definition of its own in the list.
  EXPECT_EQ(Named(compiler->Procedures, "f", 1), nullptr);
  ASSERT_NE(f->Code, nullptr);
  // The body belongs to the first heading and uses its argument.
  EXPECT_EQ(Dump(f->Code), "#ret(a - -)");
  // Names in the body must be bound to the argument kept in the list. The body follows the second
  // heading in the source, so this would fail if it still pointed at the arguments of that
  // heading.
  EXPECT_EQ(f->Code->Left->Definition, f->Subdef1);
  EXPECT_EQ(NamesOf(f->Subdef2), "Result");
}

TEST(Declarations, Result) {
  auto compiler = CompileText("proc f ret str = Result = \"x\"");
  TDefinition* f = Named(compiler->Procedures, "f");
  // Result is the first local of a procedure with a return type, so the head of Subdef2 is enough
  // here.
  TDefinition* result = f->Subdef2;
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(NameOf(result), "Result");
  EXPECT_EQ(result->Category, ctVariable);
  EXPECT_EQ(result->Scope, 2);
  EXPECT_EQ(result->Type, tyStr);
  // Result has no place of its own in the source and takes the line and position of the procedure.
  EXPECT_EQ(result->Line, f->Line);
  EXPECT_EQ(result->Position, f->Position);
  // The first Left goes from the statement to the assignment, the second to its target. The target
  // must be bound to the same local that was checked above.
  EXPECT_EQ(f->Code->Left->Left->Definition, result);
}

// Nothing but the class between them sets the two procedures apart: a, before it, gets 0 and b,
// after it, gets 2.
TEST(Declarations, ProcedureScopeFollowsVisibility) {
  auto compiler = CompileText("proc a  class K  proc b");
  EXPECT_EQ(Named(compiler->Procedures, "a")->Scope, 0);
  EXPECT_EQ(Named(compiler->Procedures, "b")->Scope, 2);
}

TEST(Declarations, Constants) {
  // One const introduces several constants, and a second const continues the same list. The types
  // are taken from the values, as no type is written.
  auto compiler = CompileText("const a = 1  b = a + 1  s = \"x\"  const c = 'q'");
  EXPECT_EQ(NamesOf(compiler->Constants), "a b s c");
  TDefinition* b = Named(compiler->Constants, "b");
  EXPECT_EQ(b->Category, ctConstant);
  EXPECT_EQ(b->Scope, 2);
  EXPECT_EQ(b->Type, tyInt);
  // The use of a folds with its value.
  EXPECT_EQ(Dump(b->Code), "2");
  EXPECT_EQ(Named(compiler->Constants, "s")->Type, tyStr);
  EXPECT_EQ(Named(compiler->Constants, "c")->Type, tyChar);
}

TEST(Declarations, ArgumentInitialValuesStayInCode) {
  auto compiler = CompileText("proc f ( int a = 3  str s = \"t\" )");
  TDefinition* f = Named(compiler->Procedures, "f");
  // An argument keeps its initial value in Code, the field that holds the body of a procedure and
  // the value of a constant.
  EXPECT_EQ(Dump(f->Subdef1->Code), "3");
  EXPECT_EQ(Dump(f->Subdef1->Next->Code), "\"t\"");
  EXPECT_EQ(f->Subdef1->Scope, 2);
}

TEST(Declarations, ImportedHeadingIsReplacedInPlace) {
  TCompileSettings settings;
  TDefinition* imported = nullptr;
  // The hook runs while CompileText is working, so the pointer is captured by reference and can be
  // read after the compile.
  settings.Before = [&imported](TCompiler& compiler) {
    imported = PlantImported(compiler, compiler.Procedures, ctProcedure, "f", ccCdecl);
    PlantImported(compiler, compiler.Procedures, ctProcedure, "g", ccCdecl);
  };
  // Differing flags (the imported bit) replace the imported heading, whatever the rest.
  auto compiler = CompileText("proc f ret int = ret 1", settings);
  // Planting g after f makes the place visible: a heading that was removed and appended again
  // would give "g f".
  EXPECT_EQ(NamesOf(compiler->Procedures), "f g");
  // The same object must still stand first in the list, so the heading was rewritten inside it and
  // pointers to it remain usable.
  EXPECT_EQ(compiler->Procedures->Next, imported);
  // The planted heading had scope 2, no return type and the imported flag. Scope 0, type int and
  // flags 3 show that these were taken over from the source.
  EXPECT_EQ(DescribeProcedure(imported), "f() flags=3 type=int scope=0 locals=[Result] body");
}

// The class tests define a type of the same name. Both stand in unnamed namespaces, which keeps
// them separate types when the tests are linked into one program.
struct TFailCase {
  const char* Source;
  const char* Line;
  int Message;
};

class DeclarationErrors : public testing::TestWithParam<TFailCase> {};

TEST_P(DeclarationErrors, Diagnostic) {
  const TFailCase& c = GetParam();
  // A child is needed because the diagnostic ends the process that compiles.
  TChildRun run = RunCompile(c.Source);
  EXPECT_EQ(run.Output, std::string("unit.v02") + c.Line + "\r\n") << c.Source;
  EXPECT_EQ(run.ExitStatus, FatalStatus(c.Message)) << c.Source;
}

// A conflict between headings is reported at the name in the later heading: in "proc f  proc f
// stdcall" that is column 14. Argument types decide whether two headings belong together, so "int
// a  int b" and "int x, y" match, and the differing names are then an error of their own, message
// 48. A heading may be completed once; the next body gives message 47.
INSTANTIATE_TEST_SUITE_P(
    Diagnostics, DeclarationErrors,
    testing::Values(
        TFailCase{"const", "(1,6): Fatal: identifier expected", 12},
        TFailCase{"const a 1", "(1,9): Fatal: \"=\" expected", 13},
        TFailCase{"const a =", "(1,10): Fatal: error in expression", 18},
        TFailCase{"const a = 1 a = 2", "(1,13): Fatal: this identifier is already used", 51},
        TFailCase{"const a = 1 const a = 2", "(1,19): Fatal: this identifier is already used", 51},
        TFailCase{"proc", "(1,5): Fatal: identifier expected", 12},
        TFailCase{"proc f ( int a", "(1,15): Fatal: \")\" expected", 15},
        TFailCase{"proc f ( E a )", "(1,10): Fatal: type name expected", 17},
        TFailCase{"proc f ( int a, )", "(1,17): Fatal: identifier expected", 12},
        TFailCase{"proc f ( int )", "(1,14): Fatal: identifier expected", 12},
        TFailCase{"proc f ( int a[ )", "(1,17): Fatal: \"]\" expected", 23},
        TFailCase{"proc f ( int a[] = )", "(1,20): Fatal: \"(\" expected", 14},
        TFailCase{"proc f ( int a = )", "(1,18): Fatal: error in expression", 18},
        TFailCase{"proc f ret", "(1,11): Fatal: type name expected", 17},
        TFailCase{"proc f extern 5", "(1,15): Fatal: string constant expected", 30},
        TFailCase{"proc f =", "(1,9): Fatal: statement expected", 16},
        // The "(" after destroy is not an argument list.
        TFailCase{"destroy ( int x )", "(1,9): Fatal: end of file expected", 11},
        TFailCase{"proc f ret int  proc f ret str",
                  "(1,22): Fatal: heading does not match previous declaration", 45},
        TFailCase{"proc f  proc f stdcall",
                  "(1,14): Fatal: heading does not match previous declaration", 45},
        TFailCase{"class K  class L  proc f ret K  proc f ret L",
                  "(1,38): Fatal: heading does not match previous declaration", 45},
        TFailCase{"proc f ( int a  int b )  proc f ( int x, y )",
                  "(1,31): Fatal: argument names don't match", 48},
        TFailCase{"proc f = null  proc f = null", "(1,21): Fatal: procedure already defined", 47},
        TFailCase{"proc f  proc f = null  proc f = null",
                  "(1,29): Fatal: procedure already defined", 47}));

}  // namespace

namespace {

// FindSameHeading answers through the name index when given a list head and by walking
// when given any other start; both must agree, imported sections included.
TEST(Declarations, FindSameHeadingIndexAgreesWithWalk) {
  TCompileSettings settings;
  settings.Before = [](TCompiler& compiler) {
    // The planted f has no arguments, so it is the one that the probe "proc p" has to find.
    PlantImported(compiler, compiler.Procedures, ctProcedure, "f", ccCdecl);
    // A default-constructed entry follows the planted f, and the procedures of the source come
    // after it. Both ways of searching have to get past it.
    compiler.IndexOf(compiler.Procedures)->Append(new TDefinition());
  };
  auto compiler = CompileText(
      "proc f ( int a )  proc g  proc f ( str s )  proc h ( int a )  proc f ( char c )"
      "  proc f ( str t, u )  class C  proc f ( C c )",
      settings);
  const char* probes[] = {"proc p ( int a )",  "proc p ( str a )",    "proc p",
                          "proc p ( char a )", "proc p ( str a, b )", "proc p ( C c )",
                          "proc p ( float a )"};
  int found = 0;
  for (const char* probe : probes) {
    // Each probe is compiled by a compiler of its own. The leading class C lets "C c" parse as an
    // argument. The source file is overwritten each time, which does no harm because the first
    // compile has already finished.
    auto heading = CompileText(std::string("class C ") + probe);
    TDefinition* p = Named(heading->Procedures, "p");
    ASSERT_NE(p, nullptr);
    // The query is a shallow copy: its arguments, locals and code are still those of p. It is
    // renamed to f with a value from the searched compiler's table and unlinked from the list of
    // p.
    TDefinition query(*p);
    query.Value = Identifier(*compiler, "f");
    query.Next = nullptr;
    // Types of class arguments name entries of the other compiler's table: map them.
    for (TDefinition* a = p->Subdef1; a; a = a->Next) {
      // This changes the argument nodes of p itself, as the copy shares them. That is harmless
      // here, since the probe's compiler is dropped at the end of the round.
      if (a->TypeName) a->TypeName = Identifier(*compiler, "C");
    }
    // The list head selects the index. Starting one entry later forces the walk over the same
    // headings, because the head itself is not one.
    TDefinition* indexed = compiler->FindSameHeading(&query, compiler->Procedures);
    TDefinition* walked = compiler->FindSameHeading(&query, compiler->Procedures->Next);
    EXPECT_EQ(indexed, walked) << probe;
    if (indexed) ++found;
    // The shared pointers are cleared before the copy goes out of scope, so that p alone still
    // holds the nodes.
    query.Subdef1 = query.Subdef2 = nullptr;
    query.Code = nullptr;
  }
  // Two null results also agree, so the count guards against searches that find nothing. Six
  // probes have a match: int, str, no argument, char, two str, and C. The float probe has none.
  EXPECT_EQ(found, 6);
}

}  // namespace
