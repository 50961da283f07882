// Any bytes as a scenario file: reading never crashes, and what it accepts keeps the promises
// the player relies on (steps in time order, within a day, each with a line).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "app/cli/scenario.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto reading = moxel::cli::readScenario(text);
  if (reading.scenario.has_value() == !reading.errors.empty()) std::abort();
  if (!reading.scenario) return 0;
  double previous = 0;
  for (const auto& step : reading.scenario->steps) {
    if (step.line < 1 || !(step.atSeconds >= previous)) std::abort();
    previous = step.atSeconds;
  }
  if (!(reading.scenario->endSeconds >= previous) || reading.scenario->endSeconds > 24 * 60 * 60)
    std::abort();
  return 0;
}
