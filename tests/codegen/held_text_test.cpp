// Held text against a model of what it stands for: random text with label and section
// numbers counted from its own start and a model switch left open, spliced behind module
// text or behind other held text, in memory or spilled into scratch files (small limits),
// must read exactly as the same text written with the final numbers in place.
#include "codegen/held_text.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "support/services.h"

namespace {

// One piece of held text and what it must become: numbers are written relative to the
// piece and rendered with the bases it is spliced at.
struct TModelPiece {
  struct TItem {
    std::string Text;
    // -1: plain text; else a number of this kind (THeldText::TNumberKind).
    int Kind = -1;
    std::int32_t Value = 0;
    // A fix-up: this text unless the model before is FixUpModel.
    bool FixUp = false;
    std::int32_t FixUpModel = 0;
  };
  std::vector<TItem> Items;
  std::int32_t Labels = 0;
  std::int32_t Symbols = 0;
  std::int32_t ModelAfter = msUnknown;

  // Puts the piece into held text as the generator would.
  void Fill(THeldText* held) const {
    for (const TItem& item : Items) {
      if (item.FixUp) {
        held->SetFixUp(held->Size(), item.FixUpModel, item.Text);
      } else if (item.Kind >= 0) {
        held->Relocate(held->Size(), static_cast<THeldText::TNumberKind>(item.Kind), item.Value);
        held->Put(std::to_string(item.Value));
      } else {
        held->Put(item.Text);
      }
    }
    held->Counts = TTextCounts{Labels, Symbols, ModelAfter};
  }

  // The text with the numbers moved by the bases and the switch decided by `model`.
  std::string Render(std::int32_t labelBase, std::int32_t symbolBase, std::int32_t model) const {
    std::string text;
    for (const TItem& item : Items) {
      if (item.FixUp) {
        if (model != item.FixUpModel) text += item.Text;
      } else if (item.Kind >= 0) {
        text += std::to_string(item.Value + (item.Kind == THeldText::nkLabel ? labelBase : symbolBase));
      } else {
        text += item.Text;
      }
    }
    return text;
  }
};

TModelPiece RandomPiece(std::mt19937& random, int items, bool withFixUp) {
  TModelPiece piece;
  std::uniform_int_distribution<int> what(0, 9);
  std::uniform_int_distribution<int> length(0, 40);
  int fixUpAt = withFixUp ? static_cast<int>(random() % static_cast<unsigned>(items)) : -1;
  for (int i = 0; i < items; ++i) {
    if (i == fixUpAt) {
      std::int32_t model = static_cast<std::int32_t>(random() % 2);
      piece.Items.push_back({model ? "MODEL STDCALL\r\n" : "MODEL C\r\n", -1, 0, true, model});
      piece.ModelAfter = model;
      continue;
    }
    int kind = what(random);
    if (kind == 0) {
      piece.Items.push_back({"", THeldText::nkLabel, 1 + static_cast<std::int32_t>(random() % 12000)});
      continue;
    }
    if (kind == 1) {
      piece.Items.push_back({"", THeldText::nkSymbol, 1 + static_cast<std::int32_t>(random() % 99)});
      continue;
    }
    // Plain text may hold digits and "LBL" of its own, which must stay as they are.
    std::string text(static_cast<std::size_t>(length(random)), 'a');
    for (char& c : text) c = "LBVAR0123456789 \t\r\n;"[random() % 21];
    piece.Items.push_back({text});
  }
  piece.Labels = 12000;
  piece.Symbols = 99;
  return piece;
}

std::string ReadAll(std::int32_t handle) {
  std::string text(static_cast<std::size_t>(FileSize(handle)), '\0');
  ReadBytesAt(handle, text.data(), static_cast<std::int32_t>(text.size()), 0);
  return text;
}

struct THeldTextCase {
  std::size_t MemoryLimit;
  std::size_t RelocationLimit;
  int Items;
};

class HeldTextTest : public testing::TestWithParam<THeldTextCase> {};

// Module text first (absolute numbers, a known model), then a piece spliced behind it.
TEST_P(HeldTextTest, SplicedTextHasTheNumbersOfTheModule) {
  const THeldTextCase& c = GetParam();
  TString directory("");
  for (unsigned seed = 1; seed <= 6; ++seed) {
    std::mt19937 random(seed);
    TModelPiece piece = RandomPiece(random, c.Items, seed % 2 == 0);
    std::int32_t handle = CreateTemporaryFile("");
    ASSERT_NE(handle, InvalidHandle);
    std::string expected;
    {
      TModuleText module(handle);
      module.Put("head\r\n");
      module.Counts = TTextCounts{seed == 1 ? 0 : 9, seed == 3 ? 0 : 41, static_cast<std::int32_t>(seed % 3 == 0)};
      expected = "head\r\n" + piece.Render(module.Counts.Labels, module.Counts.Symbols, module.Counts.Model);
      THeldText held(&directory, c.MemoryLimit, c.RelocationLimit);
      piece.Fill(&held);
      TTextCounts before = module.Counts;
      held.SpliceInto(&module);
      EXPECT_FALSE(held.Failed());
      EXPECT_EQ(module.Counts.Labels, before.Labels + piece.Labels);
      EXPECT_EQ(module.Counts.Symbols, before.Symbols + piece.Symbols);
      EXPECT_EQ(module.Counts.Model, piece.ModelAfter == msUnknown ? before.Model : piece.ModelAfter);
      ASSERT_TRUE(module.Flush());
      EXPECT_EQ(module.Size(), static_cast<std::int64_t>(expected.size()));
    }
    EXPECT_TRUE(ReadAll(handle) == expected) << "seed " << seed;
    CloseFile(handle);
  }
}

// Two pieces held one behind the other, the first not knowing its model before either: the
// second's numbers move by the first's counts, its switch is decided by the first's model or
// handed on, and the whole reads right once spliced into the module.
TEST_P(HeldTextTest, HeldBehindHeldTextKeepsEveryNumberRelocatable) {
  const THeldTextCase& c = GetParam();
  TString directory("");
  for (unsigned seed = 11; seed <= 16; ++seed) {
    std::mt19937 random(seed);
    TModelPiece first = RandomPiece(random, c.Items, seed % 3 == 0);
    TModelPiece second = RandomPiece(random, c.Items, seed % 2 == 0);
    std::int32_t handle = CreateTemporaryFile("");
    ASSERT_NE(handle, InvalidHandle);
    std::int32_t model = static_cast<std::int32_t>(seed % 2);
    std::string expected;
    {
      TModuleText module(handle);
      module.Counts = TTextCounts{5, 2, model};
      std::int32_t between = first.ModelAfter == msUnknown ? model : first.ModelAfter;
      expected = first.Render(5, 2, model) +
                 second.Render(5 + first.Labels, 2 + first.Symbols, between);
      THeldText outer(&directory, c.MemoryLimit, c.RelocationLimit);
      first.Fill(&outer);
      THeldText inner(&directory, c.MemoryLimit, c.RelocationLimit);
      second.Fill(&inner);
      inner.SpliceInto(&outer);
      outer.SpliceInto(&module);
      EXPECT_FALSE(outer.Failed());
      ASSERT_TRUE(module.Flush());
    }
    EXPECT_TRUE(ReadAll(handle) == expected) << "seed " << seed;
    CloseFile(handle);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Limits, HeldTextTest,
    testing::Values(THeldTextCase{std::size_t{4} << 20, std::size_t{1} << 16, 300},
                    THeldTextCase{4096, 64, 3000}, THeldTextCase{1, 1, 200},
                    THeldTextCase{1 << 16, 1000, 40000}));

}  // namespace
