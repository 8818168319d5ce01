// TStrVector over constant text tables, and TTree, the name tables. A table keeps its
// entries in insertion order (the table object first) and finds them through an
// open-addressing hash index over the lowered key, so lookups cost the same whatever order
// names arrive in and never allocate. Entries never move or disappear while the table lives.
#include "support/containers.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "support/arena.h"
#include "support/services.h"

// ---------------------------------------------------------------------------------------
// TStrVector

TStrVector::TStrVector(const std::string_view* items, std::int32_t count,
                       std::int32_t caseSensitive)
    : Count(count), Capacity(count), Items(items), CaseSensitive(caseSensitive) {}

std::int32_t TStrVector::Search(std::string_view text) const {
  for (std::int32_t i = 0; i < Count; ++i) {
    if (CompareText(Items[i], text, CaseSensitive) == 0) return i;
  }
  return -1;
}

std::string_view TStrVector::Get(std::int32_t index) const {
  if (Items == nullptr || index < 0 || index >= Count) return {};
  return Items[index];
}

// ---------------------------------------------------------------------------------------
// TTree

namespace {

constexpr std::uint64_t HashMultiplier = 0x9E3779B97F4A7C15u;
constexpr std::uint64_t CaseBits = 0x2020202020202020u;

// The hash of a key of up to 8 bytes from its packed bytes. Setting bit 5 of each byte
// lowers the capitals, so keys equal but for letter case hash alike; other bytes that it
// makes equal only share a hash.
inline std::uint32_t HashShort(std::uint64_t packed, std::size_t length) {
  return static_cast<std::uint32_t>((((packed | CaseBits) ^ length) * HashMultiplier) >> 32);
}

// The same for a key of any length: eight bytes at a time.
std::uint32_t HashKey(std::string_view key) {
  std::size_t n = key.size();
  if (n <= 8) return HashShort(PackedPrefix(key), n);
  std::uint64_t hash = n;
  const char* p = key.data();
  for (; n > 8; n -= 8, p += 8) {
    std::uint64_t chunk;
    __builtin_memcpy(&chunk, p, sizeof chunk);
    hash = ((hash << 5 | hash >> 59) ^ (chunk | CaseBits)) * HashMultiplier;
  }
  hash = ((hash << 5 | hash >> 59) ^ (PackedPrefix(std::string_view(p, n)) | CaseBits)) * HashMultiplier;
  return static_cast<std::uint32_t>(hash >> 32);
}

}  // namespace

// Entries in insertion order; Slots, at most half full, hold each entry with its hash and
// the length of its key (a null entry is a free slot), so that a probe reads one slot and
// a key is compared only with entries of its hash and length.
struct TTree::TIndex {
  struct TSlot {
    TTree* Entry;
    std::uint32_t Hash;
    std::uint32_t Length;
  };
  std::vector<TTree*> Entries;
  TTableArray<TSlot> Slots;
  // The entries other than the table object, with their keys; released with the table.
  TArena Memory;
  std::uint32_t Shift = 32;

  std::size_t Mask() const { return Slots.size() - 1; }
  std::size_t Home(std::uint32_t hash) const { return Shift >= 32 ? 0 : hash >> Shift; }

  void Place(const TSlot& entry) {
    std::size_t slot = Home(entry.Hash);
    while (Slots[slot].Entry != nullptr) slot = (slot + 1) & Mask();
    Slots[slot] = entry;
  }

  void Add(TTree* entry, std::uint32_t hash) {
    Entries.push_back(entry);
    TSlot added{entry, hash, static_cast<std::uint32_t>(entry->Key->Length)};
    if (Entries.size() * 2 > Slots.size()) {
      TTableArray<TSlot> old;
      old = std::move(Slots);
      Slots = TTableArray<TSlot>(old.empty() ? 64 : old.size() * 2);
      Shift = 32 - static_cast<std::uint32_t>(__builtin_ctzll(Slots.size()));
      // The old slots in order from a free one on, so that no run is split where it wraps
      // around: equal keys (duplicates allowed) lie along a run in insertion order and are
      // placed again in that order. The walk reads the slots one after the other instead of
      // every entry.
      const std::size_t count = old.size();
      std::size_t free = 0;
      while (free < count && old[free].Entry != nullptr) ++free;
      for (std::size_t i = 0; i < count; ++i) {
        const TSlot& slot = old[(free + i) & (count - 1)];
        if (slot.Entry != nullptr) Place(slot);
      }
    }
    Place(added);
  }

