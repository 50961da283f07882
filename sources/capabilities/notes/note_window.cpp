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
      model_(std::move(model)),
      actions_(std::move(actions)),
      editor_(clipboard),
      lines_(platform.textLayout, platform.scheduler, platform.clock, editor_.textView()),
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
  // The header button under the pointer shows its circle and full colour.
  options.showsHover = true;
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
  lines_.stopMeasuring();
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
  lines_.stopMeasuring();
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
  lines_.prepare(l.text.width);
  const std::int32_t caret = editor_.textView().selection().end();
  const std::size_t line = lines_.lineOfIndex(caret);
  const Rect rect =
      lines_.layout(line).caretRect(static_cast<std::size_t>(caret - lines_.start(line)));
  const double top = lines_.top(line) + rect.y, bottom = top + rect.height;
  double offset = lines_.scrollOffset();
  if (top < offset)
    offset = top;
  else if (bottom > offset + l.text.height)
    offset = bottom - l.text.height;
  lines_.setScrollOffset(std::clamp(offset, 0.0, maxScrollOffset(l)));
}

void NoteWindow::scrolled(const ScrollEvent& event) {
  const Layout l = layout();
  // A positive delta moves the content down, towards its beginning.
  const double offset = std::clamp(lines_.scrollOffset() - event.deltaY, 0.0, maxScrollOffset(l));
  if (offset == lines_.scrollOffset()) return;
  lines_.interacted();
  lines_.setScrollOffset(offset);
  refresh();
}

void NoteWindow::textEdited(TextChange change, TextEdit restyled) {
  lines_.interacted();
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

  lines_.edited(restyled);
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
