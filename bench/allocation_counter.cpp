// The replaced allocation functions. Allocation goes out of line, so that the optimiser does not
// pair an inlined malloc with a delete expression and take the replacement for a mismatch.
#include "allocation_counter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// The one piece of global state here: operator new has nowhere else to count.
std::atomic<std::size_t> allocationCount{0};

[[gnu::noinline]] void* countedAllocation(std::size_t size, std::size_t alignment) {
  allocationCount.fetch_add(1, std::memory_order_relaxed);
  if (size == 0) size = 1;
  void* p = alignment > alignof(std::max_align_t)
                ? std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment)
                : std::malloc(size);
  if (!p) throw std::bad_alloc();
  return p;
}

}  // namespace

void* operator new(std::size_t size) {
  return countedAllocation(size, 0);
}
void* operator new[](std::size_t size) {
  return countedAllocation(size, 0);
}
void* operator new(std::size_t size, std::align_val_t alignment) {
  return countedAllocation(size, std::size_t(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
  return countedAllocation(size, std::size_t(alignment));
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return countedAllocation(size, 0);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return countedAllocation(size, 0);
  } catch (...) {
    return nullptr;
  }
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete[](void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
  std::free(p);
}

namespace moxel::bench {

std::size_t allocationsSoFar() {
  return allocationCount.load(std::memory_order_relaxed);
}

}  // namespace moxel::bench

std::unique_ptr<moxel::EventTap> moxel::bench::allocationMarkerTap(EventTaps& taps, Queue& queue,
                                                                   std::size_t& atTap) {
  EventTapOptions options;
  options.mask = eventMaskBit(EventType::mouseMoved);
  return taps.createTap(options, queue, [&atTap](const InputEvent&) {
    atTap = allocationsSoFar();
    return TapVerdict::pass;
  });
}
