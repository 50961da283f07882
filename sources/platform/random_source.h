// Randomness reaches the system from here alone: card identifiers, the temporary names of files
// being written and the companion's small motions. A simulated desktop seeds it, so two runs of
// one scenario make the same identifiers and motions and write the same bytes.
#pragma once

#include <cstdint>

#include "core/uuid.h"

namespace moxel {

// Usable wherever the standard library takes a uniform random bit generator, so a
// distribution draws from it directly.
class RandomSource {
 public:
  using result_type = std::uint64_t;

  virtual ~RandomSource() = default;

  // 64 uniformly random bits.
  virtual std::uint64_t next() = 0;

  static constexpr result_type min() { return 0; }
  static constexpr result_type max() { return ~result_type{0}; }
  result_type operator()() { return next(); }

  // A random (version 4) identifier.
  Uuid uuid() {
    const std::uint64_t high = next();
    const std::uint64_t low = next();
    return Uuid::version4(high, low);
  }
};

}  // namespace moxel
