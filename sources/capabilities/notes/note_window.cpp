// The window is laid out from its size alone, so the same rectangles draw the card and say
// which part a press lands on: the strips move the window, the grip resizes it, the buttons
// act, and the text takes the rest of the card. The kit window does the routing.
#include "capabilities/notes/note_window.h"

#include <algorithm>

#include "capabilities/notes/note_placement.h"
#include "core/resize_grip.h"
#include "core/text/utf8.h"

namespace moxel {

NoteWindow::NoteWindow(const Platform& platform, TextClipboard& clipboard,
                       std::shared_ptr<NoteModel> model, Rect frame, NoteWindowActions actions)
    : scheduler_(platform.scheduler),
      clock_(platform.clock),
      textLayout_(platform.textLayout),
      model_(std::move(model)),
      actions_(std::move(actions)),
      editor_(clipboard),
      shownAtSeconds_(platform.clock.monotonicSeconds()) {
  editor_.update(toUtf16(model_->text()));
  // Bytes that are not UTF-8 show as replacement characters, so the editor's text and the
  // note's bytes do not line up until the first edit has written the text back whole.
  spliceable_ = isValidUtf8(model_->text());
  editor_.onEdit = [this](TextChange change, TextEdit restyled) { textEdited(change, restyled); };
  editor_.onDoubleClick = [this]() -> std::optional<std::u16string> {
    if (!actions_.doubleClick) return std::nullopt;
    const auto lines = actions_.doubleClick();
    if (!lines) return std::nullopt;
    return toUtf16(*lines);
  };
  model_->onNoteChanged = [this] { refresh(); };
  KitWindow::Options options;
  options.config.title = "Note";
  options.config.frame = frame;
  options.config.level = window_layer::floating;
  options.config.canBecomeKey = true;
  options.config.nonActivating = true;
  options.minimumSize = resizeGripMinimum;
  kit_ = std::make_unique<KitWindow>(platform, std::move(options),
                                     [this](ViewContext&, ViewActions& a) { return build(a); });
  // The keyboard reaches the text wherever the note was last pressed.
  kit_->focus(kBodyTag);
  // A press anywhere on the card shows its buttons before it is routed, as the pointer coming
  // over it does.
  kit_->onPress = [this](const std::string& tag) {
    if (!tag.empty()) setHovering(true);
  };
  kit_->onClosed = [this] {
    if (actions_.putAway) actions_.putAway();
  };
  kit_->onFrameChanged = [this](Rect changed) {
    refresh();
    if (actions_.frameChanged) actions_.frameChanged(changed);
  };
  refresh();
}

NoteWindow::~NoteWindow() {
  labelTimer_.cancel();
  growTimer_.cancel();
  measureTimer_.cancel();
  model_->onNoteChanged = nullptr;
  kit_.reset();
}

void NoteWindow::orderFront(bool focus) {
  if (focus)
    kit_->window().show();
  else
    kit_->window().orderFront();
  // Shown afresh, the pictures are looked for again: their files may have changed meanwhile.
  found_.reset();
  if (!labelTimer_.isActive()) {
    labelTimer_ =
        scheduler_.scheduleTimer(scheduler_.mainQueue(), kLabelRefreshSeconds, true, [this] {
          found_.reset();
          refresh();
        });
  }
  if (model_->growsIn() && !growTimer_.isActive() && isGrowing()) {
    growTimer_ = scheduler_.scheduleTimer(scheduler_.mainQueue(), kGrowFrameSeconds, true, [this] {
      if (!isGrowing()) growTimer_.cancel();
      refresh();
    });
  }
}

bool NoteWindow::isGrowing() const {
  return model_->growsIn() && clock_.monotonicSeconds() - shownAtSeconds_ < notePlateGrowSeconds();
}

void NoteWindow::orderOut() {
  labelTimer_.cancel();
  growTimer_.cancel();
  measureTimer_.cancel();
  kit_->orderOut();
}

bool NoteWindow::cardContains(Point point) const {
  return window().isVisible() &&
         window().frame().insetBy(noteCardMargin, noteCardMargin).contains(point);
}

void NoteWindow::setHovering(bool hovering) {
  if (hovering == hovering_) return;
  hovering_ = hovering;
  refresh();
}

bool NoteWindow::textContains(Point point) const {
  if (!window().isVisible()) return false;
  const Rect frame = window().frame();
  return layout().text.contains({point.x - frame.x, frame.maxY() - point.y});
}

void NoteWindow::revealCaret() {
  const Layout l = layout();
  prepareLines(l.text.width);
  const std::int32_t caret = editor_.textView().selection().end();
  const std::size_t line = lineOfIndex(caret);
  const Rect rect = lineLayout(line).caretRect(static_cast<std::size_t>(caret - lineStarts_[line]));
  const double top = lineTop(line) + rect.y, bottom = top + rect.height;
  if (top < scrollOffset_)
    scrollOffset_ = top;
  else if (bottom > scrollOffset_ + l.text.height)
    scrollOffset_ = bottom - l.text.height;
  scrollOffset_ = std::clamp(scrollOffset_, 0.0, maxScrollOffset(l));
}

void NoteWindow::scrolled(const ScrollEvent& event) {
  const Layout l = layout();
  // A positive delta moves the content down, towards its beginning.
  const double offset = std::clamp(scrollOffset_ - event.deltaY, 0.0, maxScrollOffset(l));
  if (offset == scrollOffset_) return;
  lastInteractionSeconds_ = clock_.monotonicSeconds();
  scrollOffset_ = offset;
  refresh();
}

void NoteWindow::textEdited(TextChange change, TextEdit restyled) {
  lastInteractionSeconds_ = clock_.monotonicSeconds();
  ++shownChanges_;
  const std::u16string& text = editor_.text();
  // The lines before the edit are the same in the note's UTF-8 text, so the changed bytes are
  // found there; only they are converted.
  const std::string& before = model_->text();
  TextSplice splice;
  splice.location = utf8OffsetOfUtf16Index(before, static_cast<std::size_t>(change.location));
  splice.oldLength = utf8OffsetOfUtf16Index(std::string_view(before).substr(splice.location),
                                            static_cast<std::size_t>(change.oldLength));
  splice.inserted = toUtf8(std::u16string_view(text).substr(
      static_cast<std::size_t>(change.location), static_cast<std::size_t>(change.newLength)));

  // The lines the edit touched (and so restyled) are found and laid out anew; the lines after
  // them only move.
  if (!lineStarts_.empty()) {
    const std::int32_t delta = restyled.newLength - restyled.oldLength;
    const std::size_t first = lineOfIndex(restyled.location);
    const std::size_t last = lineOfIndex(restyled.location + restyled.oldLength);
    std::vector<std::int32_t> starts{restyled.location};
    const std::int32_t end = restyled.location + restyled.newLength;
    for (std::int32_t i = restyled.location; i < end; ++i)
      if (text[static_cast<std::size_t>(i)] == u'\n') starts.push_back(i + 1);
    for (std::size_t i = first; i <= last; ++i)
      if (slots_[i].layout) --heldLayouts_;
    const auto at = static_cast<std::ptrdiff_t>(first);
    lineStarts_.erase(lineStarts_.begin() + at,
                      lineStarts_.begin() + static_cast<std::ptrdiff_t>(last) + 1);
    lineStarts_.insert(lineStarts_.begin() + at, starts.begin(), starts.end());
    for (std::size_t i = first + starts.size(); i < lineStarts_.size(); ++i)
      lineStarts_[i] += delta;
    slots_.erase(slots_.begin() + at, slots_.begin() + static_cast<std::ptrdiff_t>(last) + 1);
    slots_.insert(slots_.begin() + at, starts.size(), LineSlot{});
    for (std::size_t i = first; i < first + starts.size(); ++i)
      slots_[i].height = estimatedHeight(i);
    measureFrom_ = std::min(measureFrom_, first);
    topsValid_ = false;
  }
  picturesEdited(restyled);

  // Whatever changed the text (typing, a paste, an undo, the cards a double-click added), the
  // caret stays in sight.
  revealCaret();
  if (spliceable_)
    model_->replaceText(splice, clock_.now());
  else
    model_->setText(toUtf8(text), clock_.now());
  spliceable_ = true;
}

}  // namespace moxel
