// Any bytes as the preferences file: reading never crashes, and writing back what was read is
// stable, so a file that went through the application once comes out the same every time after.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/sim/desktop/sim_defaults_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace moxel::sim;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const DefaultsFileReading first = readDefaultsFile(text);
  if (first.contents.has_value() == !first.problem.empty()) std::abort();
  if (!first.contents) return 0;
  const std::string written = writeDefaultsFile(*first.contents);
  const DefaultsFileReading second = readDefaultsFile(written);
  if (!second.contents || second.skipped != first.skipped) std::abort();
  if (writeDefaultsFile(*second.contents) != written) std::abort();
  return 0;
}
