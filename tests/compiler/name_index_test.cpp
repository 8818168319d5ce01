// Name resolution over long lists: locals, arguments and members are found through name
// indexes once the lists are long, and every name must still resolve to what the walk of
// its list answers (the first definition of the name, then the scope test). Generated units
// with lists far beyond the length walked directly are compiled, and every resolved name in
// every body is compared with the walk.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/compiler/compiler_support.h"

namespace {

constexpr int Count = 40;

std::string Numbered(const char* prefix, int i) { return prefix + std::to_string(i); }

// Class A: public fields a0.., the private field v, methods ma0..; class B super A: fields
// b0.. and the method Use with arguments p0.., locals l0.. and a local a5 that shadows the
// inherited field. `extra` goes into the body of Use before its "ret".
std::string LongUnit(const std::string& extra, const std::string& outside = "") {
  std::string s = "proc b7 ret int = ret 1\nclass A = (\n";
  for (int i = 0; i < Count; ++i) s += "  public int " + Numbered("a", i) + "\n";
  s += "  private int v\n";
  for (int i = 0; i < Count; ++i) s += "  public proc " + Numbered("ma", i) + " = null\n";
  s += ")\nclass B super A = (\n";
  for (int i = 0; i < Count; ++i) s += "  public int " + Numbered("b", i) + "\n";
  s += "  public proc Use(int p0";
  for (int i = 1; i < Count; ++i) s += ", " + Numbered("p", i);
  s += ") ret int = (\n    int l0";
  for (int i = 1; i < Count; ++i) s += ", " + Numbered("l", i);
  s += "\n    int a5\n";
  for (int i = 0; i < Count; ++i) {
    s += "    " + Numbered("l", i) + " = " + Numbered("p", Count - 1 - i) + " + " +
         Numbered("a", i) + " + " + Numbered("b", (i * 7) % Count) + " + a5 + b7\n";
    s += "    " + Numbered("ma", (i * 3) % Count) + "\n";
  }
  s += extra;
  s += "    ret l0 + l39 + p0 + p39\n  )\n)\n";
  s += outside;
  return s;
}

struct TScope {
  TDefinition* Procedure;
  TDefinition* Class;
};

// Every local, argument and field of `this` named in the body resolves to the first
// definition of its name in the list it was looked up in.
void ExpectWalkAnswers(const TSyntaxTree* body, TScope scope, int* checked) {
  std::vector<const TSyntaxTree*> pending{body};
  while (!pending.empty()) {
    const TSyntaxTree* node = pending.back();
    pending.pop_back();
    if (node == nullptr) continue;
    pending.push_back(node->Left);
    pending.push_back(node->Right);
    pending.push_back(node->Middle);
    if (node->Category == ctValue && node->Kind == tkIdentifier && node->Definition) {
      if (node->SymType == stLocal) {
        EXPECT_EQ(node->Definition, scope.Procedure->Subdef2->Find(node->Value, 0));
        ++*checked;
      } else if (node->SymType == stArgument) {
        EXPECT_EQ(node->Definition, scope.Procedure->Subdef1->Find(node->Value, 0));
        ++*checked;
      }
    }
    if (node->Category == ctOperation && node->IsSymbol(syDot) && node->Left &&
        node->Left->IsWord(rwThis) && node->Right && node->Right->SymType == stField) {
      EXPECT_EQ(node->Right->Definition, scope.Class->Subdef1->Find(node->Right->Value, 0));
      ++*checked;
    }
  }
}

TEST(NameIndex, LongListsResolveAsTheWalkDoes) {
  auto compiler = CompileText(LongUnit(""));
  TDefinition* b = Named(compiler->Classes, "B");
  ASSERT_NE(b, nullptr);
  TDefinition* use = Named(b->Subdef2, "Use");
  ASSERT_NE(use, nullptr);
  int checked = 0;
  ExpectWalkAnswers(use->Code, {use, b}, &checked);
  EXPECT_GT(checked, 6 * Count);

  // Shadowing: the local a5 before the inherited field, the field b7 before the procedure.
  TTokenValue a5 = Identifier(*compiler, "a5");
  TTokenValue b7 = Identifier(*compiler, "b7");
  const TDefinition* localA5 = use->Subdef2->Find(a5, 0);
  ASSERT_NE(localA5, nullptr);
  bool sawLocalA5 = false;
  bool sawFieldB7 = false;
  std::vector<const TSyntaxTree*> pending{use->Code};
  while (!pending.empty()) {
    const TSyntaxTree* node = pending.back();
    pending.pop_back();
    if (node == nullptr) continue;
    pending.push_back(node->Left);
    pending.push_back(node->Right);
    pending.push_back(node->Middle);
    if (node->Value == a5 && node->Kind == tkIdentifier) {
      EXPECT_EQ(node->SymType, stLocal);
      EXPECT_EQ(node->Definition, localA5);
      sawLocalA5 = true;
    }
    if (node->Value == b7 && node->Kind == tkIdentifier) {
      EXPECT_EQ(node->SymType, stField);
      EXPECT_EQ(node->Definition->Parent, b);
      sawFieldB7 = true;
    }
  }
  EXPECT_TRUE(sawLocalA5);
  EXPECT_TRUE(sawFieldB7);
}

// The first definition of a name decides even where it is invisible: the inherited private
// field v hides nothing behind it, and from outside the private field is not found at all.
struct TLongFatal {
  const char* Name;
  std::string Source;
  int Message;
};

class NameIndexFatal : public testing::TestWithParam<TLongFatal> {};

TEST_P(NameIndexFatal, Diagnostic) {
  const TLongFatal& c = GetParam();
  TChildRun run = RunCompile(c.Source);
  EXPECT_EQ(run.ExitStatus, FatalStatus(c.Message)) << c.Name << "\n" << run.Output;
  EXPECT_NE(run.Output.find(std::string("Fatal: ") + std::string(MessageText(c.Message))),
            std::string::npos)
      << c.Name << "\n" << run.Output;
}

INSTANTIATE_TEST_SUITE_P(
    LongLists, NameIndexFatal,
    testing::Values(
        TLongFatal{"inherited private member", LongUnit("    v = 1\n"), 67},
        TLongFatal{"private member from outside",
                   LongUnit("", "proc q ret int = ( A o = new  ret o.v )\n"), 32},
        TLongFatal{"local named like an argument", LongUnit("    int p30\n"), 50},
        TLongFatal{"local declared twice", LongUnit("    int l33\n"), 51}));

}  // namespace
