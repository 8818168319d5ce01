// TListIndex: the name index over one of the unit's definition lists.
#include "parser/list_index.h"

#include <algorithm>

void TListIndex::CatchUp() {
  for (TDefinition* d = Indexed->Next; d; d = d->Next) {
    if (d->Value) Names[d->Value].push_back(d);
    Indexed = d;
  }
}

const std::vector<TDefinition*>* TListIndex::Named(TTokenValue name) {
  CatchUp();
  auto found = Names.find(name);
  return found == Names.end() ? nullptr : &found->second;
}

TDefinition* TListIndex::Find(TTokenValue name, std::int32_t minimumScope) {
  if (!name) return nullptr;
  const std::vector<TDefinition*>* named = Named(name);
  if (!named) return nullptr;
  TDefinition* first = named->front();
  return first->Scope >= minimumScope ? first : nullptr;
}

TDefinition* TListIndex::Tail() {
  CatchUp();
  return Indexed;
}

TDefinition* TListIndex::Append(TDefinition* definition) {
  Tail()->Next = definition;
  return definition;
}

void TListIndex::Replace(TDefinition* old, TDefinition* now) {
  if (Indexed == old) Indexed = now;
  if (!old->Value) return;
  auto found = Names.find(old->Value);
  if (found == Names.end()) return;
  std::replace(found->second.begin(), found->second.end(), old, now);
}

void TListIndex::Invalidate() {
  Names.clear();
  Indexed = Head;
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
    if (d->Value) First.try_emplace(d->Value, d);
    Last = d;
  }
  auto found = First.find(name);
  if (found == First.end()) return nullptr;
  return found->second->Scope >= minimumScope ? found->second : nullptr;
}

bool TFirstNames::FindShort(TDefinition* head, TTokenValue name, std::int32_t minimumScope,
                            TDefinition** found) {
  *found = nullptr;
  int length = 0;
  for (TDefinition* d = head; d; d = d->Next) {
    if (name != 0 && d->Value == name) {
      *found = d->Scope >= minimumScope ? d : nullptr;
      return true;
    }
    if (++length > DirectLimit) return false;
  }
  return true;
}
