// Heights are what the scroller and the clicks need of most lines, so a line's layout is kept
// only near the view, while every line keeps its height; the tops are summed afresh only after a
// height or the lines changed.
#include "capabilities/notes/note_text_lines.h"

#include <algorithm>
#include <cmath>

#include "capabilities/notes/markdown_editor.h"

namespace moxel {
namespace {

TextWeight layoutWeight(FontWeight weight) {
  switch (weight) {
    case FontWeight::medium:
      return TextWeight::medium;
    case FontWeight::semibold:
      return TextWeight::semibold;
    case FontWeight::bold:
    case FontWeight::heavy:
    case FontWeight::black:
      return TextWeight::bold;
    default:
      return TextWeight::regular;
  }
}

std::uint32_t argb(Color c) {
  const auto part = [](double v) {
    return static_cast<std::uint32_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255));
  };
  return part(c.alpha) << 24 | part(c.red) << 16 | part(c.green) << 8 | part(c.blue);
}

// The look of a run as the text layout takes it.
TextAttributes layoutAttributes(const StyledAttributes& a) {
  TextAttributes out;
  out.family = a.font.family;
  out.size = a.font.size;
  out.weight = layoutWeight(a.font.weight);
  out.monospace = a.monospace;
  out.obliqueness = a.obliqueness;
  out.underline = a.underline;
  out.strikethrough = a.strikethrough;
  out.color = argb(a.foreground);
  return out;
}

}  // namespace

std::vector<std::int32_t> NoteTextLines::startsOf(const std::u16string& text) {
  std::vector<std::int32_t> starts{0};
  for (std::size_t i = 0; i < text.size(); ++i)
    if (text[i] == u'\n') starts.push_back(static_cast<std::int32_t>(i + 1));
  return starts;
}

NoteTextLines::NoteTextLines(TextLayoutEngine& engine, Scheduler& scheduler, const Clock& clock,
                             const TextView& text)
    : engine_(engine), scheduler_(scheduler), clock_(clock), text_(text) {}

NoteTextLines::~NoteTextLines() {
  measureTimer_.cancel();
}

void NoteTextLines::prepare(double width) {
  const double layoutWidth = std::max(width, 1.0);
  if (starts_.empty()) {
    starts_ = startsOf(text_.string());
    slots_.assign(starts_.size(), LineSlot{});
    width_ = -1;
  }
  if (width_ == layoutWidth) return;
  // Another width wraps every line anew.
  width_ = layoutWidth;
  heldLayouts_ = 0;
  measureFrom_ = 0;
  for (std::size_t i = 0; i < slots_.size(); ++i) slots_[i] = {estimatedHeight(i), false, nullptr};
  topsState_ = Tops::stale;
}

std::int32_t NoteTextLines::end(std::size_t line) const {
  return line + 1 < starts_.size() ? starts_[line + 1] - 1
                                   : static_cast<std::int32_t>(text_.string().size());
}

// A line not laid out yet is taken as wrapping at a mean advance of half its size: close enough
// that the scroller does not jump much when it is measured.
double NoteTextLines::estimatedHeight(std::size_t line) {
  if (plainLineHeight_ == 0) {
    AttributedText probe;
    probe.text = u" ";
    probe.base = layoutAttributes(noteTextAttributes(MarkdownStyler::base()));
    plainLineHeight_ = std::max(1.0, engine_.layout(probe, std::nullopt)->size().height);
  }
  const double perRow =
      std::max(1.0, std::floor(std::max(width_, 1.0) / (0.5 * MarkdownStyler::base().font.size)));
  const double units = end(line) - starts_[line];
  return std::max(1.0, std::ceil(units / perRow)) * plainLineHeight_;
}

const TextLayout& NoteTextLines::layout(std::size_t line) {
  LineSlot& slot = slots_[line];
  if (!slot.layout) {
    const std::int32_t from = starts_[line], to = end(line);
    AttributedText text;
    text.text =
        text_.string().substr(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from));
    text.base = layoutAttributes(noteTextAttributes(MarkdownStyler::base()));
    for (const StyledRun& r : text_.storage().runsIn({from, to - from})) {
      text.runs.push_back({{static_cast<std::size_t>(r.start), static_cast<std::size_t>(r.length)},
                           layoutAttributes(r.attributes)});
    }
    slot.layout = engine_.layout(text, width_);
    ++heldLayouts_;
  }
  const double height = slot.layout->size().height;
  if (!slot.measured || slot.height != height) {
    // A line above the view that turns out taller or shorter moves the text in view; the offset
    // moves with it, so what the user looks at stays where it is, however many lines above it
    // are measured before the tops are made again.
    if (topsState_ != Tops::stale && tops_[line + 1] <= scrollOffset_ - offsetMoved_) {
      scrollOffset_ += height - slot.height;
      offsetMoved_ += height - slot.height;
    }
    slot.height = height;
    slot.measured = true;
    if (topsState_ == Tops::valid) topsState_ = Tops::heightsChanged;
  }
  return *slot.layout;
}

double NoteTextLines::top(std::size_t line) {
  if (topsState_ != Tops::valid) {
    tops_.resize(slots_.size() + 1);
    double y = 0;
    for (std::size_t i = 0; i < slots_.size(); ++i) {
      tops_[i] = y;
      y += slots_[i].height + kLineGap;
    }
    tops_[slots_.size()] = y;
    topsState_ = Tops::valid;
    offsetMoved_ = 0;
  }
  return tops_[line];
}

