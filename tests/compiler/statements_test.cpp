// Statement trees: every statement form, the choice between a declaration and an
// expression, local declarations merged into the procedure's locals, and the statement
// diagnostics with their positions.
#include <gtest/gtest.h>

#include "tests/compiler/compiler_support.h"

namespace {

// Procedures whose bodies the cases fill in: g without result, h with an int result.
constexpr std::string_view Prelude =
    "class C = ( public int m  public proc f = null  public destroy = null )\n"
    "class D\n"
    "proc g ( int a  int b  char c  str s ) = ";

struct TBodyCase {
  const char* Body;
  const char* Tree;
  const char* Locals;
};

class StatementTrees : public testing::TestWithParam<TBodyCase> {};

TEST_P(StatementTrees, BodyTree) {
  const TBodyCase& c = GetParam();
  auto compiler = CompileText(std::string(Prelude) + c.Body);
  TDefinition* g = Named(compiler->Procedures, "g");
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(Dump(g->Code), c.Tree) << c.Body;
  EXPECT_EQ(NamesOf(g->Subdef2), c.Locals) << c.Body;
}

INSTANTIATE_TEST_SUITE_P(
    Forms, StatementTrees,
    testing::Values(
        TBodyCase{"a = 1", "#=(=(a - 1) - -)", ""},
        TBodyCase{"( a = 1 b = 2 )", "#=(=(a - 1) - #=(=(b - 2) - -))", ""},
        // A nested block's chain is joined into the outer chain.
        TBodyCase{"( a = 1 ( b = 2 a = 3 ) b = 4 )",
                  "#=(=(a - 1) - #=(=(b - 2) - #=(=(a - 3) - #=(=(b - 4) - -))))", ""},
        // The statement sits at the leftmost operand, for any expression.
        TBodyCase{"a + b * 2", "#=(+(a - *(b - 2)) - -)", ""},
        TBodyCase{"a++", "#=(++(a - -) - -)", ""}, TBodyCase{"null", "#null", ""},
        TBodyCase{"while a < 10 a += 1", "#while(#=(+=(a - 1) - -) <(a - 10) -)", ""},
        TBodyCase{"do a++ while a < 3", "#do(#=(++(a - -) - -) <(a - 3) -)", ""},
        TBodyCase{"if a b = 1", "#if(%if(#=(=(b - 1) - -) a -) - -)", ""},
        TBodyCase{"if a b = 1 elsif c b = 2 else b = 3",
                  "#if(%if(#=(=(b - 1) - -) a %elsif(#=(=(b - 2) - -) c #=(=(b - 3) - -))) - -)",
                  ""},
        TBodyCase{"for a = 1 to 10 b = a", "#for(#=(=(b - a) - -) %to(1 a 10) -)", ""},
        TBodyCase{"for a downto 0 null", "#for(#null %downto(- a 0) -)", ""},
        // A counted loop over an unknown name declares it as an int local.
        TBodyCase{"( for i = 1 to 3 a = i  for i = 4 to 5 null )",
                  "#for(#=(=(a - i) - -) %to(1 i 3) #for(#null %to(4 i 5) -))", "i"},
        TBodyCase{"for ( a = 0 a < 10 a++ ) null",
                  "#for(#null %((#=(=(a - 0) - -) <(a - 10) #=(++(a - -) - -)) -)", ""},
        TBodyCase{"case a ( 1 b = 1 2..5, 7 b = 2 other b = 3 )",
                  "#case(%1(#=(=(b - 1) - -) 1 %2(#=(=(b - 2) - -) ,(..(2 - 5) - 7) "
                  "%other(#=(=(b - 3) - -) - -))) a -)",
                  ""},
        TBodyCase{"case a ( 1, 2, 3 null )", "#case(%1(#null ,(,(1 - 2) - 3) %)) a -)", ""},
        TBodyCase{"while a ( last next )", "#while(#last(- - #next) a -)", ""},
        TBodyCase{"asm ( mov eax, 1 )", "#asm(\" mov eax, 1 \" - -)", ""},
        TBodyCase{"( asm mov eax, 1\n a = 1 )", "#asm(\"mov eax, 1\" - #=(=(a - 1) - -))", ""},
        // A bare "new" as an initial value takes the variable's class.
        TBodyCase{"( C o = new )", "#=(=(o - new) - -)", "o"},
        // ret in a procedure without result reads no expression.
        TBodyCase{"( ret a = 1 )", "#ret(- - #=(=(a - 1) - -))", ""},
        // Declarations: a type word or a class name followed by an identifier.
        TBodyCase{"( int n = 5  int k )", "#=(=(n - 5) - -)", "n k"},
        TBodyCase{"( int x, y = 2, z = a )", "#=(=(y - 2) - #=(=(z - a) - -))", "x y z"},
        TBodyCase{"( C o  o.m = 1 )", "#=(=(.(o - m) - 1) - -)", "o"},
        TBodyCase{"( D d )", "-", "d"},
        TBodyCase{"( str t = \"x\" char u = 'y' )", "#=(=(t - \"x\") - #=(=(u - 'y') - -))", "t u"},
        // An identifier that names no class followed by another: two statements.
        TBodyCase{"( a b )", "#=(a - #=(b - -))", ""},
        // A word followed by a symbol is an expression: int(x) is a cast of x.
        TBodyCase{"( int(c) )", "#=(c - -)", ""},
        // A declaration without initialisers leaves no statement behind.
        TBodyCase{"( int p  a = 1  int q )", "#=(=(a - 1) - -)", "p q"},
        // The bound of an array is dropped; the list is an initialisation list without callee.
        TBodyCase{"( int v[10] = (1, 2) )", "#=(=(v - ((- - ,(1 - 2))) - -)", "v"},
        TBodyCase{"( int w[] )", "-", "w"}));

TEST(StatementTrees, Fixed) {
  // Assignment's own tree is separate from a member selection: checked here with types.
  auto compiler = CompileText(std::string(Prelude) + "( C o  del o  int v[3] = (1, 'a') )");
  TDefinition* g = Named(compiler->Procedures, "g");
  ASSERT_NE(g, nullptr);
  const TSyntaxTree* del = g->Code;
  ASSERT_NE(del, nullptr);
  EXPECT_EQ(Dump(del), "#del(o - #=(=(v - ((- - ,(1 - 'a'))) - -))");
  ASSERT_NE(del->Definition, nullptr);
  EXPECT_EQ(NameOf(del->Definition), "destroy");
  const TSyntaxTree* list = del->Right->Left->Right;
  EXPECT_EQ(list->Type, tyInt | tyArray);
  EXPECT_EQ(list->Left, nullptr);
  TDefinition* v = Named(g->Subdef2, "v");
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->Type, tyInt | tyArray);
  EXPECT_EQ(v->Scope, 2);
  EXPECT_EQ(v->Code, nullptr);
}

