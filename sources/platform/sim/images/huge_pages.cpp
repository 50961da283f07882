// Huge pages are given by transparent huge page advice, which the system honours in the
// "madvise" mode Debian ships.
#include "platform/sim/images/huge_pages.h"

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
  // The whole huge pages inside the buffer, found by offsets from its start so the pointer
  // keeps its provenance.
  auto* const start = static_cast<std::uint8_t*>(bytes);
  const std::size_t misalignment = reinterpret_cast<std::uintptr_t>(bytes) % kHugePage;
  const std::size_t skip = misalignment == 0 ? 0 : kHugePage - misalignment;
  if (size <= skip) return;
  const std::size_t whole = (size - skip) / kHugePage * kHugePage;
  if (whole > 0) madvise(start + skip, whole, MADV_HUGEPAGE);
}

}  // namespace moxel::sim
