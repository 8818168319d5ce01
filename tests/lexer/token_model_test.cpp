// TToken and TTokenStack: copies, the order of the push-back stack, ownership of popped
// tokens, release of a very deep stack, and the debug line of Print.
#include <gtest/gtest.h>

#include "lexer/token.h"
#include "support/services.h"
#include "tests/lexer/lexer_support.h"

namespace {

// Checks the token as a plain value of four fields and the stack that holds tokens pushed back.
// Make builds the tokens, the stack tests push and pop them while changing the originals, and the
// Print tests run in a child process so that its standard output can be captured. The tests rely
// on the stack copying at Push and handing ownership over at Pop.
TToken Make(std::int32_t line, std::int32_t position, std::int32_t kind, TTokenValue value) {
  TToken token;
  token.Line = line;
  token.Position = position;
  token.Kind = kind;
  token.Value = value;
  return token;
}

TEST(TokenTest, NewTokenIsZeroAndAssignCopiesAllFour) {
  TToken token;
  EXPECT_EQ(token.Line, 0);
  EXPECT_EQ(token.Position, 0);
  EXPECT_EQ(token.Kind, tkNone);
  EXPECT_EQ(token.Value, 0);
  TToken source = Make(3, 7, tkSymbol, 39);
  token.Assign(&source);
  EXPECT_EQ(token.Line, 3);
  EXPECT_EQ(token.Position, 7);
  EXPECT_EQ(token.Kind, tkSymbol);
  EXPECT_EQ(token.Value, 39);
  // Assigning from null is allowed and leaves the token as it was.
  token.Assign(nullptr);
  EXPECT_EQ(token.Line, 3);
}

TEST(TokenStackTest, PopsInReverseOrderAsSeparateCopies) {
  TTokenStack stack;
  EXPECT_EQ(stack.Pop(), nullptr);
  TToken a = Make(1, 1, tkIdentifier, 100);
  TToken b = Make(2, 5, tkInteger, 7);
  stack.Push(&a);
  stack.Push(&b);
  // The originals change after the push; the old values must still come out, which proves that the
  // stack holds copies.
  a.Line = 99;
  b.Value = 99;
  TToken* first = stack.Pop();
  TToken* second = stack.Pop();
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(first, &b);
  EXPECT_EQ(first->Line, 2);
  EXPECT_EQ(first->Value, 7);
  EXPECT_EQ(second->Line, 1);
  EXPECT_EQ(second->Value, 100);
  EXPECT_TRUE(stack.IsEmpty());
  EXPECT_EQ(stack.Pop(), nullptr);
  // A popped token belongs to the caller, who has to delete it.
  delete first;
  delete second;
}

TEST(TokenStackTest, ReleasesAMillionCellsWithoutDeepRecursion) {
  auto* stack = new TTokenStack;
  TToken token = Make(1, 1, tkInteger, 1);
  // Releasing the cells by one nested call each would need a million stack frames and overflow the
  // call stack, so the destructor has to work in a loop.
  for (int i = 0; i < 1000000; ++i) stack->Push(&token);
  delete stack;
}

TEST(TokenTest, PrintWritesOneDebugLine) {
  TChildRun run = RunInChild([] {
    Make(3, 7, tkSymbol, 39).Print();
    Make(1, 2, tkInteger, -5).Print();
    Make(4, 1, tkCharacter, 65).Print();
    Make(5, 9, tkReservedWord, 55).Print();
    Make(6, 3, tkNone, 12).Print();
    // Kind 42 is none of the known kinds and must print like tkNone.
    Make(6, 4, 42, 12).Print();
  });
  EXPECT_EQ(run.ExitStatus, 0);
  EXPECT_EQ(run.Output,
            "Line = 3, Position = 7: Symbol, index = 39\r\n"
            "Line = 1, Position = 2: Integer number = -5\r\n"
            "Line = 4, Position = 1: Character, code = 65\r\n"
            "Line = 5, Position = 9: Reserved word, index = 55\r\n"
            "Line = 6, Position = 3: Unknown kind of token\r\n"
            "Line = 6, Position = 4: Unknown kind of token\r\n");
}

TEST(TokenTest, PrintOfAnEntryWritesItsFullIdentity) {
  TTree table(std::string_view("x"));
  // The value of such a token is the address of its table entry. The expected text goes through
  // intptr_t because a 32-bit number would lose the upper half on a 64-bit platform.
  TToken token = Make(1, 1, tkIdentifier, TToken::EntryValue(&table));
  TChildRun run = RunInChild([&] { token.Print(); });
  EXPECT_EQ(run.Output, "Line = 1, Position = 1: Identifier, index = " +
                            std::to_string(reinterpret_cast<std::intptr_t>(&table)) + "\r\n");
}

}  // namespace
