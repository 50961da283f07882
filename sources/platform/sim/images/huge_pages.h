// Buffers of tens of megabytes that are written once and read once, as a screen's PNG needs.
// Touching that many fresh small pages costs more than filling them (each first touch traps into
// the system), so they are taken in huge pages where the system gives them on request.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace moxel::sim {

struct HugePageRelease {
  void operator()(std::uint8_t* bytes) const;
};
using HugePageBuffer = std::unique_ptr<std::uint8_t[], HugePageRelease>;

// `size` bytes, not zeroed, in huge pages where the system gives them; pages never written are
// never touched. Throws std::bad_alloc when memory runs out.
HugePageBuffer hugePageBuffer(std::size_t size);

// Asks for huge pages under the whole huge pages inside [bytes, bytes + size), for memory
// someone else allocated and nothing has touched yet. Only advice: without it the memory works
// the same.
void adviseHugePages(void* bytes, std::size_t size);

}  // namespace moxel::sim
