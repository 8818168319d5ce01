// The "-d" listings of definitions and trees, byte for byte with CR LF. Numbers that are
// addresses are taken from the records themselves.
#include <gtest/gtest.h>

#include <string>

#include "lexer/token_stream.h"
#include "symbols/definition.h"
#include "symbols/syntax_tree.h"
#include "tests/symbols/stack_guard.h"

namespace {

// Print shows a record's address as a signed decimal number, so the pointer goes through
// std::intptr_t to give the same digits.
std::string Number(const void* record) {
  return std::to_string(reinterpret_cast<std::intptr_t>(record));
}
std::string Number(TTokenValue value) { return std::to_string(value); }

// Holds the four tables that Print takes, so one object can be passed to the listing helpers. Each
// test builds its own, which keeps entries from leaking between tests.
struct TTables {
  TSymbols Symbols;
  TReservedWords ReservedWords;
  TTree Identifiers{"Result"};
  TTree Strings{""};
  TTables() {
    // With duplicates off, inserting a text again gives the entry already there. The tests depend
    // on this: they call Name("C") repeatedly and expect one and the same number.
    Identifiers.AllowDuplicates = 0;
    Strings.AllowDuplicates = 0;
  }
  TTokenValue Name(std::string_view text) { return TToken::EntryValue(Identifiers.Insert(text)); }
  TTokenValue Text(std::string_view text) { return TToken::EntryValue(Strings.Insert(text)); }
};

// Passing nullptr for tables calls Print with the depth alone, which is how the tests get the
// listing that shows numbers instead of texts. The depth counts levels, each two spaces wide.
std::string ListDefinition(const TDefinition& definition, TTables* tables, std::int32_t depth = 0) {
  return CaptureConsole([&] {
    if (tables) {
      definition.Print(depth, &tables->Symbols, &tables->ReservedWords, &tables->Identifiers, &tables->Strings);
    } else {
      definition.Print(depth);
    }
  });
}

std::string ListTree(const TSyntaxTree& node, TTables* tables, std::int32_t depth = 0) {
  return CaptureConsole([&] {
    if (tables) {
      node.Print(depth, &tables->Symbols, &tables->ReservedWords, &tables->Identifiers, &tables->Strings);
    } else {
      node.Print(depth);
    }
  });
}

TEST(Listing, ListHeadAndFlags) {
  TDefinition head;
  // The two numbers after the slashes are the position, line then column; a default definition has
  // zeros throughout.
  EXPECT_EQ(ListDefinition(head, nullptr),
            "Unknown = \"Unknown token, type = #0\" // 0, 0, scope: 0, flags: 0x0, #" + Number(&head) + "\r\n");
  TDefinition flagged;
  // Flags are listed in hexadecimal: 66 is 4 * 16 + 2, hence 0x42.
  flagged.Flags = 66;
  // A unit has no category word of its own in the listing, so the line still begins with Unknown.
  flagged.Category = ctUnit;
  EXPECT_EQ(ListDefinition(flagged, nullptr, 2),
            "    Unknown = \"Unknown token, type = #0\" // 0, 0, scope: 0, flags: 0x42, #" +
                Number(&flagged) + "\r\n");
}

TEST(Listing, ConstantWithValueTree) {
  TTables tables;
  TTokenValue n = tables.Name("N");
  TDefinition constant(ctConstant, 2, tkIdentifier, n, 3, 7);
  constant.Type = tyInt;
  // The code tree opens at the definition's own depth and its nodes stand one level deeper. Their
  // lines carry a position but no scope or flags.
  constant.Code = new TSyntaxTree(ctValue, tkInteger, 5, 3, 11);
  constant.Code->Type = tyInt;
  std::string expected = "Constant = \"Identifier 'N', #" + Number(n) +
                         ", type = #2\" // 3, 7, scope: 2, flags: 0x0, #" + Number(&constant) +
                         "\r\nCode = (\r\n  Value = \"Integer 5, type = #2\" // 3, 11\r\n)\r\n";
  EXPECT_EQ(ListDefinition(constant, &tables), expected);
  // Without tables only numbers are shown.
  std::string bare = "Constant = \"Identifier #" + Number(n) + ", type = #2\" // 3, 7, scope: 2, flags: 0x0, #" +
                     Number(&constant) + "\r\nCode = (\r\n  Value = \"Integer 5, type = #2\" // 3, 11\r\n)\r\n";
  EXPECT_EQ(ListDefinition(constant, nullptr), bare);
}

TEST(Listing, ChildrenInOrderAndNextOneLevelDeeper) {
  TTables tables;
  TDefinition klass(ctClass, 2, tkIdentifier, tables.Name("C"), 1, 7);
  TDefinition* method = new TDefinition(ctProcedure, 1, tkReservedWord, rwCreate, 2, 3);
  // The parent is listed as a single line with its name and address. It is not descended into, so
  // klass's own contents do not appear under the method.
  method->Parent = &klass;
  method->Flags = dfVirtual | ccCdecl;
  // tyObject alone is 5; joined with tyArray the type prints as 13. The class name from TypeName
  // comes before that number when the identifier table is given.
  method->Type = tyObject | tyArray;
  method->TypeName = tables.Name("C");
  method->Subdef1 = new TDefinition(ctVariable, 2, tkIdentifier, tables.Name("a"), 2, 10);
  method->Subdef2 = new TDefinition(ctVariable, 2, tkIdentifier, tables.Name("Result"), 2, 3);
  // Next is bracketed and indented like a child, so each following entry of a list moves one level
  // to the right.
  method->Next = new TDefinition(ctProcedure, 0, tkIdentifier, tables.Name("p"), 4, 1);
  // The external name is set here, yet the expected lines for p contain nothing of it: the listing
  // leaves it out.
  method->Next->ExternalName = tables.Text("x");
  std::string c = Number(tables.Name("C"));
  std::string expected =
      "  Procedure = \"Reserved word 'create', #8, type = 'C', #13\" // 2, 3, scope: 1, flags: 0x43, #" +
      Number(method) + "\r\n" +
      "  Parent = \"Identifier 'C', #" + c + "\" // definition = #" + Number(&klass) + "\r\n" +
      "  Subdef1 = (\r\n" +
      "    Variable = \"Identifier 'a', #" + Number(tables.Name("a")) + ", type = #0\" // 2, 10, scope: 2, flags: 0x0, #" +
      Number(method->Subdef1) + "\r\n" +
      "  )\r\n" +
      "  Subdef2 = (\r\n" +
      "    Variable = \"Identifier 'Result', #" + Number(tables.Name("Result")) +
      ", type = #0\" // 2, 3, scope: 2, flags: 0x0, #" + Number(method->Subdef2) + "\r\n" +
      "  )\r\n" +
      "  Next = (\r\n" +
      "    Procedure = \"Identifier 'p', #" + Number(tables.Name("p")) +
      ", type = #0\" // 4, 1, scope: 0, flags: 0x0, #" + Number(method->Next) + "\r\n" +
      "  )\r\n";
  EXPECT_EQ(ListDefinition(*method, &tables, 1), expected);
  // Without the identifier table the parent and the class name show numbers only.
  std::string bare = ListDefinition(*method, nullptr, 0);
  EXPECT_NE(bare.find("Procedure = \"Reserved word #8, type = #13\""), std::string::npos);
  EXPECT_NE(bare.find("Parent = \"Identifier #" + c + "\" // definition = #"), std::string::npos);
  // klass lives on the stack, so deleting the method must leave its Parent alone.
  delete method;
}

TEST(Listing, TokenDescriptions) {
  TTables tables;
  struct TCase {
    std::int32_t kind;
    TTokenValue value;
    std::string withTables;
    std::string without;
  };
  TTokenValue text = tables.Text("hi");
  // Integers and characters need no table, so both columns agree. A value without an entry, such
  // as symbol 50 or reserved word -1, becomes "unknown" but keeps its number, while an unknown
  // kind like 9 shows no number at all.
  const TCase cases[] = {
      {tkInteger, -12, "Integer -12", "Integer -12"},
      {tkCharacter, 'A', "Character 'A', #65", "Character 'A', #65"},
      {tkString, text, "String constant 'hi', #" + Number(text), "String constant #" + Number(text)},
      {tkString, 0, "String constant unknown, #0", "String constant #0"},
      {tkSymbol, 26, "Symbol '+', #26", "Symbol #26"},
      {tkSymbol, 50, "Symbol unknown, #50", "Symbol #50"},
      {tkReservedWord, 55, "Reserved word 'while', #55", "Reserved word #55"},
      {tkReservedWord, -1, "Reserved word unknown, #-1", "Reserved word #-1"},
      {tkIdentifier, 0, "Identifier unknown, #0", "Identifier #0"},
      {9, 4, "Unknown token", "Unknown token"},
  };
  for (const TCase& c : cases) {
    TSyntaxTree node(ctOperation, c.kind, c.value, 1, 2);
    // Only identifier nodes end with a symtype. No definition is attached here, so the definition
    // part is missing too.
    std::string tail = c.kind == tkIdentifier ? ", symtype = 0\r\n" : "\r\n";
    EXPECT_EQ(ListTree(node, &tables), "Operation = \"" + c.withTables + ", type = #0\" // 1, 2" + tail);
    EXPECT_EQ(ListTree(node, nullptr), "Operation = \"" + c.without + ", type = #0\" // 1, 2" + tail);
  }
}

TEST(Listing, TreeChildrenLeftMiddleRightAndSymType) {
  TTables tables;
  TDefinition local(ctVariable, 2, tkIdentifier, tables.Name("i"), 1, 1);
  TSyntaxTree root(ctStatement, tkReservedWord, rwFor, 5, 1);
  // With a definition attached, the line adds its address after the symtype; the definition itself
  // is not listed.
  root.Left = new TSyntaxTree(ctValue, tkIdentifier, tables.Name("i"), 5, 5, stLocal, &local);
  root.Left->Type = tyObject;
  root.Right = new TSyntaxTree(ctValue, tkInteger, 9, 5, 12);
  // Middle is assigned after Right but must be listed before it: the order comes from the fields,
  // not from when they were filled.
  root.Middle = new TSyntaxTree(ctSubstatement, tkSymbol, 36, 5, 7);
  // Category 7 has no word and string value 0 has no text, so both fallbacks appear in one line.
  root.Middle->Left = new TSyntaxTree(7, tkString, 0, 5, 8);
  std::string i = Number(tables.Name("i"));
  std::string expected = "Statement = \"Reserved word 'for', #21, type = #0\" // 5, 1\r\n"
                         "Left = (\r\n"
                         "  Value = \"Identifier 'i', #" + i + ", type = #5\" // 5, 5, symtype = 1, definition = #" +
                         Number(&local) + "\r\n"
                         ")\r\n"
                         "Middle = (\r\n"
                         "  Substatement = \"Symbol '=', #36, type = #0\" // 5, 7\r\n"
                         "  Left = (\r\n"
                         "    Unknown = \"String constant unknown, #0, type = #0\" // 5, 8\r\n"
                         "  )\r\n"
                         ")\r\n"
                         "Right = (\r\n"
                         "  Value = \"Integer 9, type = #0\" // 5, 12\r\n"
                         ")\r\n";
  EXPECT_EQ(ListTree(root, &tables), expected);
}

// A long list indents one level deeper per entry; printing it must not recurse per entry.
// The output grows with the square of the length, so the list is shorter than elsewhere,
// yet long enough to overflow the 256 KB stack of a listing that recursed.
TEST(Listing, LongListAndDeepTreeDoNotRecurse) {
  constexpr int length = 20000;
  // 256 KB shared among 20000 levels is about 13 bytes each, too little for any call frame.
  RunWithSmallStack([] {
    auto* head = new TDefinition;
    TDefinition* last = head;
    // The new entry is stored in the old last's Next before last moves on to it, so appending
    // needs no walk.
    for (int i = 0; i < length; ++i) last = last->Next = new TDefinition(ctConstant, 2, tkInteger, i, i, 0);
    auto* root = new TSyntaxTree(ctOperation, tkSymbol, 26, 0, 0);
    TSyntaxTree* node = root;
    for (int i = 0; i < length; ++i) node = node->Left = new TSyntaxTree(ctOperation, tkSymbol, 26, i, 0);
    // Entry k is indented by 2k spaces, which makes about 400 million bytes for the entry lines
    // alone. The output is therefore discarded rather than read back into a string.
    CaptureConsole(
        [&] {
          head->Print();
          root->Print();
        },
        true);
    // Deleting inside the thread holds the destructors to the same small stack, so they must not
    // recurse per entry either.
    delete head;
    delete root;
  });
  // The last entry's line is indented by two spaces per level.
  TDefinition a;
  a.Next = new TDefinition;
  a.Next->Next = new TDefinition;
  std::string text = ListDefinition(a, nullptr);
  // The leading line break pins the indentation to exactly four spaces, the third entry being at
  // level 2.
  EXPECT_NE(text.find("\r\n    Unknown = "), std::string::npos);
  // The brackets close from the inside out, the inner one at level 1 and the outer at level 0.
  EXPECT_NE(text.find("\r\n  )\r\n)\r\n"), std::string::npos);
}

}  // namespace