double NoteTextLines::contentHeight() {
  if (slots_.empty()) return 0;
  return top(slots_.size()) - kLineGap;
}

std::size_t NoteTextLines::lineOfIndex(std::int32_t index) const {
  const auto it = std::upper_bound(starts_.begin(), starts_.end(), index);
  return it == starts_.begin() ? 0 : static_cast<std::size_t>(it - starts_.begin()) - 1;
}

std::size_t NoteTextLines::lineAtY(double y) {
  top(0);
  const auto it = std::upper_bound(tops_.begin() + 1, tops_.end(), y);
  return std::min(static_cast<std::size_t>(it - tops_.begin()) - 1, slots_.size() - 1);
}

bool NoteTextLines::allMeasured() const {
  return std::all_of(slots_.begin(), slots_.end(), [](const LineSlot& s) { return s.measured; });
}

void NoteTextLines::measure(std::size_t line) {
  const bool held = slots_[line].layout != nullptr;
  layout(line);
  // Only its height is wanted; the layout is made again if the line comes into view.
  if (!held) {
    slots_[line].layout.reset();
    --heldLayouts_;
  }
}

void NoteTextLines::measureAll() {
  for (std::size_t i = 0; i < slots_.size(); ++i)
    if (!slots_[i].measured) measure(i);
}

void NoteTextLines::edited(TextEdit restyled) {
  if (starts_.empty()) return;
  const std::u16string& text = text_.string();
  const std::int32_t delta = restyled.newLength - restyled.oldLength;
  const std::size_t first = lineOfIndex(restyled.location);
  const std::size_t last = lineOfIndex(restyled.location + restyled.oldLength);
  std::vector<std::int32_t> starts{restyled.location};
  const std::int32_t changedEnd = restyled.location + restyled.newLength;
  for (std::int32_t i = restyled.location; i < changedEnd; ++i)
    if (text[static_cast<std::size_t>(i)] == u'\n') starts.push_back(i + 1);
  for (std::size_t i = first; i <= last; ++i)
    if (slots_[i].layout) --heldLayouts_;
  const auto at = static_cast<std::ptrdiff_t>(first);
  starts_.erase(starts_.begin() + at, starts_.begin() + static_cast<std::ptrdiff_t>(last) + 1);
  starts_.insert(starts_.begin() + at, starts.begin(), starts.end());
  for (std::size_t i = first + starts.size(); i < starts_.size(); ++i) starts_[i] += delta;
  slots_.erase(slots_.begin() + at, slots_.begin() + static_cast<std::ptrdiff_t>(last) + 1);
  slots_.insert(slots_.begin() + at, starts.size(), LineSlot{});
  for (std::size_t i = first; i < first + starts.size(); ++i) slots_[i].height = estimatedHeight(i);
  measureFrom_ = std::min(measureFrom_, first);
  topsState_ = Tops::stale;
}

void NoteTextLines::setScrollOffset(double offset) {
  // An offset given against the lines as they stand now: the tops are made afresh, so the lines
  // measured next are weighed against it.
  if (topsState_ == Tops::heightsChanged) top(0);
  scrollOffset_ = offset;
}

void NoteTextLines::interacted() {
  lastInteractionSeconds_ = clock_.monotonicSeconds();
}

void NoteTextLines::shown(std::size_t first, std::size_t last) {
  trimLayouts(first, last);
  if (allMeasured() || measureTimer_.isActive()) return;
  measureTimer_ = scheduler_.scheduleTimer(scheduler_.mainQueue(), kMeasureSliceSeconds, true,
                                           [this] { measureSome(); });
}

void NoteTextLines::measureSome() {
  if (clock_.monotonicSeconds() - lastInteractionSeconds_ < 1.5 * kMeasureSliceSeconds) return;
  std::size_t done = 0;
  while (measureFrom_ < slots_.size() && done < kMeasureSliceLines) {
    if (!slots_[measureFrom_].measured) {
      measure(measureFrom_);
      ++done;
    }
    ++measureFrom_;
  }
  if (measureFrom_ >= slots_.size()) measureTimer_.cancel();
}

void NoteTextLines::trimLayouts(std::size_t firstShown, std::size_t lastShown) {
  // A screenful or two around the view is kept for scrolling back; the rest is let go a few at a
  // time, so no frame pays for letting go of many.
  constexpr std::size_t kKeptLayouts = 512;
  constexpr std::size_t kLetGoPerFrame = 16;
  if (heldLayouts_ <= kKeptLayouts) return;
  const std::size_t margin = kKeptLayouts / 4;
  const std::size_t from = firstShown > margin ? firstShown - margin : 0;
  const std::size_t to = lastShown + margin;
  std::size_t letGo = 0;
  for (std::size_t i = 0; i < slots_.size() && letGo < kLetGoPerFrame; ++i) {
    if (i == from) i = std::max(i, to + 1);
    if (i < slots_.size() && slots_[i].layout) {
      slots_[i].layout.reset();
      --heldLayouts_;
      ++letGo;
    }
  }
}

}  // namespace moxel
