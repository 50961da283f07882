// The window is laid out from its size alone, so the same rectangles draw the card and decide
// what a press hits: the strips move the window, the grip resizes it, the buttons act, and the
// text takes the rest. Gestures follow the pointer on the screen, not in the window, because the
// window moves under it while it is dragged.
#include "capabilities/notes/note_window.h"

#include <algorithm>

#include "capabilities/notes/note_placement.h"
#include "core/key_codes.h"
#include "core/resize_grip.h"
#include "core/text/utf8.h"
#include "platform/key_events.h"

namespace moxel {
namespace {

std::optional<TextCommand> commandFor(const KeyPress& press) {
  const bool shift = (press.modifiers & modifier::shift) != 0;
  switch (press.keyCode) {
    case key_code::returnKey:
      return TextCommand::insertNewline;
    case key_code::deleteKey:
      return TextCommand::deleteBackward;
    case key_code::forwardDelete:
      return TextCommand::deleteForward;
    case key_code::tab:
      return TextCommand::insertTab;
    case key_code::leftArrow:
      return shift ? TextCommand::moveLeftAndModifySelection : TextCommand::moveLeft;
    case key_code::rightArrow:
      return shift ? TextCommand::moveRightAndModifySelection : TextCommand::moveRight;
    case key_code::upArrow:
      return TextCommand::moveToBeginningOfLine;
    case key_code::downArrow:
      return TextCommand::moveToEndOfLine;
    default:
      return std::nullopt;
  }
}

// The key's own character for the letters the shortcuts use, whatever the modifiers typed.
std::u16string keyCharacter(const KeyPress& press) {
  switch (press.keyCode) {
    case key_code::a:
      return u"a";
    case key_code::z:
      return u"z";
    case key_code::x:
      return u"x";
    case key_code::c:
      return u"c";
    case key_code::v:
      return u"v";
    default:
      break;
  }
  std::u16string key = toUtf16(press.characters);
  std::transform(key.begin(), key.end(), key.begin(), [](char16_t c) {
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
  });
  return key;
}

}  // namespace

NoteWindow::NoteWindow(Windows& windows, Scheduler& scheduler, const Clock& clock,
                       TextLayoutEngine& textLayout, TextClipboard& clipboard,
                       std::shared_ptr<NoteModel> model, Rect frame, NoteWindowActions actions)
    : scheduler_(scheduler),
      clock_(clock),
      textLayout_(textLayout),
      model_(std::move(model)),
      actions_(std::move(actions)),
      editor_(clipboard),
      shownAtSeconds_(clock.monotonicSeconds()) {
  editor_.update(toUtf16(model_->text()));
  editor_.onTextChange = [this](const std::u16string& text) { textChanged(text); };
  editor_.onDoubleClick = [this]() -> std::optional<std::u16string> {
    if (!actions_.doubleClick) return std::nullopt;
    const auto lines = actions_.doubleClick();
    if (!lines) return std::nullopt;
    return toUtf16(*lines);
  };
  model_->onNoteChanged = [this] { refresh(); };
  WindowConfig config;
  config.title = "Note";
  config.frame = frame;
  config.level = window_layer::floating;
  config.canBecomeKey = true;
  config.nonActivating = true;
  window_ = windows.makeWindow(config, *this);
  refresh();
}

NoteWindow::~NoteWindow() {
  labelTimer_.cancel();
  growTimer_.cancel();
  model_->onNoteChanged = nullptr;
  window_.reset();
}

void NoteWindow::orderFront(bool focus) {
  if (focus)
    window_->show();
  else
    window_->orderFront();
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
  window_->orderOut();
}

bool NoteWindow::cardContains(Point point) const {
  return window_->isVisible() &&
         window_->frame().insetBy(noteCardMargin, noteCardMargin).contains(point);
}

void NoteWindow::setHovering(bool hovering) {
  if (hovering == hovering_) return;
  hovering_ = hovering;
  refresh();
}

bool NoteWindow::textContains(Point point) const {
  if (!window_->isVisible()) return false;
  const Rect frame = window_->frame();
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
  if (!l.text.contains(event.location)) return;
  // A positive delta moves the content down, towards its beginning.
  const double offset = std::clamp(scrollOffset_ - event.deltaY, 0.0, maxScrollOffset(l));
  if (offset == scrollOffset_) return;
  scrollOffset_ = offset;
  refresh();
}

void NoteWindow::pointerDown(const PointerEvent& event) {
  const Layout l = layout();
  const Point p = event.location;
  gestureStart_ = screenPoint(p);
  frameAtStart_ = window_->frame();
  gesture_ = Gesture::none;
  if (!l.card.contains(p)) return;
  setHovering(true);
  // Each of these may close and destroy this window: nothing of it is touched afterwards.
  if (l.putAwayButton.contains(p)) {
    if (actions_.putAway) actions_.putAway();
    return;
  }
  if (l.deleteButton.contains(p)) {
    if (actions_.remove) actions_.remove();
    return;
  }
  if (l.chip.contains(p)) {
    if (actions_.openOrigin) actions_.openOrigin();
    return;
  }
  if (l.grip.contains(p)) {
    gesture_ = Gesture::resize;
    return;
  }
  if (l.header.contains(p) || l.footer.contains(p)) {
    gesture_ = Gesture::move;
    return;
  }
  for (const auto& [rect, path] : l.pictures) {
    if (rect.contains(p)) {
      if (event.clickCount == 2 && actions_.openPicture) actions_.openPicture(path);
      return;
    }
  }
  gesture_ = Gesture::text;
  const std::int32_t index = indexAt(p);
  if (event.clickCount == 2 && editor_.doubleClick(index)) {
    gesture_ = Gesture::none;
    return;
  }
  editor_.textView().setSelection({index, 0});
  refresh();
}

void NoteWindow::pointerDragged(const PointerEvent& event) {
  const Point now = screenPoint(event.location);
  if (gesture_ == Gesture::move) {
    Rect moved = frameAtStart_;
    moved.x += now.x - gestureStart_.x;
    moved.y += now.y - gestureStart_.y;
    window_->setFrame(moved);
  } else if (gesture_ == Gesture::resize) {
    window_->setFrame(resizedByGrip(frameAtStart_, gestureStart_, now));
  }
}

void NoteWindow::pointerUp(const PointerEvent& event) {
  pointerDragged(event);
  gesture_ = Gesture::none;
}

bool NoteWindow::keyDown(const KeyPress& press) {
  const bool command = (press.modifiers & modifier::command) != 0;
  if (command || (press.modifiers & modifier::control) != 0) {
    const KeyModifiers modifiers{.shift = (press.modifiers & modifier::shift) != 0,
                                 .control = (press.modifiers & modifier::control) != 0,
                                 .option = (press.modifiers & modifier::option) != 0,
                                 .command = command};
    const bool handled =
        editor_.textView().performKeyEquivalent(modifiers, keyCharacter(press), window_->isKey());
    if (handled) {
      revealCaret();
      refresh();
    }
    return handled;
  }
  // Typed characters come as text; only the editing keys are commands.
  if (!press.characters.empty() && press.keyCode != key_code::returnKey &&
      press.keyCode != key_code::deleteKey && press.keyCode != key_code::tab)
    return false;
  const auto editing = commandFor(press);
  if (!editing) return false;
  editor_.textView().doCommand(*editing);
  revealCaret();
  refresh();
  return true;
}

void NoteWindow::insertText(std::string_view text) {
  editor_.textView().insertText(toUtf16(text));
  revealCaret();
  refresh();
}

bool NoteWindow::shouldClose() {
  if (actions_.putAway) actions_.putAway();
  return false;
}

void NoteWindow::frameChanged(Rect frame) {
  refresh();
  if (actions_.frameChanged) actions_.frameChanged(frame);
}

void NoteWindow::textChanged(const std::u16string& text) {
  // Whatever changed the text (typing, a paste, an undo, the cards a double-click added), the
  // caret stays in sight.
  revealCaret();
  model_->setText(toUtf8(text), clock_.now());
}

}  // namespace moxel