TEST(StatementTrees, LoopVariableDefinitions) {
  auto compiler = CompileText(std::string(Prelude) + "( for a = 1 to 2 null  for i to 3 null )");
  TDefinition* g = Named(compiler->Procedures, "g");
  const TSyntaxTree* first = g->Code->Middle->Middle;
  EXPECT_EQ(first->SymType, stArgument);
  EXPECT_EQ(first->Definition, g->Subdef1);
  const TSyntaxTree* second = g->Code->Right->Middle->Middle;
  EXPECT_EQ(second->SymType, stLocal);
  EXPECT_EQ(second->Definition, g->Subdef2);
  EXPECT_EQ(g->Subdef2->Type, tyInt);
  EXPECT_EQ(g->Subdef2->Scope, 2);
}

struct TFailCase {
  const char* Body;
  const char* Line;
  int Message;
};

class StatementErrors : public testing::TestWithParam<TFailCase> {};

// Each source is "proc g ( int a  char c ) = " followed by the body, all on line 1 (the
// body starts at column 28).
TEST_P(StatementErrors, Diagnostic) {
  const TFailCase& c = GetParam();
  TChildRun run = RunCompile(std::string("proc g ( int a  char c ) = ") + c.Body);
  EXPECT_EQ(run.Output, std::string("unit.v02") + c.Line + "\r\n") << c.Body;
  EXPECT_EQ(run.ExitStatus, FatalStatus(c.Message)) << c.Body;
}

