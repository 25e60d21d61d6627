#include "platform/Fileidset.h"

#include <random>
#include <set>
#include <utility>

#include "gtest/gtest.h"

namespace qln {
namespace {

// Random adds and removals of identities on a few devices (dense inode numbers, as file
// systems give them, inode 0 among them, and far apart ones) answer as a std::set does, in
// chunks of few numbers and of many.
TEST(Fileidset, AnswersAsASetDoes) {
  std::mt19937 random(35);
  TFileIdSet set;
  std::set<std::pair<dev_t, ino_t>> reference;
  for (int step = 0; step < 200000; ++step) {
    const dev_t device = static_cast<dev_t>(random() % 3);
    const ino_t inode = random() % 8 == 0 ? static_cast<ino_t>(random()) << 20 : static_cast<ino_t>(random() % 30000);
    const TFileId id{device, inode};
    const bool there = reference.contains({device, inode});
    switch (random() % 4) {
      case 0:
        set.Erase(id);
        reference.erase({device, inode});
        break;
      case 1:
        ASSERT_EQ(set.Contains(id), there) << step;
        break;
      default:
        ASSERT_EQ(set.Insert(id), !there) << step;
        reference.insert({device, inode});
    }
  }
  for (const auto& [device, inode] : reference) EXPECT_TRUE(set.Contains({device, inode}));
}

}  // namespace
}  // namespace qln
