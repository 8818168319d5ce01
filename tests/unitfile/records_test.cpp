// Definition and tree records of compiled unit files: the exact bytes of a small unit and of
// a chain of megabytes, round trips, the skipping rule for imported definitions, several
// chains written as one, a stream failing during a write, and corrupt, truncated, huge and
// deeply nested records generated here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "lexer/token_stream.h"
#include "support/services.h"
#include "support/streams.h"
#include "symbols/definition.h"
#include "symbols/syntax_tree.h"
#include "tests/symbols/stack_guard.h"

namespace {

using TBytes = std::vector<unsigned char>;

struct TNames {
  TTree Identifiers{"Result"};
  TTree Strings{""};
  TNames() {
    Identifiers.AllowDuplicates = 0;
    Strings.AllowDuplicates = 0;
  }
  TTokenValue Name(std::string_view text) { return TToken::EntryValue(Identifiers.Insert(text)); }
  TTokenValue Text(std::string_view text) { return TToken::EntryValue(Strings.Insert(text)); }
};

std::string_view TextOf(TTokenValue value) {
  const TString* key = TTree::KeyOf(reinterpret_cast<const TTree*>(value));
  return key ? key->View() : std::string_view("<none>");
}

// Little-endian builder for expected bytes.
struct TBuilder {
  TBytes Bytes;
  TBuilder& Int(std::uint32_t v) {
    for (int i = 0; i < 4; ++i) Bytes.push_back(static_cast<unsigned char>(v >> (8 * i)));
    return *this;
  }
  TBuilder& Text(std::string_view text) {
    Int(TagString).Int(static_cast<std::uint32_t>(text.size()));
    Bytes.insert(Bytes.end(), text.begin(), text.end());
    return *this;
  }
  TBuilder& Raw(std::string_view text) {
    Bytes.insert(Bytes.end(), text.begin(), text.end());
    return *this;
  }
  // An empty list head: every field 0, no successor.
  TBuilder& EmptyHead(std::uint32_t next = 0) {
    Int(TagDefinition);
    for (int i = 0; i < 4; ++i) Int(0);  // Line, Position, Kind, Value
    for (int i = 0; i < 4; ++i) Int(0);  // Category, Scope, Flags, Type
    Int(0).Int(0);                       // ExternalName, Parent
    Int(0).Int(0).Int(next);             // Subdef1, Subdef2, Next
    if (next == 0) Int(EndTag);
    return *this;
  }
  static constexpr std::uint32_t EndTag = 0x6BF6B22Cu;
};

TBytes Contents(TMemoryStream& stream) {
  TBytes bytes(static_cast<std::size_t>(stream.GetSize()));
  stream.SetPosition(0);
  if (!bytes.empty()) stream.Read(bytes.data(), static_cast<std::int32_t>(bytes.size()));
  stream.SetPosition(0);
  return bytes;
}

void Load(TMemoryStream& stream, const TBytes& bytes) {
  if (!bytes.empty()) stream.Write(bytes.data(), static_cast<std::int32_t>(bytes.size()));
  stream.SetPosition(0);
}

TEST(UnitRecords, SingleConstantUnitBytes) {
  TNames names;
  TDefinition units, constants, procedures, classes;
  auto* a = new TDefinition(ctConstant, 2, tkIdentifier, names.Name("a"), 1, 7);
  a->Type = tyInt;
  a->Code = new TSyntaxTree(ctValue, tkInteger, 1, 1, 11);
  a->Code->Type = tyInt;
  constants.Next = a;

  TMemoryStream stream;
  stream.Write("Vorlan/02 Symbol Table\x1A", 23);
  for (const TDefinition* list : {&units, &constants, &procedures, &classes}) {
    ASSERT_TRUE(list->Write(&stream, &names.Identifiers, &names.Strings));
  }
  TBuilder expected;
  expected.Raw("Vorlan/02 Symbol Table\x1A").EmptyHead().EmptyHead(1);
  expected.Int(TagDefinition).Int(1).Int(7).Int(tkIdentifier).Text("a");
  expected.Int(ctConstant).Int(2).Int(0).Int(tyInt).Int(0).Int(0);
  expected.Int(TagSyntaxTree).Int(1).Int(11).Int(tkInteger).Int(1).Int(ctValue).Int(0).Int(tyInt);
  expected.Int(0).Int(0).Int(0);
  expected.Int(0).Int(0).Int(0).Int(TBuilder::EndTag);
  expected.Int(TBuilder::EndTag).EmptyHead().EmptyHead();
  EXPECT_EQ(Contents(stream), expected.Bytes);
}

// The lists of a unit that uses every kind of definition, with some imported entries.
struct TSampleUnit {
  TNames& Names;
  TDefinition Constants, Procedures, Classes;
  explicit TSampleUnit(TNames& names) : Names(names) {
    auto* k = Constants.Append(new TDefinition(ctConstant, 2, tkIdentifier, names.Name("k"), 2, 7));
    k->Type = tyStr;
    k->Code = new TSyntaxTree(ctOperation, tkSymbol, 26, 2, 11);
    k->Code->Left = new TSyntaxTree(ctValue, tkString, names.Text("ab"), 2, 11);
    k->Code->Right = new TSyntaxTree(ctValue, tkIdentifier, names.Name("q"), 2, 16, stLocal, k);
    k->Code->Right->Type = tyObject;
    k->Code->Right->TypeName = names.Name("Base");
    k->Code->Middle = new TSyntaxTree(ctValue, tkCharacter, 'z', 2, 20);
    auto* imported = Constants.Append(new TDefinition(ctConstant, 2, tkIdentifier, names.Name("old"), 1, 1));
    imported->Flags = dfImported;
    auto* bare = Constants.Append(new TDefinition(ctConstant, 2, tkIdentifier, names.Name("bare"), 3, 7));
    bare->Type = tyObject;

    auto* p = Procedures.Append(new TDefinition(ctProcedure, 0, tkIdentifier, names.Name("p"), 4, 6));
    p->Flags = dfExtern | ccStdcall;
    p->Type = tyInt | tyArray;
    p->ExternalName = names.Text("_p@8");
    p->Subdef1 = new TDefinition(ctVariable, 2, tkIdentifier, names.Name("x"), 4, 12);
    p->Subdef1->Type = tyInt;
    p->Subdef1->Next = new TDefinition(ctVariable, 2, tkIdentifier, names.Name("o"), 4, 19);
    p->Subdef1->Next->Type = tyObject;
    p->Subdef1->Next->TypeName = names.Name("Base");
    p->Subdef2 = new TDefinition(ctVariable, 2, tkIdentifier, names.Name("Result"), 4, 6);
    p->Code = new TSyntaxTree(ctStatement, tkReservedWord, rwRet, 5, 3);
    auto* importedProcedure = Procedures.Append(new TDefinition(ctProcedure, 2, tkIdentifier, names.Name("ip"), 1, 1));
    importedProcedure->Flags = dfImported | ccCdecl;

    auto* importedClass = Classes.Append(new TDefinition(ctClass, 2, tkIdentifier, names.Name("Base"), 1, 1));
    importedClass->Flags = dfImported;
    auto* d = Classes.Append(new TDefinition(ctClass, 2, tkIdentifier, names.Name("D"), 6, 7));
    d->Parent = importedClass;
    d->Subdef1 = new TDefinition(ctVariable, 1, tkIdentifier, names.Name("inherited"), 1, 1);
    d->Subdef1->Flags = dfImported;
    d->Subdef1->Parent = importedClass;
    d->Subdef1->Next = new TDefinition(ctVariable, 0, tkIdentifier, names.Name("own"), 7, 5);
    d->Subdef1->Next->Parent = d;
    d->Subdef2 = new TDefinition(ctProcedure, 2, tkReservedWord, rwCreate, 8, 5);
    d->Subdef2->Parent = d;
    d->Subdef2->Flags = dfVirtual | ccCdecl;
    d->Subdef2->Subdef1 = new TDefinition(ctVariable, 2, tkIdentifier, names.Name("n"), 8, 12);
    d->Subdef2->Subdef2 = new TDefinition(ctVariable, 2, tkIdentifier, names.Name("local"), 9, 5);
  }
};

TEST(UnitRecords, RoundTripKeepsHeadingsAndFlagsImported) {
  TNames writer;
  TSampleUnit unit(writer);
  TMemoryStream stream;
  for (const TDefinition* list : {&unit.Constants, &unit.Procedures, &unit.Classes}) {
    ASSERT_TRUE(list->Write(&stream, &writer.Identifiers, &writer.Strings));
  }
  stream.SetPosition(0);
  TNames reader;
  TDefinition constants, procedures, classes;
  ASSERT_TRUE(constants.Read(&stream, &reader.Identifiers, &reader.Strings));
  ASSERT_TRUE(procedures.Read(&stream, &reader.Identifiers, &reader.Strings));
  ASSERT_TRUE(classes.Read(&stream, &reader.Identifiers, &reader.Strings));
  EXPECT_TRUE(stream.Eof());

  // Constants: k with its tree, then bare; the imported "old" is skipped.
  EXPECT_EQ(constants.Flags, dfImported);
  TDefinition* k = constants.Next;
  ASSERT_NE(k, nullptr);
  EXPECT_EQ(TextOf(k->Value), "k");
  EXPECT_EQ(k->Flags, dfImported);
  EXPECT_EQ(k->Type, tyStr);
  ASSERT_NE(k->Code, nullptr);
  EXPECT_EQ(k->Code->Value, 26);
  EXPECT_EQ(TextOf(k->Code->Left->Value), "ab");
  EXPECT_EQ(reinterpret_cast<TTree*>(k->Code->Left->Value)->Key->View(), "ab");
  EXPECT_EQ(TextOf(k->Code->Right->Value), "q");
  EXPECT_EQ(k->Code->Right->SymType, stLocal);
  EXPECT_EQ(k->Code->Right->Definition, nullptr);
  EXPECT_EQ(TextOf(k->Code->Right->TypeName), "Base");
  EXPECT_EQ(k->Code->Middle->Value, 'z');
  EXPECT_EQ(k->Code->Middle->Line, 2);
  EXPECT_EQ(k->Code->Middle->Position, 20);
  TDefinition* bare = k->Next;
  ASSERT_NE(bare, nullptr);
  EXPECT_EQ(TextOf(bare->Value), "bare");
  EXPECT_EQ(bare->Code, nullptr);
  EXPECT_EQ(bare->TypeName, 0);
  EXPECT_EQ(bare->Next, nullptr);

  // Procedures: the heading with its arguments; locals and body are not stored.
  TDefinition* p = procedures.Next;
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(TextOf(p->Value), "p");
  EXPECT_EQ(p->Flags, dfExtern | ccStdcall | dfImported);
  EXPECT_EQ(p->Type, tyInt | tyArray);
  EXPECT_EQ(TextOf(p->ExternalName), "_p@8");
  EXPECT_EQ(p->Subdef2, nullptr);
  EXPECT_EQ(p->Code, nullptr);
  ASSERT_NE(p->Subdef1, nullptr);
  EXPECT_EQ(TextOf(p->Subdef1->Value), "x");
  EXPECT_EQ(TextOf(p->Subdef1->Next->TypeName), "Base");
  EXPECT_EQ(p->Subdef1->Next->Flags, dfImported);
  // The imported unit-level procedure was skipped, but field 16 announced it.
  ASSERT_NE(p->Next, nullptr);
  EXPECT_EQ(p->Next->Category, ctNone);
  EXPECT_EQ(p->Next->Value, 0);
  EXPECT_EQ(p->Next->Flags, 0);

  // Classes: the imported Base is skipped; D keeps its members (the inherited one too) and
  // its methods as headings; parents are name stubs.
  TDefinition* d = classes.Next;
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(TextOf(d->Value), "D");
  ASSERT_TRUE(d->HasStubParent());
  EXPECT_EQ(d->Parent->Category, ctNone);
  EXPECT_EQ(TextOf(d->Parent->Value), "Base");
  ASSERT_NE(d->Subdef1, nullptr);
  EXPECT_EQ(TextOf(d->Subdef1->Value), "inherited");
  EXPECT_EQ(d->Subdef1->Scope, 1);
  EXPECT_EQ(TextOf(d->Subdef1->Parent->Value), "Base");
  EXPECT_EQ(TextOf(d->Subdef1->Next->Value), "own");
  EXPECT_EQ(TextOf(d->Subdef1->Next->Parent->Value), "D");
  TDefinition* create = d->Subdef2;
  ASSERT_NE(create, nullptr);
  EXPECT_EQ(create->Kind, tkReservedWord);
  EXPECT_EQ(create->Value, rwCreate);
  EXPECT_EQ(create->Flags, dfVirtual | ccCdecl | dfImported);
  EXPECT_EQ(create->Line, 8);
  EXPECT_EQ(TextOf(create->Subdef1->Value), "n");
  EXPECT_EQ(create->Subdef2, nullptr);
}

TEST(UnitRecords, NamesWithoutTextAndTreeRecords) {
  TNames names;
  TTree otherTable("elsewhere");
  struct TCase {
    TTokenValue value;
    bool readsBack;
  };
  // The null entry travels as 0 and 0; an entry of another table as 0 and its low bits,
  // which a reader refuses rather than taking a number for a name-table reference.
  for (TCase c : {TCase{0, true}, TCase{TToken::EntryValue(&otherTable), false}}) {
    TDefinition definition(ctVariable, 2, tkIdentifier, c.value, 1, 2);
    definition.Type = tyObject;
    TMemoryStream stream;
    ASSERT_TRUE(definition.Write(&stream, &names.Identifiers, &names.Strings));
    TBytes bytes = Contents(stream);
    TBuilder prefix;
    prefix.Int(TagDefinition).Int(1).Int(2).Int(tkIdentifier).Int(0).Int(static_cast<std::uint32_t>(c.value));
    prefix.Int(ctVariable).Int(2).Int(0).Int(tyObject).Int(0);
    ASSERT_GE(bytes.size(), prefix.Bytes.size());
    EXPECT_TRUE(std::equal(prefix.Bytes.begin(), prefix.Bytes.end(), bytes.begin()));
    TDefinition read;
    EXPECT_EQ(read.Read(&stream, &names.Identifiers, &names.Strings), c.readsBack);
    if (c.readsBack) {
      EXPECT_EQ(read.Value, 0);
      EXPECT_EQ(read.TypeName, 0);
    }
  }
  // A tree read back keeps its places and has no Definition.
  TDefinition anything;
  TSyntaxTree node(ctSubstatement, tkReservedWord, rwElse, 3, 4, stMethod, &anything);
  node.Right = new TSyntaxTree(ctValue, tkInteger, -5, 3, 9);
  TMemoryStream stream;
  ASSERT_TRUE(node.Write(&stream, &names.Identifiers, &names.Strings));
  stream.SetPosition(0);
  TSyntaxTree read;
  read.Left = new TSyntaxTree;
  ASSERT_TRUE(read.Read(&stream, &names.Identifiers, &names.Strings));
  EXPECT_EQ(read.Left, nullptr);
  EXPECT_EQ(read.Middle, nullptr);
  ASSERT_NE(read.Right, nullptr);
  EXPECT_EQ(read.Right->Value, -5);
  EXPECT_EQ(read.SymType, stMethod);
  EXPECT_EQ(read.Definition, nullptr);
  EXPECT_FALSE(read.Write(nullptr, nullptr, nullptr));
}

// Every prefix of a valid record and every single corrupted byte yields a result, never a
// crash; prefixes always fail; a wrong tag fails without consuming anything.
TEST(UnitRecords, TruncatedAndCorruptedRecords) {
  TNames writer;
  TSampleUnit unit(writer);
  TMemoryStream stream;
  ASSERT_TRUE(unit.Classes.Write(&stream, &writer.Identifiers, &writer.Strings));
  ASSERT_TRUE(unit.Constants.Write(&stream, &writer.Identifiers, &writer.Strings));
  TBytes whole = Contents(stream);
  TMemoryStream first;
  ASSERT_TRUE(unit.Classes.Write(&first, &writer.Identifiers, &writer.Strings));
  std::size_t classesSize = static_cast<std::size_t>(first.GetSize());
  for (std::size_t length = 0; length < classesSize; ++length) {
    TMemoryStream cut;
    Load(cut, TBytes(whole.begin(), whole.begin() + static_cast<long>(length)));
    TNames reader;
    TDefinition head;
    EXPECT_FALSE(head.Read(&cut, &reader.Identifiers, &reader.Strings)) << length;
  }
  for (std::size_t at = 0; at < whole.size(); ++at) {
    for (unsigned char value : {0x00, 0xFF, 0x7F}) {
      TBytes bad = whole;
      bad[at] = value;
      TMemoryStream corrupted;
      Load(corrupted, bad);
      TNames reader;
      TDefinition head;
      head.Read(&corrupted, &reader.Identifiers, &reader.Strings);
    }
  }
  TBytes wrongTag = whole;
  wrongTag[0] ^= 1;
  TMemoryStream wrong;
  Load(wrong, wrongTag);
  TDefinition head;
  EXPECT_FALSE(head.Read(&wrong, &writer.Identifiers, &writer.Strings));
  EXPECT_EQ(wrong.GetPosition(), 0);
  TSyntaxTree node;
  EXPECT_FALSE(node.Read(&wrong, &writer.Identifiers, &writer.Strings));
  EXPECT_EQ(wrong.GetPosition(), 0);
}

// Every field of a chain, its sub-lists and trees, with names as their texts, so that reads
// into different name tables compare equal.
std::string Describe(const TSyntaxTree* node) {
  if (node == nullptr) return "-";
  std::string name = node->Kind == tkString || node->Kind == tkIdentifier
                         ? std::string(TextOf(node->Value))
                         : std::to_string(node->Value);
  return "(" + std::to_string(node->Line) + "," + std::to_string(node->Position) + "," +
         std::to_string(node->Kind) + "," + name + "," + std::to_string(node->Category) + "," +
         std::to_string(node->SymType) + "," + std::to_string(node->Type) + "," +
         std::string(node->TypeName ? TextOf(node->TypeName) : "") + " " + Describe(node->Left) +
         " " + Describe(node->Right) + " " + Describe(node->Middle) + ")";
}

std::string Describe(const TDefinition* first) {
  std::string text = "[";
  for (const TDefinition* d = first; d; d = d->Next) {
    std::string name = d->Kind == tkString || d->Kind == tkIdentifier
                           ? std::string(TextOf(d->Value))
                           : std::to_string(d->Value);
    text += "{" + std::to_string(d->Line) + "," + std::to_string(d->Position) + "," +
            std::to_string(d->Kind) + "," + name + "," + std::to_string(d->Category) + "," +
            std::to_string(d->Scope) + "," + std::to_string(d->Flags) + "," +
            std::to_string(d->Type) + "," + std::string(d->TypeName ? TextOf(d->TypeName) : "") +
            "," + std::string(d->ExternalName ? TextOf(d->ExternalName) : "") + ",";
    if (d->Parent)
      text += "^" + std::to_string(d->Parent->Category) + std::string(TextOf(d->Parent->Value));
    text += " " + Describe(d->Code) + " " + Describe(d->Subdef1) + " " + Describe(d->Subdef2) + "}";
  }
  return text + "]";
}

// A definition read and a tree read of the bytes, through the given stream: results,
// positions and what was read.
std::string ReadAll(TStream* stream) {
  TNames names;
  TDefinition head;
  bool definition = head.Read(stream, &names.Identifiers, &names.Strings);
  std::string text =
      std::to_string(definition) + "@" + std::to_string(stream->GetPosition()) + Describe(&head);
  stream->SetPosition(0);
  TSyntaxTree node;
  bool tree = node.Read(stream, &names.Identifiers, &names.Strings);
  return text + " " + std::to_string(tree) + "@" + std::to_string(stream->GetPosition()) +
         Describe(&node);
}

std::string ReadFromBlocks(const TBytes& bytes) {
  TMemoryStream stream;
  Load(stream, bytes);
  return ReadAll(&stream);
}

std::string ReadFromOnePiece(const TBytes& bytes) {
  auto held = std::make_unique<char[]>(bytes.size());
  if (!bytes.empty()) std::memcpy(held.get(), bytes.data(), bytes.size());
  TBufferStream stream(std::move(held), static_cast<std::int32_t>(bytes.size()));
  return ReadAll(&stream);
}

// Bytes held in one piece are read field by field straight from memory, not through the
// stream's operations. For every prefix and every corrupted byte of records of every kind
// (the sample unit's lists, and a constant's tree on its own), that read must end as the
// read through a stream of blocks does: the same result, position and definitions.
TEST(UnitRecords, ReadFromOnePieceAsThroughTheStream) {
  TNames writer;
  TSampleUnit unit(writer);
  TMemoryStream stream;
  for (const TDefinition* list : {&unit.Constants, &unit.Procedures, &unit.Classes}) {
    ASSERT_TRUE(list->Write(&stream, &writer.Identifiers, &writer.Strings));
  }
  TMemoryStream tree;
  ASSERT_TRUE(unit.Constants.Next->Code->Write(&tree, &writer.Identifiers, &writer.Strings));
  int compared = 0;
  for (const TBytes& whole : {Contents(stream), Contents(tree)}) {
    for (std::size_t length = 0; length <= whole.size(); ++length) {
      TBytes cut(whole.begin(), whole.begin() + static_cast<long>(length));
      ASSERT_EQ(ReadFromOnePiece(cut), ReadFromBlocks(cut)) << "prefix " << length;
      ++compared;
    }
    for (std::size_t at = 0; at < whole.size(); ++at) {
      for (unsigned char value : {0x00, 0x01, 0xFF, 0x7F}) {
        TBytes bad = whole;
        bad[at] = value;
        ASSERT_EQ(ReadFromOnePiece(bad), ReadFromBlocks(bad))
            << "byte " << at << " = " << int{value};
        ++compared;
      }
    }
  }
  EXPECT_GT(compared, 1000);
  // The whole constants list is read, the constant k with its value tree.
  std::string whole = ReadFromOnePiece(Contents(stream));
  EXPECT_EQ(whole.substr(0, 2), "1@");
  EXPECT_NE(whole.find(",k,5,"), std::string::npos);
}

TEST(UnitRecords, HugeTextLengthIsRefused) {
  TBuilder bytes;
  bytes.Int(TagDefinition).Int(1).Int(1).Int(tkIdentifier).Int(TagString).Int(0x7FFFFFF0u).Raw("abc");
  TMemoryStream stream;
  Load(stream, bytes.Bytes);
  TNames reader;
  TDefinition definition;
  EXPECT_FALSE(definition.Read(&stream, &reader.Identifiers, &reader.Strings));
}

constexpr int Deep = 1000000;

// A definition nested a million levels through Subdef1, and a tree a million levels deep
// through Left, read on a 256 KB stack; without their last bytes both fail.
TEST(UnitRecords, MillionLevelNesting) {
  TBuilder definitions;
  for (int i = 0; i < Deep; ++i) {
    definitions.Int(TagDefinition).Int(i).Int(0).Int(tkInteger).Int(i);
    definitions.Int(ctVariable).Int(2).Int(0).Int(tyInt).Int(0).Int(0);
    definitions.Int(i + 1 < Deep ? 1 : 0);
  }
  for (int i = 0; i < Deep; ++i) definitions.Int(0).Int(0).Int(TBuilder::EndTag);
  TBuilder trees;
  for (int i = 0; i < Deep; ++i) {
    trees.Int(TagSyntaxTree).Int(i).Int(0).Int(tkSymbol).Int(26).Int(ctOperation).Int(0).Int(tyInt);
    trees.Int(i + 1 < Deep ? 1 : 0);
  }
  for (int i = 0; i < Deep; ++i) trees.Int(0).Int(0);
  RunWithSmallStack([&] {
    TNames reader;
    for (bool cut : {false, true}) {
      TMemoryStream stream;
      TBytes bytes = definitions.Bytes;
      if (cut) bytes.resize(bytes.size() - 4);
      Load(stream, bytes);
      TDefinition definition;
      EXPECT_EQ(definition.Read(&stream, &reader.Identifiers, &reader.Strings), !cut);
      int depth = 0;
      for (TDefinition* d = &definition; d; d = d->Subdef1) ++depth;
      if (!cut) {
        EXPECT_EQ(depth, Deep);
      }

      TMemoryStream treeStream;
      bytes = trees.Bytes;
      if (cut) bytes.resize(bytes.size() - 4);
      Load(treeStream, bytes);
      TSyntaxTree node;
      EXPECT_EQ(node.Read(&treeStream, &reader.Identifiers, &reader.Strings), !cut);
    }
  });
}

// A million-entry list and a million-level tree written and read back on a small stack.
TEST(UnitRecords, MillionEntryChainRoundTrip) {
  RunWithSmallStack([] {
    TNames names;
    TDefinition head;
    TDefinition* last = &head;
    for (int i = 0; i < Deep; ++i) last = last->Next = new TDefinition(ctClass, 2, tkInteger, i, i, 0);
    auto* constant = head.Append(new TDefinition(ctConstant, 2, tkInteger, 0, 0, 0));
    constant->Code = new TSyntaxTree(ctValue, tkInteger, 0, 0, 0);
    TSyntaxTree* node = constant->Code;
    for (int i = 0; i < Deep; ++i) node = node->Left = new TSyntaxTree(ctOperation, tkSymbol, 27, i, 0);
    TMemoryStream stream;
    ASSERT_TRUE(head.Write(&stream, &names.Identifiers, &names.Strings));
    stream.SetPosition(0);
    TDefinition read;
    ASSERT_TRUE(read.Read(&stream, &names.Identifiers, &names.Strings));
    int count = 0;
    TDefinition* d = &read;
    for (; d->Next; d = d->Next) ++count;
    EXPECT_EQ(count, Deep + 1);
    int depth = 0;
    for (TSyntaxTree* n = d->Code; n; n = n->Left) ++depth;
    EXPECT_EQ(depth, Deep + 1);
  });
}

// Keeps what is written to it and the size of every write, up to `room` bytes; then it fails
// every write as a full device does, and counts the writes that still arrive.
class TRecordingStream final : public TStream {
 public:
  explicit TRecordingStream(std::size_t room = SIZE_MAX) : Room(room) {}
  const char* ClassName() const override { return "TRecordingStream"; }
  std::int32_t Write(const void* buffer, std::int32_t count) override {
    if (Status != 0) ++WritesAfterFailure;
    if (Status != 0 || static_cast<std::size_t>(count) > Room) {
      Status = 5;
      return -1;
    }
    Room -= static_cast<std::size_t>(count);
    const auto* bytes = static_cast<const unsigned char*>(buffer);
    Bytes.insert(Bytes.end(), bytes, bytes + count);
    Pieces.push_back(static_cast<std::size_t>(count));
    return count;
  }

