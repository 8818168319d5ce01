// TSyntaxTree: the node of every syntax tree (expressions, statements, constant values,
// procedure bodies). A node is the token it was made from plus a category, a type, three
// owned subtrees and, for a resolved name, the borrowed definition it stands for.
#pragma once

#include <cstdint>

#include "lexer/token.h"
#include "support/arena.h"
#include "support/containers.h"
#include "support/streams.h"
#include "symbols/definition.h"

enum TSymType : std::int32_t {
  stNone = 0,
  stLocal = 1,
  stArgument = 2,
  stField = 3,
  stMethod = 4,
  stProcedure = 5,
  stConstant = 6,
  stType = 7,
};

class TSyntaxTree : public TToken {
 public:
  TSyntaxTree() = default;
  // Shallow copy: every field as it is, subtrees included.
  TSyntaxTree(const TSyntaxTree& other) = default;
  TSyntaxTree& operator=(const TSyntaxTree& other) = default;
  TSyntaxTree(std::int32_t category, std::int32_t kind, TTokenValue value, std::int32_t line,
              std::int32_t column, std::int32_t symType = stNone,
              TDefinition* definition = nullptr);
  TSyntaxTree(std::int32_t category, const TToken* token) : Category(category) { Assign(token); }
  explicit TSyntaxTree(const TToken* token);
  ~TSyntaxTree() override;
  const char* ClassName() const override { return "TSyntaxTree"; }
  // Made in the current arena and released with it (see TArena); delete gives the memory
  // back only for the arena's last record.
  static void* operator new(std::size_t size) { return TArena::Current()->Allocate(size); }
  static void operator delete(void* object, std::size_t size) noexcept {
    TArena::Current()->Release(object, size);
  }

  // The 4-byte fields come before the links, so that no padding sits between them.
  std::int32_t Category = 0;
  std::int32_t Type = tyNone;
  std::int32_t SymType = stNone;
  // Borrowed identifier entry, or 0.
  TTokenValue TypeName = 0;
  // Owned.
  TSyntaxTree* Left = nullptr;
  // Owned.
  TSyntaxTree* Right = nullptr;
  // Owned.
  TSyntaxTree* Middle = nullptr;
  // Borrowed.
  TDefinition* Definition = nullptr;
  // Internal mark, never written to unit files nor listed: the operand of this typecast
  // node was a char, so its value is cut to one byte when loaded.
  std::int32_t CharOperand = 0;
  // Internal mark, never written to unit files nor listed: the typing pass has applied its
  // rule to this node, so an enclosing expression need not apply it again.
  std::int32_t Typed = 0;

  TSyntaxTree* Clone() const;
  bool Write(TStream* stream, TTree* identifiers, TTree* strings) const;
  bool Read(TStream* stream, TTree* identifiers, TTree* strings);
  void Print(std::int32_t depth, const TSymbols* symbols, const TReservedWords* reservedWords,
             const TTree* identifiers, const TTree* strings) const;
  void Print(std::int32_t depth = 0) const { Print(depth, nullptr, nullptr, nullptr, nullptr); }

  // Releases the three subtrees without recursion and clears them.
  void ReleaseLinks();

  bool IsSymbol(std::int32_t symbol) const { return Kind == tkSymbol && Value == symbol; }
  bool IsWord(std::int32_t word) const { return Kind == tkReservedWord && Value == word; }
};
