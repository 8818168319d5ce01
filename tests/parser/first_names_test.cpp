// TFirstNames against the walk it replaces: on lists of every length around the direct
// limit, with repeated names, mixed scopes, appends between queries and a change of list
// head, every query answers what Find from the head answers.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "parser/list_index.h"

namespace {

struct TList {
  std::vector<TDefinition*> Items;
  ~TList() {
    // The chain is unlinked first, so each definition is released on its own.
    for (TDefinition* d : Items) d->Next = nullptr;
    for (TDefinition* d : Items) delete d;
  }
  TDefinition* Head() const { return Items.empty() ? nullptr : Items.front(); }
  void Append(TTokenValue name, std::int32_t scope) {
    auto* d = new TDefinition(ctVariable, scope, tkIdentifier, name, 1, 1);
    if (!Items.empty()) Items.back()->Next = d;
    Items.push_back(d);
  }
};

TEST(FirstNames, AnswersAsTheWalkFromTheHead) {
  std::mt19937 random(20261222);
  for (int length : {0, 1, 15, 16, 17, 40, 300}) {
    TList first;
    TList second;
    TFirstNames index;
    // Names 1..12 repeat often; 0 is a list head's name and matches nothing.
    auto grow = [&](TList& list, int n) {
      for (int i = 0; i < n; ++i) {
        list.Append(static_cast<TTokenValue>(random() % 13), static_cast<std::int32_t>(random() % 3));
      }
    };
    grow(first, length);
    grow(second, length / 2 + 20);
    for (int round = 0; round < 6; ++round) {
      for (TList* list : {&first, &second, &first}) {
        for (TTokenValue name = 0; name <= 14; ++name) {
          for (std::int32_t scope = 0; scope <= 2; ++scope) {
            TDefinition* expected = list->Head() ? list->Head()->Find(name, scope) : nullptr;
            EXPECT_EQ(index.Find(list->Head(), name, scope), expected)
                << "length " << length << " round " << round << " name " << name;
          }
        }
      }
      grow(first, 7);
      grow(second, 3);
    }
  }
}

}  // namespace
