// Classes: parents, forward declarations, access sections, data members, the copies of
// inherited members, method registration (completion, override in place, appended
// overloads) and the class diagnostics.
#include <gtest/gtest.h>

#include "tests/compiler/compiler_support.h"

namespace {

// Members as "name:scope" with "@Parent" naming the declaring class, in list order.
std::string MembersOf(const TDefinition* first) {
  std::string text;
  for (const TDefinition* d = first; d; d = d->Next) {
    if (!text.empty()) text += " ";
    // Scope is printed as its number. In the cases below it is 0 for a member outside a section, 1
    // under protect and 2 under public.
    text += NameOf(d) + ":" + std::to_string(d->Scope);
    if (d->Parent) text += "@" + NameOf(d->Parent);
    // The marks follow the parent's name without a blank: "v:2@Bv=" is the member v with scope 2,
    // declared by B, virtual, with Code attached. The category is tested first, so a data member
    // gets no virtual mark whatever its Flags hold.
    if (d->Category == ctProcedure && (d->Flags & dfVirtual)) text += "v";
    if (d->Code) text += "=";
  }
  return text;
}

// Data is compared with the spelling of the Subdef1 chain of the class and Methods with that of
// Subdef2. An empty string expects an empty chain, so "class A = null" has both empty.
struct TClassCase {
  const char* Source;
  const char* Class;
  const char* Data;
  const char* Methods;
};

class ClassMembers : public testing::TestWithParam<TClassCase> {};

TEST_P(ClassMembers, Lists) {
  const TClassCase& c = GetParam();
  // This compile runs in the test process, where a fatal diagnostic would end the whole run.
  // Sources that must fail belong in the ClassErrors cases.
  auto compiler = CompileText(c.Source);
  TDefinition* k = Named(compiler->Classes, c.Class);
  // The assertion stops the case here, because the next checks read through k.
  ASSERT_NE(k, nullptr) << c.Source;
  EXPECT_EQ(MembersOf(k->Subdef1), c.Data) << c.Source;
  EXPECT_EQ(MembersOf(k->Subdef2), c.Methods) << c.Source;
}

// Each expected list fixes the order as well as the contents. For A with v and w, and B adding n
// and overriding v, B gives "v:2@Bv= w:2@A n:2@B": v keeps its first place but now names B, w is
// still A's, and n comes last. Two data members of one name are accepted and both are listed.
INSTANTIATE_TEST_SUITE_P(
    Classes, ClassMembers,
    testing::Values(
        TClassCase{"class A = ( int x  public int y, z  protect ( char c  int d ) )", "A",
                   "x:0@A y:2@A z:2@A c:1@A d:1@A", ""},
        // A section reaches to the end of its member group.
        TClassCase{"class A = ( public int a  int b )", "A", "a:2@A b:0@A", ""},
        TClassCase{"class A = public ( int a  proc m )", "A", "a:2@A", "m:2@A"},
        TClassCase{"class A = null", "A", "", ""},
        TClassCase{"class A = ( int x  int x )", "A", "x:0@A x:0@A", ""},
        // A heading declared in the body is completed by a later declaration.
        TClassCase{"class A = ( public proc m ( int a )  public proc m ( int a ) = null )", "A", "",
                   "m:2@A="},
        TClassCase{"class A = ( public proc m ( int a )  public proc m ( str a ) )", "A", "",
                   "m:2@A m:2@A"},
        TClassCase{"class A = ( create ( int a )  create  destroy )", "A", "",
                   "create:0@A create:0@A destroy:0@A"},
        // Inherited copies come first and keep the ancestor as Parent.
        TClassCase{"class A = ( public int x  public proc m  public proc v virtual = null )"
                   "class B super A = ( public int y  public proc n )",
                   "B", "x:2@A y:2@B", "m:2@A v:2@Av= n:2@B"},
        // A virtual override takes the place of the inherited copy.
        TClassCase{"class A = ( public proc v virtual = null  public proc w )"
                   "class B super A = ( public proc n  public proc v virtual = null )",
                   "B", "", "v:2@Bv= w:2@A n:2@B"},
        // A non-virtual method with an inherited heading is appended after it.
        TClassCase{"class A = ( public proc v = null )"
                   "class B super A = public proc v = null",
                   "B", "", "v:2@A= v:2@B="},
        TClassCase{"class A = ( public proc v virtual = null )"
                   "class B super A = public proc v = null",
                   "B", "", "v:2@Av= v:2@B="},
        // The parent itself is unchanged by the derived class.
        TClassCase{"class A = ( public proc v virtual = null )"
                   "class B super A = public proc v virtual",
                   "A", "", "v:2@Av="},
        // A forward declaration gets its body later.
        TClassCase{"class C  proc f ( C c )  class C = int x", "C", "x:0@C", ""},
        TClassCase{"class A class C super A  class C super A = int x", "C", "x:0@C", ""},
        // destroy takes no argument list: the "(" starts a member group of its own.
        TClassCase{"class C = ( destroy ( int x ) )", "C", "x:0@C", "destroy:0@C"}));

// NamesOf prints one name for each named definition in the chain, so "C" rather than "C C" shows
// that the second declaration completed the first one.
TEST(Classes, ForwardDeclarationIsOneClass) {
  auto compiler = CompileText("class C  class C = ( int x )");
  EXPECT_EQ(NamesOf(compiler->Classes), "C");
  TDefinition* c = Named(compiler->Classes, "C");
  EXPECT_EQ(c->Category, ctClass);
  EXPECT_EQ(c->Scope, 2);
  EXPECT_EQ(c->Parent, nullptr);
}

// After the class ends, CurrentClass is null again, so p lands in the unit's procedure list and
// not among the methods of B. Visibility stays at 2, and p takes its Scope from it.
TEST(Classes, ParentAndVisibility) {
  auto compiler = CompileText("class A  class B super A = int x  proc p");
  TDefinition* b = Named(compiler->Classes, "B");
  EXPECT_EQ(b->Parent, Named(compiler->Classes, "A"));
  EXPECT_EQ(compiler->Visibility, 2);
  EXPECT_EQ(compiler->CurrentClass, nullptr);
  EXPECT_EQ(Named(compiler->Procedures, "p")->Scope, 2);
}

// The outer node is the statement, and its Left is the assignment. The assignment has the target
// on its Left and the value on its Right, with no Middle. The bare x of the source has become a
// member access through this, while the argument a stays a plain name.
TEST(Classes, MethodBodySeesMembers) {
  auto compiler = CompileText("class A = ( int x  public proc m ( int a ) = x = a )");
  TDefinition* m = Named(Named(compiler->Classes, "A")->Subdef2, "m");
  EXPECT_EQ(Dump(m->Code), "#=(=(.(this - x) - a) - -)");
}

// The parent comes from a planted definition here, not from source text, so the override has to
// work on a method that carries the imported flag.
TEST(Classes, ImportedVirtualIsOverriddenInPlace) {
  TCompileSettings settings;
  settings.Before = [](TCompiler& compiler) {
    TDefinition* a = PlantImported(compiler, compiler.Classes, ctClass, "A", 0);
    // The method is built by hand because PlantImported appends to a unit list, while this one
    // must hang from the Subdef2 of A. Its name goes through the table of the same compiler, so
    // that it can match the v read from the source.
    auto* v = new TDefinition(ctProcedure, 2, tkIdentifier, Identifier(compiler, "v"), 1, 1);
    v->Flags = ccCdecl | dfVirtual | dfImported;
    v->Parent = a;
    a->Subdef2 = v;
  };
  auto compiler = CompileText("class B super A = public proc v virtual = null", settings);
  TDefinition* b = Named(compiler->Classes, "B");
  // One entry naming B means that the inherited copy was replaced. An appended override would
  // leave a second v in the list.
  EXPECT_EQ(MembersOf(b->Subdef2), "v:2@Bv=");
  // The expected flags lack dfImported: the override keeps the convention and the virtual bit but
  // no longer counts as imported.
  EXPECT_EQ(b->Subdef2->Flags, ccCdecl | dfVirtual);
}

// Line is the output that follows the file name, starting at the position. Message is the number
// from which the expected exit status is worked out.
struct TFailCase {
  const char* Source;
  const char* Line;
  int Message;
};

class ClassErrors : public testing::TestWithParam<TFailCase> {};

TEST_P(ClassErrors, Diagnostic) {
  const TFailCase& c = GetParam();
  TChildRun run = RunCompile(c.Source);
  // The whole output is compared, so a second diagnostic or stray text fails the case too. The
  // line must end in a carriage return and a line feed.
  EXPECT_EQ(run.Output, std::string("unit.v02") + c.Line + "\r\n") << c.Source;
  EXPECT_EQ(run.ExitStatus, FatalStatus(c.Message)) << c.Source;
}

// Columns count from 1, and an error at the end of the text is placed one past its last character:
// "class" has five characters and reports column 6. Sources split into two literals are joined
// without a blank, so columns run on. In the "ret int" and "ret str" case the first literal has 43
// characters and v is character 31 of the second, which gives column 74.
INSTANTIATE_TEST_SUITE_P(
    Diagnostics, ClassErrors,
    testing::Values(
        TFailCase{"class", "(1,6): Fatal: identifier expected", 12},
        TFailCase{"class B super", "(1,14): Fatal: identifier expected", 12},
        TFailCase{"class B super A  class A", "(1,15): Fatal: parent class not defined", 31},
        TFailCase{"class C = int x  class C = int y", "(1,24): Fatal: class already defined", 49},
        TFailCase{"class A  class B  class C super A  class C super B",
                  "(1,42): Fatal: heading does not match previous declaration", 45},
        TFailCase{"class C =", "(1,10): Fatal: class body expected", 21},
        TFailCase{"class C = ( )", "(1,13): Fatal: class member declaration expected", 22},
        TFailCase{"class C = ( int x", "(1,18): Fatal: \")\" expected", 15},
        TFailCase{"class C = public ( )", "(1,20): Fatal: class member declaration expected", 22},
        TFailCase{"class C = ( public ( int x )", "(1,29): Fatal: \")\" expected", 15},
        TFailCase{"class C = E e", "(1,11): Fatal: class member declaration expected", 22},
        TFailCase{
            "class A = public proc v virtual  class B super A = public proc v virtual stdcall",
            "(1,64): Fatal: virtual method heading don't match superceded declaration", 46},
        TFailCase{"class A = ( public proc v virtual ret int )"
                  "class B super A = public proc v virtual ret str",
                  "(1,74): Fatal: heading does not match previous declaration", 45},
        TFailCase{"class A = ( proc m = null  proc m = null )",
                  "(1,33): Fatal: procedure already defined", 47},
        TFailCase{"class A = ( proc m  proc m stdcall )",
                  "(1,26): Fatal: heading does not match previous declaration", 45}));

TEST(ClassErrors, ImportedVirtualWithOtherConvention) {
  TCompileSettings settings;
  settings.Before = [](TCompiler& compiler) {
    TDefinition* a = PlantImported(compiler, compiler.Classes, ctClass, "A", 0);
    auto* v = new TDefinition(ctProcedure, 2, tkIdentifier, Identifier(compiler, "v"), 1, 1);
    v->Flags = ccCdecl | dfVirtual | dfImported;
    v->Parent = a;
    a->Subdef2 = v;
  };
  // The hook runs inside the child, where RunCompile creates the compiler, so the planted class
  // never exists in the test process. The planted method has ccCdecl and the source says pascal,
  // which is reported at the method's name, column 31.
  TChildRun run = RunCompile("class B super A = public proc v virtual pascal", settings);
  EXPECT_EQ(run.Output,
            "unit.v02(1,31): Fatal: virtual method heading don't match superceded declaration\r\n");
  // Message 46 gives the status 256 - 46 = 210.
  EXPECT_EQ(run.ExitStatus, FatalStatus(46));
}

}  // namespace
