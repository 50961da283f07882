// Any bytes as a note of an unfinished save: reading never crashes, a note read is written and
// read back the same, and a folder that reads as staying inside the home never leads out of it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string_view>

#include "app/delivery/save_journal.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using moxel::SaveJournal;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto record = SaveJournal::parse(text);
  if (!record) return 0;
  const auto again = SaveJournal::parse(SaveJournal::format(*record));
  if (!again || again->folder != record->folder || again->visibleName != record->visibleName ||
      again->size != record->size)
    std::abort();
  if (SaveJournal::staysInside(*record)) {
    const std::filesystem::path home = "/home/someone";
    const std::filesystem::path inside = (home / record->folder).lexically_normal();
    const std::filesystem::path relative = inside.lexically_relative(home);
    if (relative.empty() || *relative.begin() == "..") std::abort();
  }
  return 0;
}
