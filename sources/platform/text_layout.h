// Laying out editable text: styled runs in, lines out, and the two questions an editor asks
// every time the user moves the caret or clicks: where does the caret for this index stand,
// and which index lies nearest to this point. Indices are UTF-16 code units, the editor's own
// unit, and caret positions fall only between user-perceived characters.
//
// Coordinates are the text's own points: origin at the top-left of the first line, y down.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/geometry.h"
#include "core/text/utf16_range.h"

namespace moxel {

enum class TextWeight : std::uint8_t { regular, medium, semibold, bold };

struct TextAttributes {
  // Empty: the system font.
  std::string family{};
  double size = 13;
  TextWeight weight = TextWeight::regular;
  // The system's monospaced face, whatever `family` says.
  bool monospace = false;
  // A slant drawn over upright glyphs (points of lean per point of height); like colours it
  // never changes where text goes and is carried for drawing.
  double obliqueness = 0;
  bool underline = false;
  bool strikethrough = false;
  // 0xAARRGGBB. Colours never change where text goes; they are carried for drawing.
  std::uint32_t color = 0xFF000000;
  std::optional<std::uint32_t> background{};
  friend bool operator==(const TextAttributes&, const TextAttributes&) = default;
};

struct TextRun {
  Utf16Range range;
  TextAttributes attributes;
};

struct AttributedText {
  std::u16string text;
  // Where no run says otherwise.
  TextAttributes base;
  // Later runs win where runs overlap.
  std::vector<TextRun> runs;
};

struct LineBox {
  // The characters on the line, its line break included.
  Utf16Range range;
  // The line's box, as tall as its tallest run.
  Rect frame;
  // Distance from the top of the text to the line's baseline.
  double baseline = 0;
};

// One laid-out text; it does not change once made.
class TextLayout {
 public:
  virtual ~TextLayout() = default;

  // The room the text takes: its widest line (at most the width it was laid out in) and the
  // height of all lines.
  virtual Size size() const = 0;
  // Top to bottom; an empty text has one empty line, where its caret stands.
  virtual std::vector<LineBox> lines() const = 0;
  // The caret before the character at `index` (after the last one at the text's length): a
  // zero-width rectangle as tall as its line. In right-to-left text "before" is to the right. An
  // index inside a character counts as that character's start.
  virtual Rect caretRect(std::size_t index) const = 0;
  // The caret position nearest `point`: the line at its height (the first or last line above
  // or below the text), then the nearer side of the character under it.
  virtual std::size_t indexAt(Point point) const = 0;
};

class TextLayoutEngine {
 public:
  virtual ~TextLayoutEngine() = default;

  // Lays out `text`, wrapping lines at word boundaries to `width` points when given (a word
  // longer than the width breaks between characters); without a width, only line breaks in
  // the text end a line.
  virtual std::unique_ptr<TextLayout> layout(const AttributedText& text,
                                             std::optional<double> width) = 0;
};

}  // namespace moxel
