// The release of generated bodies on a thread of its own: every body added is released by
// the time the release ends, in full batches, in a batch handed over early and in one that
// was never handed over, and so are the locals given with it; or, when the rest is left
// for the end of the process, whole bodies stay as they are.
#include "driver/body_release.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A body of three nodes under its first one.
TSyntaxTree* MakeBody() {
  auto* root = new TSyntaxTree();
  root->Left = new TSyntaxTree();
  root->Right = new TSyntaxTree();
  root->Right->Middle = new TSyntaxTree();
  return root;
}

TEST(BodyRelease, ReleasesEveryBodyAddedBelowItsFirstNode) {
  for (int count : {1, 63, 64, 65, 200}) {
    std::vector<TSyntaxTree*> roots;
    {
      std::unique_ptr<TBodyRelease> release = TBodyRelease::Start();
      ASSERT_NE(release, nullptr);
      for (int i = 0; i < count; ++i) {
        roots.push_back(MakeBody());
        release->Add(roots.back(), i % 2 ? new TDefinition() : nullptr);
        if (i == count / 2) release->Flush();
      }
    }
    for (TSyntaxTree* root : roots) {
      EXPECT_EQ(root->Left, nullptr) << count;
      EXPECT_EQ(root->Right, nullptr) << count;
      delete root;
    }
  }
}

// Leaving the rest at the end stops the release soon: every body is either released whole
// or left whole, never half, and the release ends without waiting for a long backlog.
TEST(BodyRelease, LeftRestIsWholeBodies) {
  std::vector<TSyntaxTree*> roots;
  {
    std::unique_ptr<TBodyRelease> release = TBodyRelease::Start();
    ASSERT_NE(release, nullptr);
    for (int i = 0; i < 5000; ++i) {
      roots.push_back(MakeBody());
      release->Add(roots.back(), new TDefinition());
    }
    release->LeaveRestAtEnd();
    for (int i = 0; i < 10; ++i) {
      roots.push_back(MakeBody());
      release->Add(roots.back(), nullptr);
    }
  }
  int released = 0;
  for (TSyntaxTree* root : roots) {
    bool whole = root->Left && root->Right && root->Right->Middle;
    bool cleared = !root->Left && !root->Right;
    EXPECT_TRUE(whole || cleared);
    released += cleared;
    // A body left stays reachable from the release's list; a released one is the test's.
    if (cleared) delete root;
  }
  EXPECT_LE(released, 5000);
}

}  // namespace
