// Counts every allocation made through operator new in a benchmark program, so a benchmark can
// show that a hot path allocates nothing. Linking allocation_counter.cpp replaces the global
// allocation functions of that program only.
#pragma once

#include <cstddef>
#include <memory>

#include "platform/event_tap.h"
#include "platform/scheduler.h"

namespace moxel::bench {

// Allocations made so far by any thread of this program.
std::size_t allocationsSoFar();

// A tap that writes the allocations so far into `atTap` as each pointer move passes it. Made
// after the tap of the code under measure, it stands before that one at the head of the taps, so
// it sees each move right before that code does; `atTap` must outlive it.
std::unique_ptr<EventTap> allocationMarkerTap(EventTaps& taps, Queue& queue, std::size_t& atTap);

}  // namespace moxel::bench
