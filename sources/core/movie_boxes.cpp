// A box is its 32-bit big-endian size (1: a 64-bit size follows the type; 0: it runs to the end
// of the file), its four-character type and its body.
#include "core/movie_boxes.h"

#include <array>

namespace moxel {
namespace {

std::uint64_t bigEndian(const std::uint8_t* bytes, int count) {
  std::uint64_t value = 0;
  for (int i = 0; i < count; ++i) value = (value << 8) | bytes[i];
  return value;
}

bool isBoxType(const std::uint8_t* type, const char* name) {
  for (int i = 0; i < 4; ++i) {
    if (type[i] != static_cast<std::uint8_t>(name[i])) return false;
  }
  return true;
}

bool printable(const std::uint8_t* type) {
  for (int i = 0; i < 4; ++i) {
    if (type[i] < 0x20 || type[i] > 0x7E) return false;
  }
  return true;
}

}  // namespace

MovieBoxScan scanMovieBoxes(std::uint64_t size, const MovieBytesAt& bytesAt) {
  MovieBoxScan scan;
  std::uint64_t offset = 0;
  std::uint64_t whole = 0;
  bool indexed = false;
  bool fragmentOpen = false;
  while (size - offset >= 8) {
    std::array<std::uint8_t, 16> header{};
    const std::size_t got = bytesAt(offset, header.data(), header.size());
    if (got < 8 || got > header.size()) break;
    const std::uint8_t* type = header.data() + 4;
    if (!printable(type)) break;
    std::uint64_t boxSize = bigEndian(header.data(), 4);
    std::uint64_t headerSize = 8;
    if (boxSize == 1) {
      if (got < 16) break;
      boxSize = bigEndian(header.data() + 8, 8);
      headerSize = 16;
    } else if (boxSize == 0) {
      boxSize = size - offset;
    }
    if (boxSize < headerSize || boxSize > size - offset) break;
    const std::uint64_t end = offset + boxSize;
    if (offset == 0) {
      // Anything that does not open with its file type is not a movie of ours.
      if (!isBoxType(type, "ftyp")) break;
      whole = end;
    } else if (isBoxType(type, "moov")) {
      if (indexed || fragmentOpen) break;
      indexed = true;
      whole = end;
    } else if (isBoxType(type, "moof")) {
      // A fragment header before the index, or two in a row, is not what a writer leaves.
      if (!indexed || fragmentOpen) break;
      fragmentOpen = true;
    } else if (isBoxType(type, "mdat")) {
      if (fragmentOpen) {
        ++scan.fragments;
        fragmentOpen = false;
      }
      whole = end;
    } else if (!fragmentOpen) {
      whole = end;
    }
    offset = end;
  }
  if (!indexed) return {};
  // The index may only come after the media, as in a movie finished in one piece.
  scan.wholeBytes = whole;
  return scan;
}

}  // namespace moxel
