// TStrVector over a constant table, and the name tables: identity, case, absence, order.
#include "support/containers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Ascending only when letter case is ignored: by byte value "Begin" (B is 0x42) would come before
// "and" (a is 0x61). The searches below expect these positions as results.
constexpr std::string_view Words[] = {"", "and", "Begin", "case"};

TEST(StrVector, SearchAndGet) {
  // The last argument selects case-sensitive comparison; the 0 further down makes "BEGIN" match
  // "Begin".
  TStrVector sensitive(Words, 4, 1);
  EXPECT_EQ(sensitive.Search(""), 0);
  EXPECT_EQ(sensitive.Search("and"), 1);
  EXPECT_EQ(sensitive.Search("begin"), -1);
  EXPECT_EQ(sensitive.Search("Begin"), 2);
  EXPECT_EQ(sensitive.Search("cas"), -1);
  TStrVector blind(Words, 4, 0);
  EXPECT_EQ(blind.Search("BEGIN"), 2);
  EXPECT_EQ(blind.Get(3), "case");
  // A null data pointer tells an index out of range from entry 0, whose text is empty but whose
  // pointer is not null.
  EXPECT_EQ(blind.Get(-1).data(), nullptr);
  EXPECT_EQ(blind.Get(4).data(), nullptr);
}

TEST(NameTable, FindOrInsertKeepsOneEntryPerText) {
  TTree table("");
  table.AllowDuplicates = 0;
  TTree* b = table.Insert("b");
  TTree* a = table.Insert("a");
  TTree* c = table.Insert("c");
  EXPECT_NE(a, b);
  EXPECT_NE(b, c);
  EXPECT_EQ(table.Insert("a"), a);
  // Three inserted names plus the table itself, which is an entry under its own key; so Find("")
  // below returns the table's address.
  EXPECT_EQ(table.EntryCount(), 4);
  EXPECT_EQ(table.Find("a"), a);
  EXPECT_EQ(TTree::KeyOf(a)->View(), "a");
  EXPECT_EQ(TTree::KeyOf(nullptr), nullptr);
  EXPECT_EQ(table.Find(""), &table);
  EXPECT_EQ(table.Find("d"), nullptr);
  EXPECT_EQ(table.EntryCount(), 4);
  // Asking through an entry reaches the same table.
  EXPECT_EQ(a->Find("c"), c);
  // An insert through an entry also follows the table's ban on duplicates, returning the existing
  // b.
  EXPECT_EQ(c->Insert("b"), b);
}

TEST(NameTable, LetterCase) {
  TTree sensitive("");
  sensitive.AllowDuplicates = 0;
  EXPECT_NE(sensitive.Insert("Count"), sensitive.Insert("count"));
  EXPECT_EQ(sensitive.Find("COUNT"), nullptr);
  TTree blind("");
  blind.AllowDuplicates = 0;
  blind.CaseSensitive = 0;
  TTree* first = blind.Insert("Count");
  EXPECT_EQ(blind.Insert("count"), first);
  EXPECT_EQ(blind.Find("COUNT"), first);
  // The spelling inserted first stays as the key, and the entry carries the table's case setting.
  EXPECT_EQ(first->Key->View(), "Count");
  EXPECT_EQ(first->CaseSensitive, 0);
}

TEST(NameTable, DuplicatesMakeNewEntriesAndFindTheFirst) {
  // AllowDuplicates is left at its default here, which lets the second "x" become an entry of its
  // own.
  TTree table("root");
  TTree* one = table.Insert("x");
  TTree* two = table.Insert("x");
  EXPECT_NE(one, two);
  EXPECT_EQ(table.Find("x"), one);
  EXPECT_EQ(table.EntryCount(), 3);
}

TEST(NameTable, EntriesStayPutWhileTheTableGrows) {
  TTree table("");
  table.AllowDuplicates = 0;
  std::vector<TTree*> entries;
  for (int i = 0; i < 20000; ++i) entries.push_back(table.Insert("name" + std::to_string(i)));
  // Samples 21 entries, from 0 to 19940. Pointers taken before the table grew must still be what
  // Find and Insert return.
  for (int i = 0; i < 20000; i += 997) {
    std::string key = "name" + std::to_string(i);
    EXPECT_EQ(table.Find(key), entries[static_cast<std::size_t>(i)]);
    EXPECT_EQ(table.Insert(key), entries[static_cast<std::size_t>(i)]);
    EXPECT_EQ(entries[static_cast<std::size_t>(i)]->Key->View(), key);
  }
  EXPECT_EQ(table.EntryCount(), 20001);
}

TEST(NameTable, TraverseVisitsKeysInAscendingOrder) {
  TTree table("m");
  table.AllowDuplicates = 0;
  // "m" is already the root's key, so seven inserts add six entries and the root is visited in its
  // sorted place. Bytes compare as unsigned: 0xE9 comes after "z" (0x7A).
  for (const char* key : {"b", "zeta", "a", "B", "alpha", "\xE9t\xE9", "m"}) table.Insert(key);
  std::vector<std::string> seen;
  table.Traverse([&](const TTree* entry) { seen.emplace_back(entry->Key->View()); });
  EXPECT_EQ(seen, (std::vector<std::string>{"B", "a", "alpha", "b", "m", "zeta", "\xE9t\xE9"}));

  TTree blind("");
  blind.CaseSensitive = 0;
  TTree* first = blind.Insert("Same");
  TTree* second = blind.Insert("same");
  std::vector<const TTree*> order;
  blind.Traverse([&](const TTree* entry) { order.push_back(entry); });
  // Keys equal but for case are visited in the order of insertion, after the root's empty key.
  EXPECT_EQ(order, (std::vector<const TTree*>{&blind, first, second}));
}

}  // namespace
