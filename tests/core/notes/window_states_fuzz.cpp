// Any bytes as the window-state file: reading never crashes, and what it kept is written and
// read back whole.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/notes/window_states.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace moxel;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const DecodedWindowStates first = decodeWindowStates(text);
  const DecodedWindowStates second = decodeWindowStates(encodeWindowStates(first.states));
  if (!second.intact || second.states != first.states) std::abort();
  return 0;
}
