// Definitions and syntax trees: the lookup scope rule, ancestry, Clone independence and
// long chains and deep trees that must not recurse per element.
#include <gtest/gtest.h>

#include "symbols/definition.h"
#include "symbols/syntax_tree.h"
#include "tests/symbols/stack_guard.h"

namespace {

struct TNames {
  TTree Table{"Result"};
  // With duplicates off, inserting a name again yields its existing entry. That is why names("x")
  // can be called repeatedly and still gives one value to compare with.
  TNames() { Table.AllowDuplicates = 0; }
  TTokenValue operator()(std::string_view name) { return TToken::EntryValue(Table.Insert(name)); }
};

// The definition is allocated on the heap, and the caller must delete it or link it into a list
// that is deleted.
TDefinition* Variable(TTokenValue name, std::int32_t scope) {
  return new TDefinition(ctVariable, scope, tkIdentifier, name, 1, 1);
}

TEST(DefinitionFind, FirstDefinitionOfTheNameDecides) {
  TNames names;
  TDefinition head;
  head.Append(Variable(names("y"), 2));
  TDefinition* privateX = head.Append(Variable(names("x"), 0));
  TDefinition* publicX = head.Append(Variable(names("x"), 2));
  // The private x comes first and hides the public one behind it: the search stops at the first
  // matching name and does not go on when its scope is too low.
  EXPECT_EQ(head.Find(names("x"), 2), nullptr);
  EXPECT_EQ(head.FindPublic(names("x")), nullptr);
  EXPECT_EQ(head.Find(names("x"), 0), privateX);
  // The search includes the element it starts from, so beginning at the public x finds that one.
  EXPECT_EQ(publicX->FindPublic(names("x")), publicX);
  EXPECT_EQ(head.FindPublic(names("y")), head.Next);
  EXPECT_EQ(head.Find(names("z"), 0), nullptr);
  // The head's name 0 matches nothing.
  EXPECT_EQ(head.Find(0, 0), nullptr);
}

TEST(DefinitionFind, AppendAndFindSameName) {
  TNames names;
  TDefinition* a = Variable(names("a"), 2);
  // Append returns the element just added, not the head, so its result can be kept as a pointer to
  // the new entry.
  EXPECT_EQ(a->Append(Variable(names("b"), 2))->Value, names("b"));
  EXPECT_EQ(a->Last()->Value, names("b"));
  // Short and long lists give the first element of the given list with the first shared name.
  for (int extra : {0, 40}) {
    TDefinition* other = Variable(names("c"), 2);
    for (int i = 0; i < extra; ++i) other->Append(Variable(names("f" + std::to_string(i)), 2));
    TDefinition* firstB = other->Append(Variable(names("b"), 2));
    other->Append(Variable(names("b"), 2));
    TDefinition* firstA = other->Append(Variable(names("a"), 2));
    // In the other list b stands before a, yet a is found, because the order of the calling list
    // decides. Starting from its second element looks for b and gives the first of the two.
    EXPECT_EQ(a->FindSameName(other), firstA);
    EXPECT_EQ(a->Next->FindSameName(other), firstB);
    TDefinition* none = Variable(names("q"), 2);
    EXPECT_EQ(none->FindSameName(other), nullptr);
    delete none;
    // Deleting the head frees the elements linked behind it, so firstA and firstB must not be used
    // after this.
    delete other;
  }
  delete a;
}

// A definition does not count as its own descendant, and null is nobody's ancestor. The parents
// are linked by hand, and the walk goes upwards through Parent.
TEST(DefinitionAncestry, IsDescendantOf) {
  TDefinition grandparent(ctClass, 2, tkIdentifier, 1, 0, 0);
  TDefinition parent(ctClass, 2, tkIdentifier, 2, 0, 0);
  TDefinition child(ctClass, 2, tkIdentifier, 3, 0, 0);
  parent.Parent = &grandparent;
  child.Parent = &parent;
  EXPECT_TRUE(child.IsDescendantOf(&grandparent));
  EXPECT_TRUE(child.IsDescendantOf(&parent));
  EXPECT_FALSE(child.IsDescendantOf(&child));
  EXPECT_FALSE(grandparent.IsDescendantOf(&child));
  EXPECT_FALSE(child.IsDescendantOf(nullptr));
  // A circle of parents (only a corrupt unit file makes one) ends the walk.
  TDefinition unrelated(ctClass, 2, tkIdentifier, 4, 0, 0);
  // Now child leads to parent, to grandparent and back to child. Looking for an unrelated class
  // must stop after one round, while child does meet itself on the way.
  grandparent.Parent = &child;
  EXPECT_FALSE(child.IsDescendantOf(&unrelated));
  EXPECT_TRUE(child.IsDescendantOf(&child));
  // The circle is opened again before the three objects are destroyed.
  grandparent.Parent = nullptr;
}

TEST(DefinitionClone, CopiesAreIndependentAndShareBorrowedLinks) {
  TNames names;
  // This object and klass live on the stack and are borrowed by the tree and by Parent. If
  // deleting a definition freed them, the test would release memory that did not come from the
  // heap.
  TDefinition shared(ctVariable, 2, tkIdentifier, names("v"), 9, 9);
  TDefinition klass(ctClass, 2, tkIdentifier, names("C"), 1, 1);
  auto* method = new TDefinition(ctProcedure, 2, tkIdentifier, names("m"), 2, 3);
  method->Parent = &klass;
  method->Subdef1 = Variable(names("arg"), 2);
  method->Subdef2 = Variable(names("local"), 2);
  auto* body = new TSyntaxTree(ctStatement, tkSymbol, 36, 4, 5);
  body->Left = new TSyntaxTree(ctOperation, tkSymbol, 36, 4, 6);
  body->Left->Left = new TSyntaxTree(ctValue, tkIdentifier, names("local"), 4, 7, stLocal, &shared);
  body->Left->Right = new TSyntaxTree(ctValue, tkInteger, 1, 4, 9);
  method->Code = body;
  method->Next = new TDefinition(ctProcedure, 2, tkIdentifier, names("n"), 5, 1);

  TDefinition* copy = method->Clone();
  EXPECT_NE(copy, method);
  EXPECT_NE(copy->Subdef1, method->Subdef1);
  EXPECT_NE(copy->Subdef2, method->Subdef2);
  // Both nested lists, the code and the rest of the chain are owned, so cloning one definition
  // also copies what follows it through Next.
  EXPECT_NE(copy->Next, method->Next);
  EXPECT_NE(copy->Code, method->Code);
  EXPECT_NE(copy->Code->Left->Left, body->Left->Left);
  EXPECT_EQ(copy->Parent, &klass);
  EXPECT_EQ(copy->Code->Left->Left->Definition, &shared);
  EXPECT_EQ(copy->Subdef1->Value, names("arg"));
  EXPECT_EQ(copy->Code->Left->Right->Value, 1);
  // The copy goes first and the source is read afterwards. A node shared by mistake would already
  // be freed by then.
  delete copy;
  // The source is intact after the copy is gone.
  EXPECT_EQ(method->Code->Left->Left->Value, names("local"));
  EXPECT_EQ(method->Next->Value, names("n"));
  delete method;
}

// A stub parent holds just a name under category ctNone, in place of a real class. Unlike an
// ordinary Parent link it belongs to its definition, so sharing it between copies would free it
// twice in the two deletes below.
TEST(DefinitionClone, StubParentsAreOwnedPerCopy) {
  TNames names;
  auto* member = Variable(names("x"), 2);
  member->SetStubParent(names("C"));
  TDefinition* copy = member->Clone();
  ASSERT_TRUE(copy->HasStubParent());
  EXPECT_NE(copy->Parent, member->Parent);
  EXPECT_EQ(copy->Parent->Value, names("C"));
  EXPECT_EQ(copy->Parent->Category, ctNone);
  delete member;
  delete copy;
}

TEST(SyntaxTreeClone, ThreeLevelsAreSeparate) {
  TDefinition shared;
  auto* root = new TSyntaxTree(ctOperation, tkSymbol, 26, 1, 1);
  root->Left = new TSyntaxTree(ctOperation, tkSymbol, 28, 1, 2);
  root->Left->Left = new TSyntaxTree(ctValue, tkInteger, 2, 1, 3);
  root->Left->Middle = new TSyntaxTree(ctValue, tkInteger, 3, 1, 4);
  root->Right = new TSyntaxTree(ctValue, tkIdentifier, 7, 1, 5, stLocal, &shared);
  TSyntaxTree* copy = root->Clone();
  // The original is deleted before the copy is read, so a branch still shared with it would be
  // caught. The definition is borrowed and outlives both trees.
  delete root;
  EXPECT_EQ(copy->Left->Left->Value, 2);
  EXPECT_EQ(copy->Left->Middle->Value, 3);
  EXPECT_EQ(copy->Right->Definition, &shared);
  delete copy;
}

constexpr int LongChain = 1000000;

// Destroying and cloning a million-entry list and a million-level tree on a 256 KB stack.
TEST(LongChains, DestroyAndCloneWithoutRecursion) {
  // 256 KB shared among a million nested calls is about a quarter of a byte for each, so code that
  // recurses once per element cannot finish here.
  RunWithSmallStack([] {
    auto* head = new TDefinition;
    TDefinition* last = head;
    // The inner assignment links the new element behind the old last one, then the outer one moves
    // on to it.
    for (int i = 0; i < LongChain; ++i) last = last->Next = new TDefinition(ctConstant, 2, tkInteger, i, i, 0);
    // One nested list beside the long chain makes the walk handle a side branch as well.
    head->Next->Subdef1 = new TDefinition;
    TDefinition* copy = head->Clone();
    int count = 0;
    for (TDefinition* d = copy; d; d = d->Next) ++count;
    // The head itself accounts for the extra one.
    EXPECT_EQ(count, LongChain + 1);
    delete head;
    delete copy;

    auto* root = new TSyntaxTree(ctStatement, tkInteger, 0, 0, 0);
    TSyntaxTree* node = root;
    for (int i = 0; i < LongChain; ++i) node = node->Left = new TSyntaxTree(ctOperation, tkSymbol, 26, i, 0);
    // The clone is made first, because the original tree is about to be handed over and destroyed.
    TSyntaxTree* treeCopy = root->Clone();
    auto* constant = new TDefinition(ctConstant, 2, tkInteger, 0, 0, 0);
    // The definition takes ownership of the tree, so deleting it tests that a deep tree is also
    // freed without recursion when reached through Code.
    constant->Code = root;
    delete constant;
    int depth = 0;
    for (TSyntaxTree* n = treeCopy; n; n = n->Left) ++depth;
    EXPECT_EQ(depth, LongChain + 1);
    delete treeCopy;
  });
}

}  // namespace
