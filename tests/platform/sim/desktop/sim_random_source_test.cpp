// The simulated desktop's randomness repeats for a seed, and its identifiers are well-formed
// version 4 ids.
#include "platform/sim/desktop/sim_random_source.h"

#include <gtest/gtest.h>

#include <set>

namespace moxel::sim {
namespace {

TEST(SimRandomSource, OneSeedGivesOneSequenceAndAnotherSeedAnother) {
  SimRandomSource first(7);
  SimRandomSource again(7);
  SimRandomSource other(8);
  bool differs = false;
  for (int i = 0; i < 16; ++i) {
    const std::uint64_t word = first.next();
    EXPECT_EQ(again.next(), word);
    differs = differs || other.next() != word;
  }
  EXPECT_TRUE(differs);
}

TEST(SimRandomSource, IdentifiersAreVersion4AndDistinct) {
  SimRandomSource random(1);
  std::set<Uuid> seen;
  for (int i = 0; i < 100; ++i) {
    const Uuid id = random.uuid();
    EXPECT_EQ(id.bytes()[6] >> 4, 4);
    EXPECT_EQ(id.bytes()[8] & 0xC0, 0x80);
    EXPECT_TRUE(seen.insert(id).second) << id.string();
  }
}

}  // namespace
}  // namespace moxel::sim
