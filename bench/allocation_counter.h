// Counts every allocation made through operator new in a benchmark program, so a benchmark can
// show that a hot path allocates nothing. Linking allocation_counter.cpp replaces the global
// allocation functions of that program only.
#pragma once

#include <cstddef>

namespace moxel::bench {

// Allocations made so far by any thread of this program.
std::size_t allocationsSoFar();

}  // namespace moxel::bench
