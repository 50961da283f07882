// The simulated desktop's randomness: a generator whose sequence the standard fixes, seeded
// from the simulation's configuration, so that one seed gives the same run on every machine.
#pragma once

#include <cstdint>
#include <random>

#include "platform/random_source.h"

namespace moxel::sim {

class SimRandomSource final : public RandomSource {
 public:
  explicit SimRandomSource(std::uint64_t seed) : engine_(seed) {}

  std::uint64_t next() override { return engine_(); }

 private:
  std::mt19937_64 engine_;
};

}  // namespace moxel::sim
