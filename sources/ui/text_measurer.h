// How much room a text takes. Layout asks this and nothing else of the font machinery, so a
// view tree is laid out without drawing anything and a layout test can measure with a stand-in.
#pragma once

#include <optional>
#include <string_view>

#include "core/geometry.h"
#include "ui/view_style.h"

namespace moxel {

class TextMeasurer {
 public:
  virtual ~TextMeasurer() = default;

  // The size of `text` in `style`, in points. With `maxWidth` the text wraps (or, at its line
  // limit, is cut) to fit that width; without it, lines are as long as the text makes them.
  virtual Size measure(std::string_view text, const TextStyle& style,
                       std::optional<double> maxWidth) = 0;
};

}  // namespace moxel
