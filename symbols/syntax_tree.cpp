// TSyntaxTree: construction, release and deep copy of syntax-tree nodes. Trees can be a
// million levels deep (a long statement chain, a left-deep expression), so release and
// Clone walk them with an explicit work list, never by recursion per level. The unit-file
// records are in unit_records.cpp and the listing in listing.cpp.
#include "symbols/syntax_tree.h"

#include <utility>
#include <vector>

TSyntaxTree::TSyntaxTree(std::int32_t category, std::int32_t kind, TTokenValue value,
                         std::int32_t line, std::int32_t column, std::int32_t symType,
                         TDefinition* definition) {
  Line = line;
  Position = column;
  Kind = kind;
  Value = value;
  Category = category;
  SymType = symType;
  Definition = definition;
}

TSyntaxTree::TSyntaxTree(const TToken* token) : TSyntaxTree(0, token) {}

TSyntaxTree::~TSyntaxTree() { ReleaseLinks(); }

// Each subtree is detached before it is destroyed, so its destructor has nothing to follow.
void TSyntaxTree::ReleaseLinks() {
  if (Left == nullptr && Right == nullptr && Middle == nullptr) return;
  std::vector<TSyntaxTree*> pending;
  auto take = [&pending](TSyntaxTree* owner) {
    if (owner->Left) pending.push_back(std::exchange(owner->Left, nullptr));
    if (owner->Right) pending.push_back(std::exchange(owner->Right, nullptr));
    if (owner->Middle) pending.push_back(std::exchange(owner->Middle, nullptr));
  };
  take(this);
  while (!pending.empty()) {
    TSyntaxTree* node = pending.back();
    pending.pop_back();
    take(node);
    delete node;
  }
}

// Definition and TypeName are shared with the source; every node is new.
TSyntaxTree* TSyntaxTree::Clone() const {
  TSyntaxTree* root = nullptr;
  std::vector<std::pair<const TSyntaxTree*, TSyntaxTree**>> pending;
  pending.emplace_back(this, &root);
  while (!pending.empty()) {
    auto [source, slot] = pending.back();
    pending.pop_back();
    auto* copy = new TSyntaxTree(*source);
    copy->Left = copy->Right = copy->Middle = nullptr;
    *slot = copy;
    if (source->Left) pending.emplace_back(source->Left, &copy->Left);
    if (source->Right) pending.emplace_back(source->Right, &copy->Right);
    if (source->Middle) pending.emplace_back(source->Middle, &copy->Middle);
  }
  return root;
}
