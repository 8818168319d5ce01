// TNameChains, the name chains in one array, and TListIndex, the name index over one of
// the unit's definition lists built on them.
#include "parser/list_index.h"

// Finds definitions by name in linked lists without walking them again for each query. A query
// first enters whatever was linked behind the last definition seen, then goes from a hash slot to
// a chain of array entries kept in list order. Changes in the middle of a list must be reported
// through Replace or Invalidate. A second, map-based lookup keeps just the first definition of
// each name and is filled when a list is too long to walk directly.
void TNameChains::Add(TTokenValue name, TDefinition* definition) {
  // Must run before the slot reference is taken, because growing replaces the array. With 16
  // slots, eight names fit; the next Add doubles the table, even for a name already present.
  if (2 * (UsedSlots + 1) > Slots.size()) Grow();
  const auto entry = static_cast<std::int32_t>(Entries.size());
  Entries.push_back({definition, NoEntry});
  TSlot& slot = Slots[SlotOf(name)];
  if (slot.Name == 0) {
    slot = {name, entry, entry};
    ++UsedSlots;
    return;
  }
  Entries[slot.Last].Next = entry;
  slot.Last = entry;
}

// Doubles the table (16 slots at first) and enters every name again at its new home.
void TNameChains::Grow() {
  TTableArray<TSlot> old;
  old = std::move(Slots);
  Slots = TTableArray<TSlot>(old.empty() ? 16 : 2 * old.size());
  for (const TSlot& slot : old) {
    if (slot.Name != 0) Slots[SlotOf(slot.Name)] = slot;
  }
}

void TNameChains::Replace(TDefinition* old, TDefinition* now) {
  for (std::int32_t at = FirstOf(old->Value); at != NoEntry; at = Entries[at].Next) {
    if (Entries[at].Definition == old) Entries[at].Definition = now;
  }
}

void TNameChains::Clear() {
  Entries.clear();
  Slots = TTableArray<TSlot>();
  UsedSlots = 0;
}

void TListIndex::CatchUpFrom(TDefinition* first) {
  for (TDefinition* d = first; d; d = d->Next) {
    if (d->Value) Names.Add(d->Value, d);
    Indexed = d;
  }
}

TNameChains::TNamed TListIndex::Named(TTokenValue name) {
  CatchUp();
  return Names.Named(name);
}

TDefinition* TListIndex::Find(TTokenValue name, std::int32_t minimumScope) {
  if (!name) return nullptr;
  TNameChains::TNamed named = Named(name);
  if (named.empty()) return nullptr;
  TDefinition* first = named.front();
  return first->Scope >= minimumScope ? first : nullptr;
}

TDefinition* TListIndex::Tail() {
  CatchUp();
  return Indexed;
}

TDefinition* TListIndex::Append(TDefinition* definition) {
  // Indexed stays at the old tail, so the next query enters the whole appended chain.
  Tail()->Next = definition;
  return definition;
}

void TListIndex::Replace(TDefinition* old, TDefinition* now) {
  // CatchUp continues from Indexed->Next; a node no longer in the list would hide later appends.
  if (Indexed == old) Indexed = now;
  if (old->Value) Names.Replace(old, now);
}

void TListIndex::Invalidate() {
  Names.Clear();
  Indexed = Head;
}

bool TFirstNames::ShortList(const TDefinition* head) {
  int length = 0;
  for (const TDefinition* d = head; d; d = d->Next) {
    if (++length > DirectLimit) return false;
  }
  return true;
}

TDefinition* TFirstNames::Find(TDefinition* head, TTokenValue name, std::int32_t minimumScope) {
  if (head == nullptr || name == 0) return nullptr;
  if (head != Head) {
    TDefinition* found = nullptr;
    if (FindShort(head, name, minimumScope, &found)) return found;
    First.clear();
    Head = head;
    Last = nullptr;
  }
  for (TDefinition* d = Last ? Last->Next : Head; d; d = d->Next) {
    // An earlier definition stays in place and decides alone: scope 0 before scope 2 with minimum
    // 1 gives null.
    if (d->Value) First.try_emplace(d->Value, d);
    Last = d;
  }
  auto found = First.find(name);
  if (found == First.end()) return nullptr;
  return found->second->Scope >= minimumScope ? found->second : nullptr;
}
