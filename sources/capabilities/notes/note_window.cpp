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
  editor_.onTextChange = [this](const std::u16string& text) { textChanged(text); };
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
  model_->onNoteChanged = nullptr;
  kit_.reset();
}

void NoteWindow::orderFront(bool focus) {
  if (focus)
    kit_->window().show();
  else
    kit_->window().orderFront();
  if (!labelTimer_.isActive()) {
    labelTimer_ = scheduler_.scheduleTimer(scheduler_.mainQueue(), kLabelRefreshSeconds, true,
                                           [this] { refresh(); });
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
  const std::int32_t caret = editor_.textView().selection().end();
  for (const TextLine& line : textLines(l.text.width)) {
    if (caret < line.from || caret > line.to) continue;
    const Rect rect = line.layout->caretRect(static_cast<std::size_t>(caret - line.from));
    const double top = line.top + rect.y, bottom = top + rect.height;
    if (top < scrollOffset_)
      scrollOffset_ = top;
    else if (bottom > scrollOffset_ + l.text.height)
      scrollOffset_ = bottom - l.text.height;
    break;
  }
  scrollOffset_ = std::clamp(scrollOffset_, 0.0, maxScrollOffset(l));
}

void NoteWindow::scrolled(const ScrollEvent& event) {
  const Layout l = layout();
  // A positive delta moves the content down, towards its beginning.
  const double offset = std::clamp(scrollOffset_ - event.deltaY, 0.0, maxScrollOffset(l));
  if (offset == scrollOffset_) return;
  scrollOffset_ = offset;
  refresh();
}

void NoteWindow::textChanged(const std::u16string& text) {
  // Whatever changed the text (typing, a paste, an undo, the cards a double-click added), the
  // caret stays in sight.
  revealCaret();
  model_->setText(toUtf8(text), clock_.now());
}

}  // namespace moxel
