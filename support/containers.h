// TStrVector, the constant text tables (reserved words, symbols, messages), and TTree, the
// name tables of identifiers and string constants. A TTree entry is a node whose identity
// never changes for the life of the table; every token, definition and node that names an
// identifier or string refers to its entry.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "support/object.h"
#include "support/tstring.h"

// Every capital letter of up to 8 packed bytes lowered, every other byte kept: bit 5 is set
// in each byte from 'A' to 'Z' (bytes with the top bit set are no letters). Name lookups
// compare 8 bytes at a time this way.
inline std::uint64_t LowerBytes(std::uint64_t packed) {
  constexpr std::uint64_t ones = 0x0101010101010101u;
  constexpr std::uint64_t highs = 0x8080808080808080u;
  std::uint64_t low7 = packed & ~highs;
  std::uint64_t fromA = low7 + (0x80 - 'A') * ones;
  std::uint64_t pastZ = low7 + (0x80 - 'Z' - 1) * ones;
  std::uint64_t capital = fromA & ~pastZ & ~packed & highs;
  return packed | (capital >> 2);
}

// Up to 8 bytes of the text as one number, the first byte lowest.
std::uint64_t PackedPrefix(std::string_view text);

// A table of lower-case texts, each with a number: an open-addressing table, at most half
// full, keyed by the first 8 bytes and the length, so that a short text is found in one
// probe of whole words. A text added again keeps its first number.
class TLoweredNames {
 public:
  // The number of the text, or -1 when it is not in the table; `lowered` holds no capitals.
  std::int32_t ValueOf(std::string_view lowered) const;
  // The same for a text of at most 8 bytes, given as its packed bytes, lowered.
  std::int32_t ValueOfShort(std::uint64_t prefix, std::size_t length) const;
  void Add(std::string_view lowered, std::int32_t value);

 private:
  struct TNameSlot {
    // The first 8 bytes of the text, zero past its end.
    std::uint64_t Prefix;
    // The text's length plus 1; 0 marks a free slot.
    std::uint32_t Length;
    std::int32_t Value;
    // Where the text starts in Texts.
    std::size_t At;
  };
  std::vector<TNameSlot> Slots;
  std::size_t Used = 0;
  // Every text, one after the other.
  std::string Texts;
  std::size_t SlotOf(std::string_view lowered, std::uint64_t prefix) const;
  void Grow();
};

class TStrVector : public TObject {
 public:
  // A constant table: refers to the array, owns nothing.
  TStrVector(const std::string_view* items, std::int32_t count, std::int32_t caseSensitive);
  const char* ClassName() const override { return "TStrVector"; }

  std::int32_t Count = 0;
  std::int32_t Capacity = 0;
  const std::string_view* Items = nullptr;
  std::int32_t AllowDuplicates = 1;
  std::int32_t CaseSensitive = 1;

  // Index of the first item equal to the text, or -1.
  std::int32_t Search(std::string_view text) const;
  // The text at the index, or a null data view outside 0 to Count - 1.
  std::string_view Get(std::int32_t index) const;
};

// A name table. The table object is itself the entry of its first key (its root); Insert
// with AllowDuplicates 0 is find-or-insert. Lookup is by hash, so the cost does not depend on
// the order in which names are first met.
class TTree : public TObject {
 public:
  explicit TTree(std::string_view key);
  ~TTree() override;
  const char* ClassName() const override { return "TTree"; }

  // Owned: this entry's text.
  TString* Key = nullptr;
  std::int32_t AllowDuplicates = 1;
  std::int32_t CaseSensitive = 1;

  TTree* Insert(std::string_view key);
  // The same for a key of 1 to 8 bytes whose bytes the caller has already packed into a
  // number, the first byte lowest (as LexerTables::PackWord packs them).
  TTree* Insert(std::string_view key, std::uint64_t packed);
  // The entry whose key compares equal, or null.
  TTree* Find(std::string_view key) const;
  static const TString* KeyOf(const TTree* entry) { return entry ? entry->Key : nullptr; }

  // Calls visit(entry) for every entry of the table in ascending key order.
  template <class F>
  void Traverse(F&& visit) const;

  std::int32_t EntryCount() const;

  // Calls visit(entry) for every entry in insertion order (the table object first), for
  // callers that need every entry but no order, without sorting them.
  template <class F>
  void VisitEntries(F&& visit) const {
    const TTree* entry = nullptr;
    for (std::int32_t i = 0; EntryAt(i, &entry); ++i) visit(entry);
  }

 private:
  struct TIndex;
  TTree(TString* key, std::uint64_t packed, TTree* table);
  TTree* Insert(std::string_view key, std::uint64_t packed, std::uint32_t hash);
  // Only in the table object: every entry (itself first), owned, and the hash index.
  std::unique_ptr<TIndex> Index;
  // Borrowed: the table object this entry belongs to (itself for the table object).
  TTree* Table = nullptr;
  // The first 8 bytes of the key, packed as for Insert (zero past the key's end).
  std::uint64_t Prefix = 0;
  std::int32_t EntryAt(std::int32_t i, const TTree** entry) const;
  void SortedEntries(const TTree*** first, std::int32_t* count) const;
};

template <class F>
void TTree::Traverse(F&& visit) const {
  const TTree** entries = nullptr;
  std::int32_t count = 0;
  SortedEntries(&entries, &count);
  for (std::int32_t i = 0; i < count; ++i) visit(entries[i]);
  delete[] entries;
}