  TBytes Bytes;
  std::vector<std::size_t> Pieces;
  int WritesAfterFailure = 0;

 private:
  std::size_t Room;
};

// A chain of `members` members of every kind, with imported members that are skipped at
// the start, in runs within, and at the very end (where the last written member still
// announces a successor).
TDefinition* MixedChain(TNames& names, int members, int salt) {
  auto* head = new TDefinition;
  TDefinition* last = head;
  TDefinition* someClass = nullptr;
  for (int i = 0; i < members; ++i) {
    std::string name = "n" + std::to_string(i % 5000) + "_" + std::to_string(salt);
    TDefinition* member = nullptr;
    switch (i % 4) {
      case 0:
        member = new TDefinition(ctProcedure, 2, tkIdentifier, names.Name(name), i, 3);
        member->Subdef1 = new TDefinition(ctVariable, 1, tkIdentifier, names.Name("a"), i, 5);
        member->Subdef1->Next = new TDefinition(ctVariable, 1, tkIdentifier, names.Name("b"), i, 7);
        member->Subdef2 = new TDefinition(ctVariable, 1, tkIdentifier, names.Name("local"), i, 9);
        if (i % 40 == 0) member->ExternalName = names.Text("ext" + name);
        if (someClass && i % 12 == 0) member->SetParent(someClass);
        break;
      case 1:
        member = new TDefinition(ctClass, 2, tkIdentifier, names.Name("T" + name), i, 1);
        member->Subdef1 = new TDefinition(ctVariable, 2, tkIdentifier, names.Name("f"), i, 2);
        member->Subdef1->Type = tyObject;
        member->Subdef1->TypeName = member->Value;
        member->Subdef2 = new TDefinition(ctProcedure, 2, tkIdentifier, names.Name("m"), i, 3);
        someClass = member;
        break;
      case 2:
        member = new TDefinition(ctConstant, 2, tkIdentifier, names.Name("c" + name), i, 4);
        member->Type = tyStr;
        member->Code = new TSyntaxTree(ctValue, tkString, names.Text("s" + name), i, 8);
        member->Code->Left = new TSyntaxTree(ctValue, tkInteger, i, i, 9);
        break;
      default:
        member = new TDefinition(ctVariable, 2, tkInteger, i, i, 6);
        break;
    }
    bool skipped = i < 3 || (i / 100) % 7 == 3 || i >= members - 5;
    if (skipped && member->Parent == nullptr) member->Flags |= dfImported;
    last = last->Next = member;
  }
  return head;
}

// Several chains written as one write, megabytes long: the bytes are those of each chain
// written by itself, one after the other (a null chain adds nothing), and read back they
// hold the members written. A stream that fails part of the way ends the write with false,
// wherever the failure falls, and is not written to again.
TEST(UnitRecords, ChainsWrittenTogether) {
  TNames names;
  std::unique_ptr<TDefinition> first(MixedChain(names, 30011, 1));
  std::unique_ptr<TDefinition> second(MixedChain(names, 9000, 2));
  std::unique_ptr<TDefinition> small(MixedChain(names, 50, 3));
  const TDefinition* const lists[] = {first.get(), small.get(), nullptr, second.get()};
  TRecordingStream stream;
  ASSERT_TRUE(TDefinition::WriteChains(&stream, lists, 4, &names.Identifiers, &names.Strings));
  const TBytes& all = stream.Bytes;
  TBytes separate;
  for (const TDefinition* list : lists) {
    if (list == nullptr) continue;
    TMemoryStream one;
    ASSERT_TRUE(list->Write(&one, &names.Identifiers, &names.Strings));
    TBytes bytes = Contents(one);
    separate.insert(separate.end(), bytes.begin(), bytes.end());
  }
  ASSERT_GT(all.size(), std::size_t{3} << 20);
  EXPECT_TRUE(all == separate);
  // The records reach the stream in large pieces, not record by record.
  EXPECT_LE(stream.Pieces.size(), all.size() / (256 * 1024) + 2);

  for (std::size_t room : {std::size_t{0}, std::size_t{100}, (std::size_t{1} << 20) - 1,
                           all.size() / 3, all.size() - 1}) {
    TRecordingStream failing(room);
    EXPECT_FALSE(TDefinition::WriteChains(&failing, lists, 4, &names.Identifiers, &names.Strings))
        << room;
    EXPECT_EQ(failing.WritesAfterFailure, 0) << room;
    EXPECT_TRUE(std::equal(failing.Bytes.begin(), failing.Bytes.end(), all.begin())) << room;
  }

  // Read back, the lines of the members are those of the members written: imported
  // constants, classes and procedures of no class are left out.
  TMemoryStream read;
  Load(read, all);
  auto written = [](const TDefinition* d) {
    if ((d->Flags & dfImported) == 0) return true;
    return d->Category == ctVariable || (d->Category == ctProcedure && d->Parent != nullptr);
  };
  for (const TDefinition* list : lists) {
    if (list == nullptr) continue;
    std::vector<std::int32_t> expected;
    for (const TDefinition* d = list->Next; d; d = d->Next) {
      if (written(d)) expected.push_back(d->Line);
    }
    TDefinition head;
    ASSERT_TRUE(head.Read(&read, &names.Identifiers, &names.Strings));
    std::vector<std::int32_t> lines;
    for (const TDefinition* d = head.Next; d; d = d->Next) {
      if (d->Category != ctNone) lines.push_back(d->Line);
    }
    EXPECT_EQ(lines, expected);
  }
  EXPECT_TRUE(read.Eof());
}

// The exact bytes of a chain several megabytes long: it starts with skipped members, has
// runs of them within and ends with them; some members carry external names whose texts
// end at odd places, and one a text longer than a megabyte.
TEST(UnitRecords, LongChainBytes) {
  TNames names;
  constexpr int Members = 100000;
  auto skipped = [](int i) { return i < 3 || (i / 1000) % 9 == 4 || i >= Members - 5; };
  auto externalName = [](int i) -> std::string {
    if (i == 50001) return std::string(1536 * 1024 + 3, 'L');
    if (i % 500 == 7) return "x" + std::to_string(i) + std::string(3001, 'e');
    return "";
  };
  std::unique_ptr<TDefinition> chain;
  TDefinition* last = nullptr;
  TBuilder expected;
  int written = 0;
  for (int i = 0; i < Members; ++i) {
    auto* member = skipped(i) ? new TDefinition(ctConstant, 2, tkInteger, i, i, 1)
                              : new TDefinition(ctVariable, 2, tkInteger, i, i, 2);
    if (skipped(i)) {
      member->Flags = dfImported;
    } else {
      std::string text = externalName(i);
      if (!text.empty()) member->ExternalName = names.Text(text);
      expected.Int(TagDefinition).Int(i).Int(2).Int(tkInteger).Int(i);
      expected.Int(ctVariable).Int(2).Int(0).Int(0);
      if (text.empty()) {
        expected.Int(0);
      } else {
        expected.Text(text);
      }
      // Parent, Subdef1, Subdef2, Next.
      expected.Int(0).Int(0).Int(0).Int(i + 1 < Members ? 1 : 0);
      ++written;
    }
    if (last == nullptr) {
      chain.reset(member);
    } else {
      last->Next = member;
    }
    last = member;
  }
  for (int i = 0; i < written; ++i) expected.Int(TBuilder::EndTag);

  const TDefinition* const lists[] = {chain.get()};
  TRecordingStream stream;
  ASSERT_TRUE(TDefinition::WriteChains(&stream, lists, 1, &names.Identifiers, &names.Strings));
  ASSERT_EQ(stream.Bytes.size(), expected.Bytes.size());
  EXPECT_TRUE(stream.Bytes == expected.Bytes);
}

// Imported empty definitions in a row are read into one definition that stands for all of
// them (Repeats). Whether the record is read from one piece or through a stream, the chain
// then lists, writes back and clones as the chain of separate definitions does. The bytes:
// a head and `run` empty successors, the last of which announces one more that the writer
// skipped (read as an empty definition without the imported flag); a constant of the unit
// is appended behind them before they are written back.
TEST(UnitRecords, EmptyDefinitionsInARowReadAsOne) {
  auto listing = [](const TDefinition* chain) {
    std::string text = CaptureConsole([&] { chain->Print(0); });
    std::string masked;
    for (std::size_t i = 0; i < text.size(); ++i) {
      masked += text[i];
      if (text[i] != '#') continue;
      while (i + 1 < text.size() && text[i + 1] >= '0' && text[i + 1] <= '9') ++i;
    }
    return masked;
  };
  auto members = [](const TDefinition* chain) {
    std::size_t count = 0;
    for (const TDefinition* d = chain; d; d = d->Next) count += 1 + d->Repeats;
    return count;
  };
  for (int run : {0, 1, 2, 7, 300}) {
    TBuilder bytes;
    bytes.EmptyHead(1);
    for (int i = 0; i < run; ++i) bytes.EmptyHead(1);
    for (int i = 0; i <= run; ++i) bytes.Int(TBuilder::EndTag);
    auto held = std::make_unique<char[]>(bytes.Bytes.size());
    std::memcpy(held.get(), bytes.Bytes.data(), bytes.Bytes.size());
    TBufferStream whole(std::move(held), static_cast<std::int32_t>(bytes.Bytes.size()));
    TMemoryStream blocks;
    Load(blocks, bytes.Bytes);
    for (TStream* stream : {static_cast<TStream*>(&whole), static_cast<TStream*>(&blocks)}) {
      // The same chain as separate definitions, as the field-by-field read makes them.
      TDefinition separate;
      separate.Flags = dfImported;
      TDefinition* last = &separate;
      for (int i = 0; i < run; ++i) {
        last = last->Next = new TDefinition;
        last->Flags = dfImported;
      }
      last->Next = new TDefinition;
      TNames names;
      TDefinition read;
      ASSERT_TRUE(read.Read(stream, &names.Identifiers, &names.Strings)) << run;
      EXPECT_EQ(stream->GetPosition(), stream->GetSize()) << run;
      EXPECT_EQ(read.Repeats, static_cast<std::uint32_t>(run));
      EXPECT_EQ(members(&read), static_cast<std::size_t>(run + 2));
      EXPECT_EQ(listing(&read), listing(&separate)) << run;
      for (TDefinition* chain : {&read, &separate}) {
        chain->Append(new TDefinition(ctConstant, 2, tkInteger, 9, 4, 2))->Type = tyInt;
      }
      TMemoryStream fromRead;
      TMemoryStream fromSeparate;
      ASSERT_TRUE(read.Write(&fromRead, &names.Identifiers, &names.Strings));
      ASSERT_TRUE(separate.Write(&fromSeparate, &names.Identifiers, &names.Strings));
      EXPECT_TRUE(Contents(fromRead) == Contents(fromSeparate)) << run;
      std::unique_ptr<TDefinition> copy(read.Clone());
      EXPECT_EQ(listing(copy.get()), listing(&separate)) << run;
    }
  }
  // A definition that is not an imported empty one takes no successor in: a head that was
  // read with a name keeps its empty successors apart.
  TBuilder named;
  named.Int(TagDefinition).Int(0).Int(0).Int(tkInteger).Int(3);
  named.Int(0).Int(0).Int(0).Int(0).Int(0).Int(0).Int(0).Int(0).Int(1);
  named.EmptyHead(1).EmptyHead(0).Int(TBuilder::EndTag).Int(TBuilder::EndTag);
  TMemoryStream stream;
  Load(stream, named.Bytes);
  TNames names;
  TDefinition read;
  ASSERT_TRUE(read.Read(&stream, &names.Identifiers, &names.Strings));
  EXPECT_EQ(read.Repeats, 0u);
  ASSERT_NE(read.Next, nullptr);
  EXPECT_EQ(read.Next->Repeats, 1u);
  EXPECT_EQ(read.Next->Next, nullptr);
}

// The names of a units section taken straight from the bytes answer what Read answers:
// for every prefix and every corrupted byte of a section with names of several lengths and
// cases, an announced but skipped successor and members of other kinds, either the names
// are taken (then Read succeeds, names the same members in order and ends at the same
// place) or nothing is read at all.
TEST(UnitRecords, UnitNamesFromTheBytesAsRead) {
  TNames writer;
  TDefinition head;
  TDefinition* last = &head;
  for (std::string name : {"system", "u598", "Mixed", "a_rather_long_unit_name", "x"}) {
    last = last->Next = new TDefinition(ctUnit, 2, tkIdentifier, writer.Name(name), -1, -1);
  }
  last = last->Next = new TDefinition(ctProcedure, 2, tkInteger, 5, 1, 1);
  last = last->Next = new TDefinition(ctUnit, 2, tkIdentifier, writer.Name("tail"), -1, -1);
  last->Next = new TDefinition(ctConstant, 2, tkInteger, 1, 1, 1);
  last->Next->Flags = dfImported;
  TMemoryStream stream;
  ASSERT_TRUE(head.Write(&stream, &writer.Identifiers, &writer.Strings));
  TBytes whole = Contents(stream);
  auto compare = [](const TBytes& bytes, const std::string& what) {
    auto held = std::make_unique<char[]>(bytes.size() + 1);
    if (!bytes.empty()) std::memcpy(held.get(), bytes.data(), bytes.size());
    TBufferStream scanned(std::move(held), static_cast<std::int32_t>(bytes.size()));
    std::vector<TDefinition::TTextSpan> spans;
    bool taken = TDefinition::ReadChainNames(&scanned, &spans);
    if (!taken) {
      EXPECT_EQ(scanned.GetPosition(), 0) << what;
      return taken;
    }
    std::vector<std::string> names;
    for (const auto& span : spans) {
      names.emplace_back(scanned.Bytes() + span.Offset, static_cast<std::size_t>(span.Length));
    }
    TMemoryStream read;
    Load(read, bytes);
    TNames reader;
    TDefinition list;
    EXPECT_TRUE(list.Read(&read, &reader.Identifiers, &reader.Strings)) << what;
    std::vector<std::string> expected;
    for (const TDefinition* d = &list; d; d = d->Next) {
      if (d->Kind == tkIdentifier && d->Value != 0) expected.emplace_back(TextOf(d->Value));
    }
    EXPECT_EQ(names, expected) << what;
    EXPECT_EQ(scanned.GetPosition(), read.GetPosition()) << what;
    return taken;
  };
  ASSERT_TRUE(compare(whole, "whole"));
  for (std::size_t length = 0; length < whole.size(); ++length) {
    compare(TBytes(whole.begin(), whole.begin() + static_cast<long>(length)), "prefix " + std::to_string(length));
  }
  for (std::size_t at = 0; at < whole.size(); ++at) {
    for (unsigned char value : {0x00, 0x01, 0x05, 0x07, 0xFF}) {
      TBytes bad = whole;
      bad[at] = value;
      compare(bad, "byte " + std::to_string(at) + " = " + std::to_string(value));
    }
  }
}

}  // namespace
