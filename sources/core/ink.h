// The ink layer of a screen recording: the pen or highlighter in hand, the finished strokes and
// the stroke being drawn, changed by the ink keys and by mouse down, drag and up. The overlay
// owns one and fills the shape of every stroke; nothing here draws or keeps time.
#pragma once

#include <array>
#include <optional>
#include <string_view>
#include <vector>

#include "core/freehand.h"
#include "core/geometry.h"
#include "core/path.h"

namespace moxel {

enum class InkTool { pen, highlighter };

inline constexpr std::array<InkTool, 2> allInkTools{InkTool::pen, InkTool::highlighter};
std::string_view rawValue(InkTool tool);  // "pen", "highlighter"
std::optional<InkTool> inkToolFromRawValue(std::string_view raw);

enum class InkKey { pen, highlighter, done, undo, clear };

class Ink {
 public:
  struct Stroke {
    InkTool tool = InkTool::pen;
    std::vector<Point> points;  // overlay coordinates, in the order drawn; never empty
    friend bool operator==(const Stroke&, const Stroke&) = default;
  };

  // Drags closer than this to the last point add nothing but duplicates.
  static constexpr double minimumPointSpacing = 1;

  bool isDrawing() const { return tool_.has_value(); }
  const std::optional<InkTool>& tool() const { return tool_; }
  const std::vector<Stroke>& strokes() const { return strokes_; }  // oldest first
  const std::optional<Stroke>& current() const { return current_; }

  // True when the key changed or could change the ink: a tool key always; done, undo and clear
  // only while a tool is in hand.
  bool press(InkKey key);
  void beginStroke(Point point);
  void extendStroke(Point point);
  void endStroke();
  void putDown();

  static Freehand::Options options(InkTool tool);
  // Finished strokes are shaped complete; the one in progress lags the pointer slightly.
  static Path shape(const Stroke& stroke, bool complete);

 private:
  void finishCurrent();

  // Without a tool there are no strokes: dropping the tool always clears them.
  std::optional<InkTool> tool_;
  std::vector<Stroke> strokes_;
  std::optional<Stroke> current_;
};

}  // namespace moxel
