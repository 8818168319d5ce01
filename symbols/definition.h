// TDefinition: the symbol-table entry for every constant, variable, argument, procedure,
// method, class and imported unit. Definitions live in lists chained through Next; a
// definition owns its Next chain, both sub-lists and its Code tree, and borrows Parent and
// its name-table entries. Chains are released, cloned, written and read with loops, not with
// recursion per element.
#pragma once

#include <cstdint>
#include <vector>

#include "lexer/token.h"
#include "support/arena.h"
#include "support/containers.h"
#include "support/streams.h"

class TSyntaxTree;
class TSymbols;
class TReservedWords;

enum TCategory : std::int32_t {
  ctNone = 0,
  ctOperation = 1,
  ctValue = 2,
  ctStatement = 3,
  ctSubstatement = 4,
  ctConstant = 5,
  ctVariable = 6,
  ctProcedure = 7,
  ctClass = 8,
  ctUnit = 9,
};

enum TDefinitionFlags : std::int32_t {
  ccRegister = 0,
  ccPascal = 1,
  ccStdcall = 2,
  ccCdecl = 3,
  ccMask = 7,
  dfImported = 8,
  dfExtern = 16,
  dfInline = 32,
  dfVirtual = 64,
};

enum TTypeCode : std::int32_t {
  tyNone = 0,
  tyChar = 1,
  tyInt = 2,
  tyFloat = 3,
  tyStr = 4,
  tyObject = 5,
  tyArray = 8,
  tyBaseMask = 7,
};

// What the fields hold, by Category:
//   constant   Type/TypeName its type; Code its value tree
//   variable   Type/TypeName its type; Code its initial value (arguments, locals, members)
//   procedure  Type/TypeName the result type; Subdef1 arguments; Subdef2 locals ("Result"
//              first when it returns a value); Code the body; Parent the class of a method;
//              ExternalName the "extern" symbol
//   class      Parent the parent class; Subdef1 data members; Subdef2 methods
//   unit       the imported unit's name only
class TDefinition : public TToken {
 public:
  TDefinition() = default;
  // Shallow copy: every field as it is, links included (first step of Clone). The copy
  // does not own a stub parent even when the original does (see OwnsParent).
  TDefinition(const TDefinition& other);
  TDefinition& operator=(const TDefinition& other);
  TDefinition(std::int32_t category, std::int32_t kind, TTokenValue value, std::int32_t line,
              std::int32_t column);
  TDefinition(std::int32_t category, std::int32_t scope, std::int32_t kind, TTokenValue value,
              std::int32_t line, std::int32_t column);
  TDefinition(std::int32_t category, std::int32_t scope, const TToken* token);
  TDefinition(std::int32_t category, const TToken* token);
  explicit TDefinition(const TToken* token);
  ~TDefinition() override;
  const char* ClassName() const override { return "TDefinition"; }
  // Made in the current arena and released with it (see TArena); delete gives the memory
  // back only for the arena's last record.
  static void* operator new(std::size_t size) { return TArena::Current()->Allocate(size); }
  static void operator delete(void* object, std::size_t size) noexcept {
    TArena::Current()->Release(object, size);
  }

  // The 4-byte fields come before the links, so that no padding sits between them.
  std::int32_t Category = ctNone;
  std::int32_t Scope = 0;
  std::int32_t Flags = 0;
  std::int32_t Type = tyNone;
  // 1 when Parent is a name stub owned by this definition (made by Read or by Clone of a
  // definition that had one); not one of the record's fields and never written.
  std::uint32_t OwnsParent : 1 = 0;
  // How many more imported empty definitions this imported empty one stands for: those that
  // followed it in its chain, whose records Read took into it. A file lists an empty
  // definition for each skipped successor that a list of imports held, so a long chain of
  // units that import each other reads hundreds of thousands of them, which nothing tells
  // apart but the "-d" listing (it lists each). Not one of the record's fields; the writer
  // skips them all alike.
  std::uint32_t Repeats : 31 = 0;
  static constexpr std::uint32_t MaximumRepeats = (std::uint32_t{1} << 31) - 1;
  // Owned.
  TDefinition* Next = nullptr;
  // Borrowed identifier entry, or 0.
  TTokenValue TypeName = 0;
  // Borrowed string-constant entry, or 0.
  TTokenValue ExternalName = 0;
  // Borrowed, except a name stub made by Read, which this definition owns (OwnsParent)
  // until ResolveParents replaces it by the class it names.
  TDefinition* Parent = nullptr;
  // Owned.
  TDefinition* Subdef1 = nullptr;
  // Owned.
  TDefinition* Subdef2 = nullptr;
  // Owned.
  TSyntaxTree* Code = nullptr;

  TDefinition* Clone() const;
  TDefinition* Append(TDefinition* definition);
  TDefinition* Find(TTokenValue name, std::int32_t minimumScope);
  TDefinition* FindPublic(TTokenValue name) { return Find(name, 2); }
  bool IsDescendantOf(const TDefinition* ancestor) const;
  TDefinition* FindSameName(TDefinition* list);
  TDefinition* Last();

  // One definition record with everything hanging from it (unit-file format).
  bool Write(TStream* stream, TTree* identifiers, TTree* strings) const;
  // Write of each chain in turn, as one writer: the name tables are gathered once for all,
  // and the records reach the stream in large pieces. A null chain is left out.
  static bool WriteChains(TStream* stream, const TDefinition* const* chains, std::int32_t count,
                          TTree* identifiers, TTree* strings);
  bool Read(TStream* stream, TTree* identifiers, TTree* strings);
  // Where a text lies in the bytes of a stream.
  struct TTextSpan {
    std::int32_t Offset;
    std::int32_t Length;
  };
  // The names of a chain whose members have no sub-lists (a units section), taken straight
  // from the bytes of a stream that holds them whole (TStream::Bytes), without making a
  // definition: the identifier texts that name members, in chain order. True, with the
  // stream behind the record, when the record has the plain shape in which the writer puts
  // such a chain (each member a name or a number, no type name, external name, parent,
  // value tree or sub-list); Read would then succeed and name the same members. False,
  // with the stream unmoved, for anything else, which Read then decides.
  static bool ReadChainNames(TStream* stream, std::vector<TTextSpan>* names);

  // The "-d" listing; any table may be null.
  void Print(std::int32_t depth, const TSymbols* symbols, const TReservedWords* reservedWords,
             const TTree* identifiers, const TTree* strings) const;
  void Print(std::int32_t depth = 0) const { Print(depth, nullptr, nullptr, nullptr, nullptr); }

  // Releases the owned links without recursion and clears them.
  void ReleaseLinks();
  // A stub parent: Category 0, Kind tkIdentifier, Value the name; owned by this definition.
  void SetStubParent(TTokenValue name);
  bool HasStubParent() const { return Parent != nullptr && OwnsParent != 0; }
  // Every field 0 but the imported flag, as Read makes a list head or a skipped successor.
  bool IsImportedEmpty() const {
    return Flags == dfImported && Value == 0 && Kind == tkNone && Line == 0 && Position == 0 &&
           Category == ctNone && Scope == 0 && Type == tyNone && TypeName == 0 &&
           ExternalName == 0 && Parent == nullptr && Subdef1 == nullptr && Subdef2 == nullptr &&
           Code == nullptr;
  }
  // Releases a stub parent and clears Parent; a borrowed parent is only unlinked.
  void ReleaseStubParent();
  // Parent := the given definition (borrowed), releasing a stub parent first.
  void SetParent(TDefinition* parent);
};
