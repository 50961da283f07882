// The lines of a note's text (between its line breaks), laid out to the editor's width one by
// one. A line is laid out when it is shown or the caret or a click needs it, and keeps its layout
// until it is edited or the width changes; a line not laid out yet counts with an estimated
// height, and slices of work between frames measure the rest. So a long note opens, types and
// scrolls as fast as a short one, and work grows with what changed and what shows. How far the
// text is scrolled is kept here too, because measuring a line above the view moves the text
// under it, and the offset follows so that what shows stays in place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/markdown/markdown_styler.h"
#include "platform/clock.h"
#include "platform/scheduler.h"
#include "platform/text_layout.h"
#include "platform/timer_handle.h"
#include "ui/text/text_view.h"

namespace moxel {

class NoteTextLines final {
 public:
  // Lines out of view are measured this many at a time, once a frame, so no frame waits long.
  static constexpr double kMeasureSliceSeconds = 1.0 / 120;
  static constexpr std::size_t kMeasureSliceLines = 16;
  // Between the lines of the text, as drawn.
  static constexpr double kLineGap = markdownParagraphSpacing + markdownLineSpacing;

  // Where each line of `text` starts.
  static std::vector<std::int32_t> startsOf(const std::u16string& text);

  // The lines of the text and styles of `text`, which outlives them.
  NoteTextLines(TextLayoutEngine& engine, Scheduler& scheduler, const Clock& clock,
                const TextView& text);
  ~NoteTextLines();
  NoteTextLines(const NoteTextLines&) = delete;
  NoteTextLines& operator=(const NoteTextLines&) = delete;

  // Lays the lines out anew when the width changed, and finds the lines when not known yet;
  // what follows asks about the lines as this found them.
  void prepare(double width);
  std::size_t count() const { return slots_.size(); }
  std::int32_t start(std::size_t line) const { return starts_[line]; }
  // Where the line ends, before its line break.
  std::int32_t end(std::size_t line) const;
  // The line's layout, made when missing; measuring it may move the lines below, and the offset
  // when the line lies above it.
  const TextLayout& layout(std::size_t line);
  // The top of a line in the text's own points; at `count()`, the bottom of the text with one
  // gap.
  double top(std::size_t line);
  double contentHeight();
  // The line that holds UTF-16 index `index`, and the line at `y` in the text's own points (the
  // gap below a line belongs to it).
  std::size_t lineOfIndex(std::int32_t index) const;
  std::size_t lineAtY(double y);
  // Whether every line has its laid-out height yet.
  bool allMeasured() const;
  // Measures every line that is not yet, keeping only the layouts it held before.
  void measureAll();

  // After an edit of the text, with the whole lines around it restyled: those lines are found
  // and laid out anew; the lines after them only move.
  void edited(TextEdit restyled);
  // The user scrolled or typed: measuring waits for a frame without either, so it never makes
  // an interactive frame late.
  void interacted();
  // The lines from `first` to `last` were drawn: the layouts of lines far from them are let go,
  // keeping their heights, and while any line waits to be measured, a slice is measured every
  // frame.
  void shown(std::size_t first, std::size_t last);
  void stopMeasuring() { measureTimer_.cancel(); }

  // How far the text is scrolled up, in points: 0 shows its beginning.
  double scrollOffset() const { return scrollOffset_; }
  void setScrollOffset(double offset);

 private:
  struct LineSlot {
    double height = 0;
    bool measured = false;
    std::shared_ptr<TextLayout> layout;
  };

  double estimatedHeight(std::size_t line);
  // Measures a line for its height alone: a layout it did not hold is let go at once.
  void measure(std::size_t line);
  // One slice of the measuring between frames; stops itself once every line is measured.
  void measureSome();
  void trimLayouts(std::size_t firstShown, std::size_t lastShown);

  TextLayoutEngine& engine_;
  Scheduler& scheduler_;
  const Clock& clock_;
  const TextView& text_;
  std::vector<std::int32_t> starts_;
  std::vector<LineSlot> slots_;
  // The top of every line and, last, the bottom of the text with one gap; made afresh after
  // heights or lines changed.
  std::vector<double> tops_;
  enum class Tops {
    valid,
    // Only heights changed since the tops were made, and the offset moved by `offsetMoved_`
    // with them: against the old tops, the old offset still tells which lines lie above it.
    heightsChanged,
    // The lines changed: the old tops tell nothing.
    stale,
  };
  Tops topsState_ = Tops::stale;
  double offsetMoved_ = 0;
  double width_ = -1;
  std::size_t heldLayouts_ = 0;
  double plainLineHeight_ = 0;
  // Every line before this one is measured.
  std::size_t measureFrom_ = 0;
  double lastInteractionSeconds_ = -1;
  TimerHandle measureTimer_;
  double scrollOffset_ = 0;
};

}  // namespace moxel
