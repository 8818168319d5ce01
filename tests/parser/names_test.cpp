// Name resolution with hand-made classes: the order of the lists, implicit this, member
// visibility and the private-member check, "super", and "new" with constructors.
#include <gtest/gtest.h>

#include <string>

#include "harness.h"

namespace {

using parsertest::Dump;
using parsertest::RunInChild;
using parsertest::TFixture;

// Class C: x (public int), p (private int), q (protected int), m() ret int, n(int),
// create(), create(int). Class D super C with copies of C's members. Class E unrelated.
// The parser is inside method M of the class chosen, with local c of class C.
struct TClassFixture : TFixture {
  // C must be complete before D copies its lists. A member that a test adds to C afterwards, such
  // as the y of ResolutionOrder, is in C alone.
  TClassFixture(const std::string& source, const char* inside) : TFixture(source) {
    C = Class("C");
    X = Field(C, "x", tyInt);
    P = Field(C, "p", tyInt, 0);
    Q = Field(C, "q", tyInt, 1);
    MethodM = Method(C, "m", tyInt);
    MethodN = Method(C, "n");
    // Parameters hang off a method's Subdef1, so n needs one int, and a bare n or n() does not fit
    // it.
    AppendTo(&MethodN->Subdef1, Make(ctVariable, "k", tyInt));
    CreateNone = Constructor(C);
    CreateInt = Constructor(C);
    AppendTo(&CreateInt->Subdef1, Make(ctVariable, "k", tyInt));
    D = Class("D", C);
    D->Subdef1 = C->Subdef1->Clone();
    D->Subdef2 = C->Subdef2->Clone();
    E = Class("E");
    Local("c", tyObject, "C");
    // Any text other than "D" or "E" selects C. CurrentClass and the procedure's Parent are then
    // set to the same class.
    TDefinition* owner = std::string(inside) == "D" ? D : std::string(inside) == "E" ? E : C;
    Parser->CurrentClass = owner;
    Procedure->Parent = owner;
  }
  // "create" is a reserved word, so the definition carries tkReservedWord and rwCreate where
  // Method would enter an identifier. Both constructors of C share that name, and only their
  // parameters tell them apart.
  TDefinition* Constructor(TDefinition* owner) {
    auto* d = new TDefinition(ctProcedure, 2, tkReservedWord, rwCreate, 1, 1);
    d->Parent = owner;
    AppendTo(&owner->Subdef2, d);
    return d;
  }
  TDefinition *C, *X, *P, *Q, *MethodM, *MethodN, *CreateNone, *CreateInt, *D, *E;
};

// The dump is taken while the fixture still lives, because its destructor deletes the trees and
// the parser.
std::string Resolve(const std::string& source, const char* inside = "C") {
  TClassFixture x(source, inside);
  TSyntaxTree* tree = x.Parse();
  return tree ? Dump(tree) : "none";
}

TEST(Names, MembersBecomeThisMember) {
  EXPECT_EQ(Resolve("x"), "(. this x)");
  EXPECT_EQ(Resolve("this.x"), "(. this x)");
  EXPECT_EQ(Resolve("m"), "(. this m)");
  // A call is an operation node whose token is "(", with the callee on its left. Without arguments
  // it dumps as "(( m)", and the member selection around it adds the last parenthesis.
  EXPECT_EQ(Resolve("m()"), "(. this (( m))");
  EXPECT_EQ(Resolve("x + p * q"), "(+ (. this x) (* (. this p) (. this q)))");
  EXPECT_EQ(Resolve("c.x"), "(. c x)");
}

TEST(Names, ThisCarriesTheCurrentClass) {
  TClassFixture x("x", "C");
  TSyntaxTree* tree = x.Parse();
  ASSERT_NE(tree, nullptr);
  EXPECT_EQ(tree->Left->Type, tyObject);
  EXPECT_EQ(tree->Left->TypeName, x.C->Value);
  EXPECT_EQ(tree->Right->SymType, stField);
  EXPECT_EQ(tree->Right->Definition, x.X);
  // The selection node takes the type of the member on its right, not the object type of "this".
  EXPECT_EQ(tree->Type, tyInt);
}

// The first list in the order locals, arguments, data members, methods, procedures,
// constants, classes that holds the name decides.
TEST(Names, ResolutionOrder) {
  struct TCase {
    const char* Declared;
    std::int32_t SymType;
  };
  // The class list has no case of its own. A class y is declared in every round, but only as the
  // last candidate, which must lose.
  for (TCase c : {TCase{"local", stLocal}, TCase{"argument", stArgument},
                  TCase{"field", stField}, TCase{"procedure", stProcedure},
                  TCase{"constant", stConstant}}) {
    TClassFixture x("y", "C");
    std::string first = c.Declared;
    bool seen = false;
    // Declare y in every list from the one named on, so the named one must win.
    for (const char* list : {"local", "argument", "field", "procedure", "constant", "class"}) {
      // For "field", the local and argument entries are skipped, and y becomes a field, a
      // procedure, a constant and a class.
      if (first == list) seen = true;
      if (!seen) continue;
      std::string l = list;
      if (l == "local") x.Local("y", tyInt);
      if (l == "argument") x.Argument("y", tyInt);
      if (l == "field") x.Field(x.C, "y", tyInt);
      if (l == "procedure") x.Proc("y", {}, tyInt);
      if (l == "constant") {
        auto* v = new TSyntaxTree(ctValue, tkInteger, 3, 1, 1);
        // Constant copies the value's type into the definition, so the type has to be set before
        // that call.
        v->Type = tyInt;
        x.Constant("y", v);
      }
      if (l == "class") x.Class("y");
    }
    TSyntaxTree* tree = x.Parse();
    ASSERT_NE(tree, nullptr) << c.Declared;
    // A field is wrapped as "(. this y)", so its name node is the right child; for the other kinds
    // the root is the name node itself.
    TSyntaxTree* name = c.SymType == stField ? tree->Right : tree;
    EXPECT_EQ(name->SymType, c.SymType) << c.Declared;
  }
}

// C's n wants an int and the source gives none, so the parameterless unit procedure is taken. The
// tree is then a plain "n" without "this".
TEST(Names, MethodWithoutFittingOverloadFallsBackToProcedure) {
  TClassFixture x("n", "C");
  TDefinition* unitN = x.Proc("n", {}, tyInt);
  TSyntaxTree* tree = x.Parse();
  ASSERT_NE(tree, nullptr);
  EXPECT_EQ(Dump(tree), "n");
  EXPECT_EQ(tree->SymType, stProcedure);
  EXPECT_EQ(tree->Definition, unitN);
}

TEST(Names, ConstructorByItsWord) {
  TClassFixture x("create(1)", "C");
  TSyntaxTree* tree = x.Parse();
  ASSERT_NE(tree, nullptr);
  EXPECT_EQ(Dump(tree), "(. this (( create 1))");
  // The root is the selection, its right child the call, and the call's left child the name that
  // carries the chosen definition. The argument 1 picks CreateInt over CreateNone.
  EXPECT_EQ(tree->Right->Left->Definition, x.CreateInt);
  EXPECT_EQ(tree->Right->Left->SymType, stMethod);
}

// Scope 0 is private, 1 protected and 2 public. The private p is reachable through c inside C
// itself, and the protected q also inside the descendant D.
TEST(Names, VisibilityOfQualifiedMembers) {
  EXPECT_EQ(Resolve("c.p", "C"), "(. c p)");
  EXPECT_EQ(Resolve("c.q", "D"), "(. c q)");
  EXPECT_EQ(Resolve("q", "D"), "(. this q)");
}

// Message serves twice: it selects the expected text and gives the exit status. Column counts from
// 1 on the only source line.
struct TNameFatal {
  const char* Source;
  const char* Inside;
  std::int32_t Message;
  std::int32_t Column;
};

class NameFatal : public testing::TestWithParam<TNameFatal> {};

TEST_P(NameFatal, Diagnostic) {
  const TNameFatal& c = GetParam();
  // A fatal diagnostic ends the process, so the fixture is built and parsed in the child and the
  // test itself goes on.
  auto result = RunInChild([&] {
    TClassFixture x(c.Source, c.Inside);
    x.Parse();
  });
  std::string expected = parsertest::TempDirectory() + "/t.v02(1," + std::to_string(c.Column) +
                         "): Fatal: " + std::string(MessageText(c.Message)) + "\r\n";
  EXPECT_EQ(result.Output, expected) << c.Source;
  // An exit status holds eight bits, so a code of -67 reads as 256 - 67 = 189.
  EXPECT_EQ(result.Status, 256 - c.Message) << c.Source;
}

// The same private p gives message 67 when named alone in D, but 32 when selected through c. The
// column is that of the offending token: in "c.n()" it is 3, the member's name, while in
// "super(1)" it is 6, the opening parenthesis.
INSTANTIATE_TEST_SUITE_P(
    Visibility, NameFatal,
    testing::Values(TNameFatal{"p", "D", 67, 1}, TNameFatal{"c.p", "D", 32, 3},
                    TNameFatal{"c.q", "E", 32, 3}, TNameFatal{"c.p", "E", 32, 3},
                    TNameFatal{"x", "E", 32, 1}, TNameFatal{"m(1)", "C", 44, 1},
                    TNameFatal{"c.n()", "C", 44, 3}, TNameFatal{"super.m", "C", 53, 1},
                    TNameFatal{"super(1)", "D", 59, 6}, TNameFatal{"c = new(1, 2)", "E", 60, 8},
                    TNameFatal{"c.x.y", "C", 34, 5}));

// The private y comes first and the public one second. From E the second would be visible, yet the
// result is message 32: the search stops at the first match by name, and visibility does not make
// it go on.
TEST(Names, OnlyTheFirstMemberOfANameCounts) {
  auto result = RunInChild([&] {
    TClassFixture inner("c.y", "E");
    inner.Field(inner.C, "y", tyInt, 0);
    inner.Field(inner.C, "y", tyInt, 2);
    inner.Parse();
  });
  EXPECT_EQ(result.Status, 256 - 32);
}

TEST(Super, SelectsFromTheParentOrCallsTheSupersededMethod) {
  {
    TClassFixture x("super.m", "D");
    TSyntaxTree* tree = x.Parse();
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(Dump(tree), "(. super m)");
    EXPECT_EQ(tree->Left->TypeName, x.C->Value);
    EXPECT_EQ(tree->Right->Definition->Parent, x.C);
  }
  {
    // Inside D's method m, super() calls C's m.
    TClassFixture x("super()", "D");
    // The fixture names its procedure "Test". It must bear m's name before the parse, since
    // super() finds the superseded method by the name of the current one.
    x.Procedure->Value = x.MethodM->Value;
    TSyntaxTree* tree = x.Parse();
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(Dump(tree), "(. super (( m))");
    // Here "super" keeps the current class D as its type name, whereas in "super.m" above it has
    // the parent C. The method found belongs to C in both.
    EXPECT_EQ(tree->Left->TypeName, x.D->Value);
    EXPECT_EQ(tree->Right->Left->Definition->Parent, x.C);
    EXPECT_EQ(tree->Type, tyInt);
  }
}

TEST(New, ConstructorsByArguments) {
  struct TCase {
    const char* Source;
    // Each case builds its own fixture, so the table can't hold a definition's address. It holds a
    // pointer to the fixture's member, which is applied to x once x exists.
    TDefinition* TClassFixture::* Constructor;
  };
  for (TCase c : {TCase{"c = new", &TClassFixture::CreateNone},
                  TCase{"c = new(5)", &TClassFixture::CreateInt}}) {
    TClassFixture x(c.Source, "E");
    TSyntaxTree* tree = x.Parse();
    ASSERT_NE(tree, nullptr);
    // Without arguments "new" is itself the right side of the assignment; with them the right side
    // is a call and "new" is its left child.
    TSyntaxTree* made = tree->Right->Category == ctValue ? tree->Right : tree->Right->Left;
    EXPECT_EQ(made->Definition, x.*c.Constructor) << c.Source;
    EXPECT_EQ(made->Type, tyObject) << c.Source;
    EXPECT_EQ(made->TypeName, x.C->Value) << c.Source;
    EXPECT_EQ(tree->Type, tyObject);
  }
}

// With no methods in E there is no constructor to choose, so Definition stays null and the two
// arguments pass. In C, which has constructors, the same "new(1, 2)" ends in message 60.
TEST(New, ClassWithoutMethodsTakesAnyArguments) {
  TClassFixture x("e = new(1, 2)", "C");
  x.Local("e", tyObject, "E");
  TSyntaxTree* tree = x.Parse();
  ASSERT_NE(tree, nullptr);
  EXPECT_EQ(tree->Right->Left->Definition, nullptr);
  EXPECT_EQ(tree->Right->Left->Type, tyObject);
}

// D descends from C, so a D may be assigned to a C variable but not the reverse. The mismatch is
// reported at column 3, the assignment sign.
TEST(New, ObjectAssignmentFollowsDescent) {
  {
    TClassFixture x("c = d", "E");
    x.Local("d", tyObject, "D");
    EXPECT_NE(x.Parse(), nullptr);
  }
  auto result = RunInChild([] {
    TClassFixture x("d = c", "E");
    x.Local("d", tyObject, "D");
    x.Parse();
  });
  EXPECT_EQ(result.Output,
            parsertest::TempDirectory() + "/t.v02(1,3): Fatal: type mismatch\r\n");
  EXPECT_EQ(result.Status, 256 - 42);
}

}  // namespace
