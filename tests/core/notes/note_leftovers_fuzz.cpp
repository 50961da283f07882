// Any bytes as a file left behind by a save, against any bytes at its place: reading never
// crashes, and the rules never let a leftover replace something that is not the same note, never
// drop one that is whole, and never call a copy what is not one.
#include <fuzzer/FuzzedDataProvider.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "core/notes/note_leftovers.h"
#include "core/text/utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace moxel;
  FuzzedDataProvider input(data, size);
  const bool complete = input.ConsumeBool();
  const bool somethingPlaced = input.ConsumeBool();
  const bool placedReadable = input.ConsumeBool();
  const Date leftAt{std::chrono::seconds(input.ConsumeIntegralInRange<int>(0, 10))};
  const Date placedAt{std::chrono::seconds(input.ConsumeIntegralInRange<int>(0, 10))};
  const std::string placedBytes = input.ConsumeRandomLengthString(4096);
  const std::string leftBytes = input.ConsumeRemainingBytesAsString();

  const auto leftNote = readLeftNote(leftBytes);
  if (leftNote) {
    if (!isValidUtf8(leftBytes) || !leftNote->meta.id) std::abort();
    if (!std::string_view(leftBytes).ends_with(leftNote->body)) std::abort();
  }
  const auto placedNote = readLeftNote(placedBytes);

  std::optional<PlacedFile> placed;
  if (somethingPlaced)
    placed = PlacedFile{
        placedReadable ? std::optional<std::string_view>(placedBytes) : std::nullopt, placedAt};
  const LeftoverFate fate = leftoverFate({leftBytes, complete, leftAt}, placed);
  switch (fate) {
    case LeftoverFate::moveIntoPlace:
      if (!complete || placed) std::abort();
      break;
    case LeftoverFate::removeCopy:
      if (!placed || !placed->bytes) std::abort();
      if (complete ? *placed->bytes != leftBytes : !placed->bytes->starts_with(leftBytes))
        std::abort();
      break;
    case LeftoverFate::replacePlaced:
      if (!complete || !placed || !placed->bytes || !leftNote || !placedNote ||
          leftNote->meta.id != placedNote->meta.id || leftAt < placedAt)
        std::abort();
      break;
    case LeftoverFate::keepBeside:
      if (!complete || !placed) std::abort();
      break;
    case LeftoverFate::toTrash:
      if (complete || leftBytes.empty()) std::abort();
      break;
    case LeftoverFate::remove:
      if (complete || !leftBytes.empty()) std::abort();
      break;
  }

  // The same bytes as the kept copy of a note that could not be saved.
  if (leftNote) {
    Note inFolder;
    if (placedNote) {
      inFolder.id = *placedNote->meta.id;
      inFolder.text = placedNote->body;
      inFolder.updatedAt = placedAt;
    }
    const UnsavedFate kept = unsavedFate(*leftNote, leftAt, placedNote ? &inFolder : nullptr);
    Note blank;
    blank.text = leftNote->body;
    if ((kept == UnsavedFate::nothingToKeep) != blank.isBlank()) std::abort();
    if (kept == UnsavedFate::alreadySaved && (!placedNote || placedNote->body != leftNote->body))
      std::abort();
  }
  return 0;
}
