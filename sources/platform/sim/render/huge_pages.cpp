// Huge pages are given by transparent huge page advice, which the system honours in the
// "madvise" mode Debian ships.
#include "platform/sim/render/huge_pages.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <new>

namespace moxel::sim {
namespace {

constexpr std::size_t kHugePage = std::size_t(2) << 20;

}  // namespace

void HugePageRelease::operator()(std::uint8_t* bytes) const {
  std::free(bytes);
}

HugePageBuffer hugePageBuffer(std::size_t size) {
  const std::size_t rounded =
      (std::max<std::size_t>(size, 1) + kHugePage - 1) / kHugePage * kHugePage;
  void* bytes = std::aligned_alloc(kHugePage, rounded);
  if (!bytes) throw std::bad_alloc();
  madvise(bytes, rounded, MADV_HUGEPAGE);
  return HugePageBuffer(static_cast<std::uint8_t*>(bytes));
}

void adviseHugePages(void* bytes, std::size_t size) {
  const auto begin = reinterpret_cast<std::uintptr_t>(bytes);
  const std::uintptr_t first = (begin + kHugePage - 1) / kHugePage * kHugePage;
  const std::uintptr_t end = (begin + size) / kHugePage * kHugePage;
  if (end > first) madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
}

}  // namespace moxel::sim
