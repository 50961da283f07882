// A stretch of text counted in UTF-16 code units, the unit in which editors, carets and
// regular-expression matches measure text.
#pragma once

#include <cstddef>

namespace moxel {

struct Utf16Range {
  std::size_t location = 0;
  std::size_t length = 0;

  std::size_t end() const { return location + length; }
  bool contains(std::size_t index) const { return index >= location && index < end(); }
  bool operator==(const Utf16Range&) const = default;
};

}  // namespace moxel
