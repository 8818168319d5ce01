// TStrVector over constant text tables, and TTree, the name tables. A table keeps its
// entries in insertion order (the table object first) and finds them through an
// open-addressing hash index over the lowered key, so lookups cost the same whatever order
// names arrive in and never allocate. Entries never move or disappear while the table lives.
#include "support/containers.h"

#include <algorithm>
#include <vector>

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

// FNV-1a over the lowered bytes: equal keys hash alike with and without letter case.
std::uint32_t HashKey(std::string_view key) {
  std::uint32_t hash = 2166136261u;
  for (char c : key) {
    hash ^= LowerChar(static_cast<unsigned char>(c));
    hash *= 16777619u;
  }
  return hash;
}

}  // namespace

// Entries[i] has hash Hashes[i]; Slots holds entry numbers (-1 free) and is at most half full.
struct TTree::TIndex {
  std::vector<TTree*> Entries;
  std::vector<std::uint32_t> Hashes;
  std::vector<std::int32_t> Slots;

  std::size_t Mask() const { return Slots.size() - 1; }

  void Place(std::int32_t entry) {
    std::size_t slot = Hashes[static_cast<std::size_t>(entry)] & Mask();
    while (Slots[slot] >= 0) slot = (slot + 1) & Mask();
    Slots[slot] = entry;
  }

  void Add(TTree* entry, std::uint32_t hash) {
    Entries.push_back(entry);
    Hashes.push_back(hash);
    if (Entries.size() * 2 > Slots.size()) {
      Slots.assign(Slots.empty() ? 64 : Slots.size() * 2, -1);
      for (std::size_t i = 0; i < Entries.size(); ++i) Place(static_cast<std::int32_t>(i));
    } else {
      Place(static_cast<std::int32_t>(Entries.size() - 1));
    }
  }

  // The first entry, in insertion order, whose key equals the text.
  TTree* Find(std::string_view key, std::uint32_t hash, std::int32_t caseSensitive) const {
    for (std::size_t slot = hash & Mask(); Slots[slot] >= 0; slot = (slot + 1) & Mask()) {
      auto entry = static_cast<std::size_t>(Slots[slot]);
      if (Hashes[entry] != hash) continue;
      std::string_view text = Entries[entry]->Key->View();
      bool equal = caseSensitive ? text == key : CompareText(text, key, 0) == 0;
      if (equal) return Entries[entry];
    }
    return nullptr;
  }
};

TTree::TTree(std::string_view key)
    : Key(new TString(key)), Index(std::make_unique<TIndex>()), Table(this) {
  Index->Add(this, HashKey(key));
}

TTree::TTree(std::string_view key, TTree* table)
    : Key(new TString(key)),
      AllowDuplicates(table->AllowDuplicates),
      CaseSensitive(table->CaseSensitive),
      Table(table) {}

TTree::~TTree() {
  if (Index) {
    for (TTree* entry : Index->Entries) {
      if (entry != this) delete entry;
    }
  }
  delete Key;
}

TTree* TTree::Insert(std::string_view key) {
  TTree* table = Table;
  std::uint32_t hash = HashKey(key);
  if (!table->AllowDuplicates) {
    TTree* found = table->Index->Find(key, hash, table->CaseSensitive);
    if (found != nullptr) return found;
  }
  auto* entry = new TTree(key, table);
  table->Index->Add(entry, hash);
  return entry;
}

TTree* TTree::Find(std::string_view key) const {
  const TTree* table = Table;
  return table->Index->Find(key, HashKey(key), table->CaseSensitive);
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
