// TListIndex: finds the definitions of one of the unit's lists (constants, procedures,
// classes) by name without walking the list. It answers exactly what a walk from the list
// head would: the definitions of a name in list order. Entries appended behind the last
// indexed one are picked up on the next query; code that relinks or replaces an entry in
// the middle of the list calls Replace (or Invalidate). The names sit in TNameChains, which
// the class declaration also uses for the methods of the class being declared.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "symbols/definition.h"

// TNameChains: the definitions added under each name, in the order they were added. Every
// definition is an entry of one array, chained to the next entry of its name; the names
// sit in an open-addressing table (a power of two of slots, at most half of them used)
// that holds the first and last entry of each chain. Adding a name costs no allocation of
// its own, only the growth of the two arrays. Name 0 is never added.
class TNameChains {
 public:
  // The definitions of one name in the order they were added, walked with a range-for.
  // Stays valid while more definitions are added.
  class TNamed {
   public:
    class TIterator {
     public:
      TIterator(const TNameChains* chains, std::int32_t at) : Chains(chains), At(at) {}
      TDefinition* operator*() const { return Chains->Entries[At].Definition; }
      TIterator& operator++() {
        At = Chains->Entries[At].Next;
        return *this;
      }
      bool operator!=(const TIterator& other) const { return At != other.At; }

     private:
      const TNameChains* Chains;
      std::int32_t At;
    };
    // No definition.
    TNamed() = default;
    TNamed(const TNameChains* chains, std::int32_t first) : Chains(chains), First(first) {}
    TIterator begin() const { return TIterator(Chains, First); }
    TIterator end() const { return TIterator(Chains, NoEntry); }
    bool empty() const { return First == NoEntry; }
    // The first definition; the range must not be empty.
    TDefinition* front() const { return Chains->Entries[First].Definition; }

   private:
    const TNameChains* Chains = nullptr;
    std::int32_t First = NoEntry;
  };

  void Add(TTokenValue name, TDefinition* definition);
  TNamed Named(TTokenValue name) const { return TNamed(this, FirstOf(name)); }
  // The entry of `old` under its name, if any, names `now` instead.
  void Replace(TDefinition* old, TDefinition* now);
  void Clear();

 private:
  static constexpr std::int32_t NoEntry = -1;
  struct TEntry {
    TDefinition* Definition;
    // The next entry of the same name, NoEntry at the end of the chain.
    std::int32_t Next;
  };
  struct TSlot {
    // 0 marks a free slot (First and Last are then unused).
    TTokenValue Name;
    std::int32_t First;
    std::int32_t Last;
  };
  std::vector<TEntry> Entries;
  TTableArray<TSlot> Slots;
  std::size_t UsedSlots = 0;

  std::size_t Home(TTokenValue name) const {
    auto bits = static_cast<std::uint64_t>(name);
    return static_cast<std::size_t>((bits * 0x9E3779B97F4A7C15u) >> 32) & (Slots.size() - 1);
  }
  // The slot of the name, or the free slot where it belongs; the table must not be empty.
  std::size_t SlotOf(TTokenValue name) const {
    std::size_t i = Home(name);
    while (Slots[i].Name != 0 && Slots[i].Name != name) i = (i + 1) & (Slots.size() - 1);
    return i;
  }
  std::int32_t FirstOf(TTokenValue name) const {
    if (Slots.empty() || name == 0) return NoEntry;
    const TSlot& slot = Slots[SlotOf(name)];
    return slot.Name == 0 ? NoEntry : slot.First;
  }
  void Grow();
};

class TListIndex {
 public:
  // Borrows the list head.
  explicit TListIndex(TDefinition* head) : Head(head), Indexed(head) {}

  // Every definition named `name`, in list order (empty when there is none).
  TNameChains::TNamed Named(TTokenValue name);
  // The same as Head->Find(name, minimumScope): the first definition of the name decides.
  TDefinition* Find(TTokenValue name, std::int32_t minimumScope);
  // The last definition of the list (the head when it is empty).
  TDefinition* Tail();
  // Links the definition (and whatever chain hangs from its Next) behind the tail.
  TDefinition* Append(TDefinition* definition);
  // `now` has taken the place of `old` in the chain.
  void Replace(TDefinition* old, TDefinition* now);
  // The chain was changed in a way Replace does not describe: rebuild on the next query.
  void Invalidate();

  TDefinition* Head = nullptr;

 private:
  void CatchUp() {
    if (Indexed->Next) CatchUpFrom(Indexed->Next);
  }
  void CatchUpFrom(TDefinition* first);
  // The last definition already entered in Names.
  TDefinition* Indexed = nullptr;
  TNameChains Names;
};

// TFirstNames: the first definition of each name in a sub-list (the members of a class),
// answering exactly what Find from the list head answers. Definitions appended behind the
// last one seen are picked up on the next query; a list with another head is indexed
// anew. Short lists are walked directly, which gives the same answer without a map.
class TFirstNames {
 public:
  TDefinition* Find(TDefinition* head, TTokenValue name, std::int32_t minimumScope);
  // The walk from the head when the list is short: true with the answer in *found, false
  // when the list has more than DirectLimit definitions and the name is not among them.
  // Every name in an expression is looked up among locals and arguments this way, so the
  // walk is inline.
  static bool FindShort(TDefinition* head, TTokenValue name, std::int32_t minimumScope,
                        TDefinition** found) {
    *found = nullptr;
    if (name == 0) return ShortList(head);
    int length = 0;
    for (TDefinition* d = head; d; d = d->Next) {
      if (d->Value == name) {
        *found = d->Scope >= minimumScope ? d : nullptr;
        return true;
      }
      if (++length > DirectLimit) return false;
    }
    return true;
  }

 private:
  static constexpr int DirectLimit = 16;
  // At most DirectLimit definitions from the head on.
  static bool ShortList(const TDefinition* head);
  TDefinition* Head = nullptr;
  // The last definition already entered in First.
  TDefinition* Last = nullptr;
  std::unordered_map<TTokenValue, TDefinition*> First;
};
