// TDefinition: construction, release, deep copy and the list operations (Append, Find,
// IsDescendantOf, FindSameName). Chains through Next and the sub-lists can hold millions of
// entries, so release and Clone walk them with an explicit work list, never by recursion.
// The unit-file records are in unit_records.cpp and the listing in listing.cpp.
#include "symbols/definition.h"

#include <unordered_map>
#include <utility>
#include <vector>

#include "symbols/syntax_tree.h"

TDefinition::TDefinition(std::int32_t category, std::int32_t kind, TTokenValue value,
                         std::int32_t line, std::int32_t column)
    : TDefinition(category, 0, kind, value, line, column) {}

TDefinition::TDefinition(std::int32_t category, std::int32_t scope, std::int32_t kind,
                         TTokenValue value, std::int32_t line, std::int32_t column) {
  Line = line;
  Position = column;
  Kind = kind;
  Value = value;
  Category = category;
  Scope = scope;
}

TDefinition::TDefinition(std::int32_t category, std::int32_t scope, const TToken* token) {
  Assign(token);
  Category = category;
  Scope = scope;
}

TDefinition::TDefinition(std::int32_t category, const TToken* token)
    : TDefinition(category, 0, token) {}

TDefinition::TDefinition(const TToken* token) : TDefinition(0, 0, token) {}

TDefinition::TDefinition(const TDefinition& other) : TToken(other) { *this = other; }

// Copies the fifteen fields of the record and the number of empty definitions it stands
// for; ownership of a stub parent stays with the source.
TDefinition& TDefinition::operator=(const TDefinition& other) {
  if (this == &other) return *this;
  TToken::operator=(other);
  Category = other.Category;
  Scope = other.Scope;
  Flags = other.Flags;
  Next = other.Next;
  Type = other.Type;
  TypeName = other.TypeName;
  ExternalName = other.ExternalName;
  Parent = other.Parent;
  Subdef1 = other.Subdef1;
  Subdef2 = other.Subdef2;
  Code = other.Code;
  OwnsParent = 0;
  Repeats = other.Repeats;
  return *this;
}

TDefinition::~TDefinition() {
  ReleaseLinks();
  ReleaseStubParent();
}

// Every definition and tree reachable through the owned links is detached from its owner
// before it is destroyed, so each destructor finds nothing left to follow.
void TDefinition::ReleaseLinks() {
  if (Next == nullptr && Subdef1 == nullptr && Subdef2 == nullptr && Code == nullptr) return;
  std::vector<TDefinition*> pending;
  auto take = [&pending](TDefinition* owner) {
    if (owner->Next) pending.push_back(std::exchange(owner->Next, nullptr));
    if (owner->Subdef1) pending.push_back(std::exchange(owner->Subdef1, nullptr));
    if (owner->Subdef2) pending.push_back(std::exchange(owner->Subdef2, nullptr));
    delete std::exchange(owner->Code, nullptr);
  };
  take(this);
  while (!pending.empty()) {
    TDefinition* definition = pending.back();
    pending.pop_back();
    take(definition);
    delete definition;
  }
}

void TDefinition::SetStubParent(TTokenValue name) {
  ReleaseStubParent();
  Parent = new TDefinition(ctNone, 0, tkIdentifier, name, 0, 0);
  OwnsParent = 1;
}

// A stub is deleted only while it still looks like one: a parent that someone replaced
// by a real class without clearing OwnsParent is never destroyed through this link.
void TDefinition::ReleaseStubParent() {
  if (OwnsParent != 0 && Parent != nullptr && Parent->Category == ctNone) delete Parent;
  Parent = nullptr;
  OwnsParent = 0;
}

void TDefinition::SetParent(TDefinition* parent) {
  ReleaseStubParent();
  Parent = parent;
}

// The copy shares Parent (a stub parent is copied, since each definition owns its own),
// TypeName, ExternalName and the name entry; Next, the sub-lists and Code are new.
TDefinition* TDefinition::Clone() const {
  TDefinition* root = nullptr;
  std::vector<std::pair<const TDefinition*, TDefinition**>> pending;
  pending.emplace_back(this, &root);
  while (!pending.empty()) {
    auto [source, slot] = pending.back();
    pending.pop_back();
    auto* copy = new TDefinition(*source);
    copy->Next = copy->Subdef1 = copy->Subdef2 = nullptr;
    copy->Code = source->Code ? source->Code->Clone() : nullptr;
    if (source->HasStubParent()) {
      copy->Parent = nullptr;
      copy->SetStubParent(source->Parent->Value);
    }
    *slot = copy;
    if (source->Next) pending.emplace_back(source->Next, &copy->Next);
    if (source->Subdef1) pending.emplace_back(source->Subdef1, &copy->Subdef1);
    if (source->Subdef2) pending.emplace_back(source->Subdef2, &copy->Subdef2);
  }
  return root;
}

TDefinition* TDefinition::Last() {
  TDefinition* last = this;
  while (last->Next) last = last->Next;
  return last;
}

TDefinition* TDefinition::Append(TDefinition* definition) {
  Last()->Next = definition;
  return definition;
}

// Stops at the first definition with the name: a later one of the same name is never
// reached, even when its scope would qualify. The name 0 (a list head's) matches nothing.
TDefinition* TDefinition::Find(TTokenValue name, std::int32_t minimumScope) {
  if (name == 0) return nullptr;
  for (TDefinition* definition = this; definition; definition = definition->Next) {
    if (definition->Value == name) return definition->Scope >= minimumScope ? definition : nullptr;
  }
  return nullptr;
}

// Walks the Parent chain. A chain that runs in a circle (possible only with corrupt unit
// files) is detected by a second walker at double speed, so the walk always ends.
bool TDefinition::IsDescendantOf(const TDefinition* ancestor) const {
  if (ancestor == nullptr) return false;
  const TDefinition* slow = Parent;
  const TDefinition* fast = Parent;
  while (fast) {
    if (fast == ancestor) return true;
    fast = fast->Parent;
    if (fast == nullptr) return false;
    if (fast == ancestor) return true;
    fast = fast->Parent;
    slow = slow->Parent;
    if (slow == fast) return false;
  }
  return false;
}

// The first definition of this chain whose name occurs in the list decides; the answer is
// the first definition of the list with that name. Short lists are compared directly; long
// ones through an index of the list's first occurrences, which gives the same answer.
TDefinition* TDefinition::FindSameName(TDefinition* list) {
  constexpr int directLimit = 16;
  int listLength = 0;
  for (TDefinition* other = list; other && listLength <= directLimit; other = other->Next) ++listLength;
  if (listLength <= directLimit) {
    for (TDefinition* definition = this; definition; definition = definition->Next) {
      for (TDefinition* other = list; other; other = other->Next) {
        if (other->Value == definition->Value) return other;
      }
    }
    return nullptr;
  }
  std::unordered_map<TTokenValue, TDefinition*> firstByName;
  for (TDefinition* other = list; other; other = other->Next) firstByName.try_emplace(other->Value, other);
  for (TDefinition* definition = this; definition; definition = definition->Next) {
    auto found = firstByName.find(definition->Value);
    if (found != firstByName.end()) return found->second;
  }
  return nullptr;
}