  // The first entry, in insertion order, whose key equals the text; `packed` holds its
  // first 8 bytes. A probe compares the hash and length in the slot, then the first 8
  // bytes, then the rest of a longer key.
  TTree* Find(std::string_view key, std::uint64_t packed, std::uint32_t hash,
              std::int32_t caseSensitive) const {
    const auto length = static_cast<std::uint32_t>(key.size());
    std::size_t slot = Home(hash);
    if (caseSensitive) {
      for (;; slot = (slot + 1) & Mask()) {
        const TSlot& at = Slots[slot];
        if (at.Entry == nullptr) return nullptr;
        if (at.Hash != hash || at.Length != length || at.Entry->Prefix != packed) continue;
        if (length <= 8 || std::memcmp(at.Entry->Key->Data + 8, key.data() + 8, length - 8) == 0)
          return at.Entry;
      }
    }
    const std::uint64_t lowered = LowerBytes(packed);
    for (;; slot = (slot + 1) & Mask()) {
      const TSlot& at = Slots[slot];
      if (at.Entry == nullptr) return nullptr;
      if (at.Hash != hash || at.Length != length || LowerBytes(at.Entry->Prefix) != lowered) continue;
      if (length <= 8 || CompareText(at.Entry->Key->View(), key, 0) == 0) return at.Entry;
    }
  }
};

TTree::TTree(std::string_view key)
    : Key(new TString(key)), Index(std::make_unique<TIndex>()), Table(this) {
  Prefix = PackedPrefix(key);
  Index->Add(this, HashKey(key));
}

TTree::TTree(TString* key, std::uint64_t packed, TTree* table)
    : Key(key),
      AllowDuplicates(table->AllowDuplicates),
      CaseSensitive(table->CaseSensitive),
      Table(table),
      Prefix(packed) {}

// The other entries live in the table's arena and own nothing outside it.
TTree::~TTree() {
  if (Table == this) delete Key;
}

TTree* TTree::Insert(std::string_view key, std::uint64_t packed, std::uint32_t hash) {
  TTree* table = Table;
  if (!table->AllowDuplicates) {
    TTree* found = table->Index->Find(key, packed, hash, table->CaseSensitive);
    if (found != nullptr) return found;
  }
  TArena& memory = table->Index->Memory;
  auto* text = static_cast<char*>(memory.Allocate(key.size() + 2));
  std::memcpy(text, key.data(), key.size());
  auto* keyText = new (memory.Allocate(sizeof(TString)))
      TString(text, static_cast<std::int32_t>(key.size()), TString::TKeptText{});
  auto* entry = new (memory.Allocate(sizeof(TTree))) TTree(keyText, packed, table);
  table->Index->Add(entry, hash);
  return entry;
}

TTree* TTree::Insert(std::string_view key) {
  std::uint64_t packed = PackedPrefix(key);
  return Insert(key, packed, HashKey(key));
}

TTree* TTree::Insert(std::string_view key, std::uint64_t packed) {
  return Insert(key, packed, HashShort(packed, key.size()));
}

TTree* TTree::Find(std::string_view key) const {
  const TTree* table = Table;
  std::uint64_t packed = PackedPrefix(key);
  return table->Index->Find(key, packed, HashKey(key), table->CaseSensitive);
}

std::int32_t TTree::EntryCount() const {
  return static_cast<std::int32_t>(Table->Index->Entries.size());
}

std::int32_t TTree::EntryAt(std::int32_t i, const TTree** entry) const {
  const auto& entries = Table->Index->Entries;
  bool inside = i >= 0 && static_cast<std::size_t>(i) < entries.size();
  *entry = inside ? entries[static_cast<std::size_t>(i)] : nullptr;
  return inside ? 1 : 0;
}

