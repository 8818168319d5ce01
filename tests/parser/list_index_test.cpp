// TListIndex and TNameChains against the walk they replace: on random unit lists with
// repeated names, mixed scopes, appends between queries (through Append and by linking
// behind the tail), replaced entries and a rebuild, Named lists the definitions of a name
// in list order and Find answers what Find from the list head answers.
#include "parser/list_index.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

// A unit list: a head without a name and the definitions chained behind it. The list owns
// its definitions; the chain is unlinked before they are released one by one.
struct TUnitList {
  TDefinition* Head = new TDefinition();
  std::vector<TDefinition*> Items;
  ~TUnitList() {
    Head->Next = nullptr;
    for (TDefinition* d : Items) d->Next = nullptr;
    for (TDefinition* d : Items) delete d;
    delete Head;
  }
  TDefinition* Make(TTokenValue name, std::int32_t scope) {
    auto* d = new TDefinition(ctProcedure, scope, tkIdentifier, name, 1, 1);
    Items.push_back(d);
    return d;
  }
};

std::vector<TDefinition*> WalkNamed(const TDefinition* head, TTokenValue name) {
  std::vector<TDefinition*> named;
  for (TDefinition* d = head->Next; d; d = d->Next) {
    if (d->Value == name) named.push_back(d);
  }
  return named;
}

std::vector<TDefinition*> IndexNamed(TListIndex& index, TTokenValue name) {
  std::vector<TDefinition*> named;
  for (TDefinition* d : index.Named(name)) named.push_back(d);
  return named;
}

// Every name in use and a few that are not, at every scope.
void ExpectLikeTheWalk(TListIndex& index, const TUnitList& list, TTokenValue names,
                       const char* when) {
  for (TTokenValue name = 0; name <= names + 2; ++name) {
    std::vector<TDefinition*> expected =
        name == 0 ? std::vector<TDefinition*>() : WalkNamed(list.Head, name);
    EXPECT_EQ(IndexNamed(index, name), expected) << when << ", name " << name;
    EXPECT_EQ(index.Named(name).empty(), expected.empty()) << when << ", name " << name;
    for (std::int32_t scope = 0; scope <= 2; ++scope) {
      EXPECT_EQ(index.Find(name, scope),
                list.Head->Next ? list.Head->Next->Find(name, scope) : nullptr)
          << when << ", name " << name << ", scope " << scope;
    }
  }
  TDefinition* tail = list.Head;
  while (tail->Next) tail = tail->Next;
  EXPECT_EQ(index.Tail(), tail) << when;
}

// Few names repeat often; many names make the table grow several times.
class ListIndexOnRandomLists : public testing::TestWithParam<int> {};

TEST_P(ListIndexOnRandomLists, AnswersAsTheWalkFromTheHead) {
  const TTokenValue names = GetParam();
  std::mt19937 random(static_cast<std::uint32_t>(20261222 + names));
  auto pick = [&] {
    return static_cast<TTokenValue>(1 + random() % static_cast<std::uint32_t>(names));
  };
  auto scope = [&] { return static_cast<std::int32_t>(random() % 3); };
  TUnitList list;
  TListIndex index(list.Head);
  ExpectLikeTheWalk(index, list, names, "empty");
  for (int round = 0; round < 8; ++round) {
    // Appends through the index, and chains of several linked behind the tail directly.
    for (int i = 0; i < 3 * names; ++i) index.Append(list.Make(pick(), scope()));
    TDefinition* tail = index.Tail();
    for (int i = 0; i < 5; ++i) tail = tail->Next = list.Make(pick(), scope());
    ExpectLikeTheWalk(index, list, names, "after appends");
    // An entry in the middle takes another's place, keeping its name.
    int length = 0;
    for (TDefinition* d = list.Head->Next; d; d = d->Next) ++length;
    TDefinition* before = list.Head;
    for (int steps = static_cast<int>(random() % length); steps > 0; --steps) before = before->Next;
    TDefinition* old = before->Next;
    TDefinition* now = list.Make(old->Value, scope());
    now->Next = old->Next;
    before->Next = now;
    old->Next = nullptr;
    index.Replace(old, now);
    ExpectLikeTheWalk(index, list, names, "after a replacement");
  }
  // A relinked list is indexed anew.
  TDefinition* second = list.Head->Next->Next;
  list.Head->Next->Next = second->Next;
  second->Next = nullptr;
  index.Invalidate();
  ExpectLikeTheWalk(index, list, names, "after a rebuild");
}

INSTANTIATE_TEST_SUITE_P(NameCounts, ListIndexOnRandomLists, testing::Values(1, 3, 12, 200, 600));

// Names that are entry addresses, as the tokenizer gives them, spread over the table like
// small numbers do: every chain keeps its order through the growth of the table.
TEST(NameChains, KeepEachChainInOrderThroughGrowth) {
  std::vector<TDefinition> definitions(5000);
  std::vector<long long> storage(700);
  TNameChains chains;
  for (std::size_t i = 0; i < definitions.size(); ++i) {
    chains.Add(reinterpret_cast<TTokenValue>(&storage[i % storage.size()]), &definitions[i]);
  }
  for (std::size_t n = 0; n < storage.size(); ++n) {
    std::vector<TDefinition*> expected;
    for (std::size_t i = n; i < definitions.size(); i += storage.size())
      expected.push_back(&definitions[i]);
    std::vector<TDefinition*> found;
    for (TDefinition* d : chains.Named(reinterpret_cast<TTokenValue>(&storage[n])))
      found.push_back(d);
    EXPECT_EQ(found, expected) << "name " << n;
  }
  EXPECT_TRUE(chains.Named(reinterpret_cast<TTokenValue>(&definitions[0])).empty());
  chains.Clear();
  EXPECT_TRUE(chains.Named(reinterpret_cast<TTokenValue>(&storage[0])).empty());
}

}  // namespace