INSTANTIATE_TEST_SUITE_P(
    Diagnostics, StatementErrors,
    testing::Values(
        TFailCase{"()", "(1,29): Fatal: statement expected", 16},
        TFailCase{"( a = 1", "(1,35): Fatal: \")\" expected", 15},
        TFailCase{"while", "(1,33): Fatal: error in expression", 18},
        TFailCase{"while a )", "(1,36): Fatal: statement expected", 16},
        TFailCase{"do null a = 1", "(1,36): Fatal: \"while\" expected", 20},
        TFailCase{"case a 1", "(1,35): Fatal: \"(\" expected", 14},
        TFailCase{"case a ( 1 )", "(1,39): Fatal: statement expected", 16},
        TFailCase{"case a ( 1 null other )", "(1,50): Fatal: statement expected", 16},
        TFailCase{"case a ( 1 null", "(1,43): Fatal: \")\" expected", 15},
        TFailCase{"case a ( 1, )", "(1,40): Fatal: error in expression", 18},
        TFailCase{"case a ( 1.. )", "(1,41): Fatal: error in expression", 18},
        TFailCase{"for 1 to 2 null", "(1,32): Fatal: identifier expected", 12},
        TFailCase{"for c = 1 to 2 null", "(1,32): Fatal: loop control variable must be integer",
                  40},
        TFailCase{"for a = 1 2 null", "(1,38): Fatal: \"to\" or \"downto\" expected", 19},
        TFailCase{"for a = to 2 null", "(1,36): Fatal: error in expression", 18},
        TFailCase{"for a to 2", "(1,38): Fatal: statement expected", 16},
        TFailCase{"for ( a = 1 a < 2 a++ null", "(1,50): Fatal: \")\" expected", 15},
        TFailCase{"if a", "(1,32): Fatal: statement expected", 16},
        TFailCase{"if a null else", "(1,42): Fatal: statement expected", 16},
        TFailCase{"if a null elsif )", "(1,44): Fatal: error in expression", 18},
        TFailCase{"asm", "(1,31): Fatal: error in assembly code", 28},
        TFailCase{"del", "(1,31): Fatal: error in expression", 18},
        TFailCase{"( int a )", "(1,34): Fatal: this identifier is used for argument name", 50},
        TFailCase{"( int x  int y, x )", "(1,44): Fatal: this identifier is already used", 51},
        TFailCase{"( for i = 1 to 2 null  int i )",
                  "(1,55): Fatal: this identifier is already used", 51},
        // A name that is no class followed by a name: expression first.
        TFailCase{"( E e )", "(1,30): Fatal: unknown identifier", 32},
        // A type word followed by a symbol: expression first, so a cast.
        TFailCase{"( int )", "(1,34): Fatal: no argument for typecast", 33}));

TEST(StatementErrors, RetNeedsValueWithResult) {
  TChildRun run = RunCompile("proc h ret int = ( ret )");
  EXPECT_EQ(run.Output, "unit.v02(1,24): Fatal: error in expression\r\n");
  EXPECT_EQ(run.ExitStatus, FatalStatus(18));
}

TEST(StatementErrors, DelOfUnknownClass) {
  // A result type is not looked up, so Result can name a class that does not exist.
  TChildRun run = RunCompile("proc h ret E = del Result");
  EXPECT_EQ(run.Output, "unit.v02(1,16): Fatal: pointer type required\r\n");
  EXPECT_EQ(run.ExitStatus, FatalStatus(61));
}

TEST(StatementErrors, EndsOfFile) {
  TChildRun run = RunCompile("proc g = case 1 ( 1 null ");
  EXPECT_EQ(run.Output, "unit.v02(1,26): Fatal: \")\" expected\r\n");
  EXPECT_EQ(run.ExitStatus, FatalStatus(15));
}

}  // namespace