// Ascending key order; equal keys (duplicates allowed) keep their insertion order, as the
// in-order walk of a search tree that sends equal keys to the greater side would.
void TTree::SortedEntries(const TTree*** first, std::int32_t* count) const {
  const auto& entries = Table->Index->Entries;
  std::int32_t caseSensitive = Table->CaseSensitive;
  auto* sorted = new const TTree*[entries.size()];
  std::copy(entries.begin(), entries.end(), sorted);
  std::stable_sort(sorted, sorted + entries.size(),
                   [caseSensitive](const TTree* a, const TTree* b) {
                     return CompareText(a->Key->View(), b->Key->View(), caseSensitive) < 0;
                   });
  *first = sorted;
  *count = static_cast<std::int32_t>(entries.size());
}

// ---------------------------------------------------------------------------------------
// TLoweredNames

// Four bytes or more are taken as two loads of four that may overlap (the shared bytes are
// the same); fewer, one byte at a time.
std::uint64_t PackedPrefix(std::string_view text) {
  const std::size_t n = text.size() < 8 ? text.size() : 8;
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  auto four = [](const unsigned char* b) {
    return std::uint64_t{b[0]} | std::uint64_t{b[1]} << 8 | std::uint64_t{b[2]} << 16 |
           std::uint64_t{b[3]} << 24;
  };
  if (n >= 4) return four(p) | four(p + n - 4) << (8 * (n - 4));
  std::uint64_t packed = 0;
  for (std::size_t i = 0; i < n; ++i) packed |= std::uint64_t{p[i]} << (8 * i);
  return packed;
}

// Longer texts compare the rest of their bytes too. The slot of the text, or the free one
// where it belongs.
std::size_t TLoweredNames::SlotOf(std::string_view lowered, std::uint64_t prefix) const {
  const std::size_t mask = Slots.size() - 1;
  const auto length = static_cast<std::uint32_t>(lowered.size() + 1);
  std::uint64_t hash = (prefix ^ length) * HashMultiplier;
  for (std::size_t i = 8; i < lowered.size(); i += 8) {
    hash = (hash ^ PackedPrefix(lowered.substr(i))) * HashMultiplier;
  }
  for (std::size_t slot = static_cast<std::size_t>(hash >> 40) & mask;; slot = (slot + 1) & mask) {
    const TNameSlot& at = Slots[slot];
    if (at.Length == 0) return slot;
    if (at.Prefix != prefix || at.Length != length) continue;
    if (lowered.size() <= 8 || std::string_view(Texts).substr(at.At, lowered.size()) == lowered)
      return slot;
  }
}

std::int32_t TLoweredNames::ValueOfShort(std::uint64_t prefix, std::size_t length) const {
  if (Slots.empty()) return -1;
  const std::size_t mask = Slots.size() - 1;
  const auto stored = static_cast<std::uint32_t>(length + 1);
  const std::uint64_t hash = (prefix ^ stored) * HashMultiplier;
  for (std::size_t slot = static_cast<std::size_t>(hash >> 40) & mask;; slot = (slot + 1) & mask) {
    const TNameSlot& at = Slots[slot];
    if (at.Length == 0) return -1;
    if (at.Prefix == prefix && at.Length == stored) return at.Value;
  }
}

std::int32_t TLoweredNames::ValueOf(std::string_view lowered) const {
  if (Slots.empty()) return -1;
  const TNameSlot& slot = Slots[SlotOf(lowered, PackedPrefix(lowered))];
  return slot.Length == 0 ? -1 : slot.Value;
}

void TLoweredNames::Add(std::string_view lowered, std::int32_t value) {
  if (2 * (Used + 1) > Slots.size()) Grow();
  const std::uint64_t prefix = PackedPrefix(lowered);
  TNameSlot& slot = Slots[SlotOf(lowered, prefix)];
  if (slot.Length != 0) return;
  slot = TNameSlot{prefix, static_cast<std::uint32_t>(lowered.size() + 1), value, Texts.size()};
  Texts.append(lowered);
  ++Used;
}

// Doubles the table (64 slots at first) and places every text again.
void TLoweredNames::Grow() {
  std::vector<TNameSlot> old = std::move(Slots);
  Slots.assign(old.empty() ? 64 : 2 * old.size(), TNameSlot{});
  for (const TNameSlot& slot : old) {
    if (slot.Length == 0) continue;
    Slots[SlotOf(std::string_view(Texts).substr(slot.At, slot.Length - 1), slot.Prefix)] = slot;
  }
}
