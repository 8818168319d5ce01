// TToken, the record of one lexical item (kind, value and where it starts), and TTokenStack,
// the stack of tokens handed back to the tokenizer. TDefinition and TSyntaxTree derive from
// TToken, so every definition and node carries a kind, a value and a source position.
// A stack owns its cells and every stored copy; the entries that Value may refer to are
// borrowed from the tokenizer's name tables.
#pragma once

#include <cstdint>
#include <string_view>

#include "support/containers.h"
#include "support/object.h"

enum TTokenKind : std::int32_t {
  tkNone = 0,
  tkInteger = 1,
  tkCharacter = 2,
  tkString = 3,
  tkSymbol = 4,
  tkReservedWord = 5,
  tkIdentifier = 6,
};

// The kind's text in debug output ("Symbol, index = "); "Unknown kind of token" for tkNone and
// any number outside the kinds.
std::string_view TokenKindText(std::int32_t kind);

// Value holds, by Kind: the 32-bit number (tkInteger), the character code (tkCharacter), the
// symbol or reserved-word number (tkSymbol, tkReservedWord), or the name-table entry
// (tkString, tkIdentifier) as its address. Entries are borrowed from the name tables.
using TTokenValue = std::intptr_t;

class TToken : public TObject {
 public:
  TToken() = default;
  TToken(const TToken& other) = default;
  TToken& operator=(const TToken& other) = default;
  const char* ClassName() const override { return "TToken"; }

  // Value comes first: the three 4-byte fields then end the record, and the first 4-byte
  // field of a definition or a node fills the gap behind Kind, which keeps the millions of
  // them a word smaller.
  TTokenValue Value = 0;
  std::int32_t Line = 0;
  std::int32_t Position = 0;
  std::int32_t Kind = tkNone;

  // Copies Line, Position, Kind and Value; null changes nothing.
  void Assign(const TToken* other) {
    if (!other) return;
    Line = other->Line;
    Position = other->Position;
    Kind = other->Kind;
    Value = other->Value;
  }
  // One debug line: "Line = 3, Position = 7: Symbol, index = 39" and CR LF.
  void Print() const;

  // The value read as a 32-bit number.
  std::int32_t Number() const { return static_cast<std::int32_t>(Value); }
  // The value read as a name-table entry.
  TTree* Entry() const { return reinterpret_cast<TTree*>(Value); }
  static TTokenValue EntryValue(const TTree* entry) { return reinterpret_cast<TTokenValue>(entry); }
};

class TTokenStack : public TObject {
 public:
  TTokenStack() = default;
  ~TTokenStack() override;
  const char* ClassName() const override { return "TTokenStack"; }

  // Owned: in a cell the stored copy; in the stack object null.
  TToken* Token = nullptr;
  // Owned: in the stack object the top cell; in a cell the one below.
  TTokenStack* Next = nullptr;

  // Pushes a copy of the token (the caller keeps its own); null pushes nothing. Inline, as a
  // token is pushed back and taken again for about every third token read.
  void Push(const TToken* token) {
    if (!token) return;
    TTokenStack* cell = Spare;
    if (!cell) return PushNew(token);
    Spare = cell->Next;
    cell->Token->Assign(token);
    cell->Next = Next;
    Next = cell;
  }
  // The top copy, now owned by the caller, or null when empty.
  TToken* Pop();
  // Copies the top token into `target` and removes it; false, changing nothing, when empty.
  // The cell is kept for the next Push, so a token pushed back and taken again costs no
  // allocation.
  bool PopInto(TToken* target) {
    TTokenStack* cell = Next;
    if (!cell) return false;
    Next = cell->Next;
    target->Assign(cell->Token);
    cell->Next = Spare;
    Spare = cell;
    return true;
  }
  bool IsEmpty() const { return Next == nullptr; }

 private:
  // Owned: cells (with their token copies) given up by PopInto, reused by Push.
  TTokenStack* Spare = nullptr;

  // Push when no spare cell is left: a new cell with a new copy.
  void PushNew(const TToken* token);
};
