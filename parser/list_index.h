// TListIndex: finds the definitions of one of the unit's lists (constants, procedures,
// classes) by name without walking the list. It answers exactly what a walk from the list
// head would: the definitions of a name in list order. Entries appended behind the last
// indexed one are picked up on the next query; code that relinks or replaces an entry in
// the middle of the list calls Replace (or Invalidate).
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "symbols/definition.h"

class TListIndex {
 public:
  // Borrows the list head.
  explicit TListIndex(TDefinition* head) : Head(head), Indexed(head) {}

  // Every definition named `name`, in list order; null when there is none.
  const std::vector<TDefinition*>* Named(TTokenValue name);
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
  void CatchUp();
  // The last definition already entered in Names.
  TDefinition* Indexed = nullptr;
  std::unordered_map<TTokenValue, std::vector<TDefinition*>> Names;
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
  static bool FindShort(TDefinition* head, TTokenValue name, std::int32_t minimumScope,
                        TDefinition** found);

 private:
  static constexpr int DirectLimit = 16;
  TDefinition* Head = nullptr;
  // The last definition already entered in First.
  TDefinition* Last = nullptr;
  std::unordered_map<TTokenValue, TDefinition*> First;
};
