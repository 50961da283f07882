// Pointer locations arrive in the window's own points (y down); the resize band is judged in
// the card's y-up terms and the window moves in screen terms, so each press converts once.
// Gestures follow the pointer on the screen, not in the window, because the window moves
// under it while it is dragged.
#include "kit/ui/kit_window.h"

#include <algorithm>
#include <cmath>

#include "core/key_codes.h"
#include "core/text/text_boundaries.h"
#include "core/text/utf8.h"
#include "platform/key_events.h"
#include "ui/view_hit_test.h"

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

// A grip sits in the bottom-right corner: it moves those two edges.
constexpr ResizeEdges kGripEdges{.right = true, .bottom = true};

}  // namespace

KitWindow::Options KitWindow::Options::card(std::string title, Size contentSize) {
  Options options;
  options.config.title = std::move(title);
  options.config.frame = {0, 0, contentSize.width, contentSize.height};
  options.config.canBecomeKey = true;
  options.config.movableByBackground = true;
  // Paper is white whatever the system's appearance.
  options.config.appearance = Appearance::light;
  // The card draws its own paper and shadow on a clear window.
  options.config.opaque = false;
  options.closesOnEscape = true;
  options.showsHover = true;
  return options;
}

KitWindow::KitWindow(const Platform& platform, Options options, Build build)
    : platform_(platform), options_(std::move(options)), build_(std::move(build)) {
  window_ = platform_.windows.makeWindow(options_.config, *this);
}

KitWindow::~KitWindow() {
  *alive_ = false;
  frames_.cancel();
  if (window_) window_->close();
}

void KitWindow::refresh() {
  ViewContext context{animator_, platform_.clock.monotonicSeconds(), hoveredTag_, &scrollOffsets_};
  ViewActions actions;
  ViewPtr root = build_(context, actions);
  if (options_.resizableByEdges) {
    // The band around the card's edge is painted all but invisibly, so that the window takes
    // the presses there that resize it, while the rest of the clear margin lets them through.
    root = root->background(shape(Shape::rectangle(), {Color::white(0.004)})
                                ->padding(CardFrame::inset - CardFrame::outside));
  }
  actions_ = std::move(actions);
  laidOutSize_ = window_->frame().size();
  laidOut_ = layoutView(root, laidOutSize_, platform_.panels.textMeasurer());
  window_->setContent(std::move(root));
  placePointerAreas();
  // A window's pixels are drawn for the moment its content is set, so an animated value only
  // shows its way if the window is drawn again until the value comes to rest.
  if (!window_->isVisible() || !animator_.isAnimating(context.nowSeconds)) {
    frames_.cancel();
  } else if (!frames_.isActive()) {
    frames_ = platform_.scheduler.scheduleTimer(platform_.scheduler.mainQueue(),
                                                kDisplayFrameSeconds, true, [this] { refresh(); });
  }
}

void KitWindow::placePointerAreas() {
  if (options_.resizableByEdges && laidOutSize_ != cursorRectsSize_) {
    cursorRectsSize_ = laidOutSize_;
    const Rect bounds{0, 0, laidOutSize_.width, laidOutSize_.height};
    std::vector<CursorRect> rects;
    for (const ResizeCursorRect& area : resizeCursorRects(bounds)) {
      const ResizeEdges& e = area.edges;
      const ResizeCursor cursor = e.left     ? (e.bottom ? ResizeCursor::bottomLeft
                                                : e.top  ? ResizeCursor::topLeft
                                                         : ResizeCursor::left)
                                  : e.right  ? (e.bottom ? ResizeCursor::bottomRight
                                                : e.top  ? ResizeCursor::topRight
                                                         : ResizeCursor::right)
                                  : e.bottom ? ResizeCursor::bottom
                                             : ResizeCursor::top;
      // The card's terms have y growing upward; the window's points grow downward.
      const Rect& r = area.rect;
      rects.push_back({{r.x, laidOutSize_.height - r.maxY(), r.width, r.height}, cursor});
    }
    window_->setCursorRects(std::move(rects));
  }
  std::vector<ToolTip> tips;
  for (const auto& [tag, action] : actions_.all()) {
    if (action.toolTip.empty()) continue;
    for (const LaidOutView* node : laidOut_.findAll(tag))
      tips.push_back({node->restingFrame, action.toolTip});
  }
  if (tips != toolTips_) {
    toolTips_ = tips;
    window_->setToolTips(std::move(tips));
  }
}

void KitWindow::center() {
  const auto primary = platform_.displays.primaryDisplay();
  if (!primary) return;
  const Rect visible = platform_.displays.windowSystemFromGlobal(primary->visibleBounds);
  const Rect frame = window_->frame();
  window_->setFrame({std::round(visible.midX() - frame.width / 2),
                     std::round(visible.midY() - frame.height / 2), frame.width, frame.height});
}

void KitWindow::show() {
  if (!options_.config.nonActivating) platform_.applicationShell.activate();
  // Whatever the pointer rested on when the window was put away is hovered again only once
  // the pointer moves over it.
  hoveredTag_.clear();
  refresh();
  window_->show();
  window_->makeKey();
}

void KitWindow::orderOut() {
  frames_.cancel();
  // Shown again, the window shows hovered only what the pointer then moves over.
  hoveredTag_.clear();
  window_->orderOut();
}

void KitWindow::focus(std::string tag) {
  if (tag == focusedTag_) return;
  focusedTag_ = std::move(tag);
}

double KitWindow::scrollOffset(const std::string& tag) const {
  const auto found = scrollOffsets_.find(tag);
  return found == scrollOffsets_.end() ? 0 : found->second;
}

std::optional<std::pair<std::string, ViewAction>> KitWindow::pressTarget(Point location) const {
  const auto hit = hitTest(laidOut_, location, [this](const LaidOutView& node) {
    const ViewAction* action = node.tag().empty() ? nullptr : actions_.find(node.tag());
    return action && action->takesPress();
  });
  if (!hit) return std::nullopt;
  // The action is copied: running it may rebuild the content, or destroy the window.
  return std::pair{hit->node->tag(), *actions_.find(hit->node->tag())};
}

std::string KitWindow::hoverTagAt(Point location) const {
  const auto hit = hitTest(laidOut_, location, [this](const LaidOutView& node) {
    const ViewAction* action = node.tag().empty() ? nullptr : actions_.find(node.tag());
    return action && (action->click || action->press);
  });
  return hit ? hit->node->tag() : std::string();
}

void KitWindow::scrolled(const ScrollEvent& event) {
  const auto hit = hitTest(laidOut_, event.location, [this](const LaidOutView& node) {
    if (node.tag().empty()) return false;
    const ViewAction* action = actions_.find(node.tag());
    return (action && action->scroll) || node.view->as<View::ScrollView>() != nullptr;
  });
  if (!hit) return;
  const LaidOutView& scroll = *hit->node;
  if (const ViewAction* action = actions_.find(scroll.tag()); action && action->scroll) {
    const auto handler = action->scroll;
    handler(event);
    return;
  }
  const double range = scrollRange(scroll);
  // A window made smaller since may show less than the stored offset; scrolling starts from
  // what shows.
  const double before = std::min(scrollOffset(scroll.tag()), range);
  // A positive delta moves the content down, towards its top.
  const double after = std::clamp(before - event.deltaY, 0.0, range);
  if (after == before) return;
  scrollOffsets_[scroll.tag()] = after;
  refresh();
  // The content moved under a resting pointer: what it rests over now is hovered.
  if (options_.showsHover) setHovered(hoverTagAt(event.location));
}

void KitWindow::pointerMoved(const PointerEvent& event) {
  if (onPointerMoved && !survives([&, handler = onPointerMoved] { handler(event); })) return;
  if (options_.showsHover) setHovered(hoverTagAt(event.location));
}

void KitWindow::pointerExited() {
  if (options_.showsHover) setHovered("");
}

void KitWindow::setHovered(std::string tag) {
  if (tag == hoveredTag_) return;
  hoveredTag_ = std::move(tag);
  refresh();
}

Point KitWindow::screenPoint(Point location) const {
  const Rect frame = window_->frame();
  return {frame.x + location.x, frame.maxY() - location.y};
}

void KitWindow::pointerDown(const PointerEvent& event) {
  const Rect frame = window_->frame();
  const Rect bounds{0, 0, frame.width, frame.height};
  const Point cardPoint{event.location.x, frame.height - event.location.y};
  startScreen_ = screenPoint(event.location);
  startFrame_ = frame;
  gesture_ = Gesture::none;
  if (options_.resizableByEdges && frameTakesPress(bounds, cardPoint)) {
    edges_ = grabbedEdges(bounds, cardPoint);
    gesture_ = Gesture::resize;
    return;
  }
  auto target = pressTarget(event.location);
  if (onPress) {
    // The handler is copied, here as for every handler below: it may end the window, and
    // itself with it, while it runs.
    const std::string tag = target ? target->first : std::string();
    if (!survives([&, handler = onPress] { handler(tag); })) return;
    target = pressTarget(event.location);
  }
  if (!target) {
    if (options_.config.movableByBackground) gesture_ = Gesture::move;
    return;
  }
  auto& [tag, action] = *target;
  if (action.click) {
    pressedTag_ = tag;
    gesture_ = Gesture::click;
  } else if (action.press) {
    if (action.dragged || action.released) {
      pressedTag_ = tag;
      gesture_ = Gesture::track;
    }
    // Nothing of the window is touched after the press.
    action.press(event);
  } else if (action.drag == WindowDrag::move) {
    gesture_ = Gesture::move;
  } else if (action.drag == WindowDrag::resize) {
    edges_ = kGripEdges;
    gesture_ = Gesture::resize;
  } else if (action.text) {
    const TextRegion& region = *action.text;
    focusedTag_ = tag;
    gesture_ = Gesture::text;
    const std::int32_t index = region.indexAt(event.location);
    if (event.clickCount == 2) {
      gesture_ = Gesture::none;
      bool ownDoubleClick = false;
      if (region.doubleClick &&
          (!survives([&] { ownDoubleClick = region.doubleClick(index); }) || ownDoubleClick))
        return;
      // Nothing of the controller's own: the word under the pointer, as in any text view.
      const std::int32_t character =
          region.characterAt ? region.characterAt(event.location) : index;
      const Utf16Range word =
          wordAt(region.view->string(), static_cast<std::size_t>(std::max(0, character)));
      region.view->setSelection(
          {static_cast<std::int32_t>(word.location), static_cast<std::int32_t>(word.length)});
      refresh();
      return;
    }
    textAnchor_ = index;
    region.view->setSelection({index, 0});
    refresh();
  }
}

void KitWindow::textDragged(const PointerEvent& event) {
  const TextRegion* region = focusedText();
  if (!region) return;
  const std::int32_t index = region->indexAt(event.location);
  const StyledRange selection{std::min(index, textAnchor_), std::abs(index - textAnchor_)};
  if (selection == region->view->selection()) return;
  region->view->setSelection(selection);
  refresh();
}

void KitWindow::pointerDragged(const PointerEvent& event) {
  const Point now = screenPoint(event.location);
  const double dx = now.x - startScreen_.x, dy = now.y - startScreen_.y;
  if (gesture_ == Gesture::resize) {
    window_->setFrame(resizedFrame(startFrame_, edges_, dx, dy, options_.minimumSize));
    if (window_->frame().size() != laidOutSize_) refresh();
  } else if (gesture_ == Gesture::text) {
    textDragged(event);
  } else if (gesture_ == Gesture::track) {
    track(event, false);
  } else if (gesture_ == Gesture::move) {
    Rect moved = startFrame_;
    moved.x += dx;
    moved.y += dy;
    window_->setFrame(moved);
  }
}

void KitWindow::pointerUp(const PointerEvent& event) {
  if (gesture_ == Gesture::move || gesture_ == Gesture::resize || gesture_ == Gesture::text)
    pointerDragged(event);
  const Gesture gesture = gesture_;
  gesture_ = Gesture::none;
  if (gesture == Gesture::track) {
    track(event, true);
    return;
  }
  if (gesture != Gesture::click) return;
  // A button acts only when released over itself, as buttons do.
  const auto target = pressTarget(event.location);
  if (!target || target->first != pressedTag_ || !target->second.click) return;
  if (!survives(target->second.click)) return;
  if (window_->isVisible()) refresh();
}

void KitWindow::track(const PointerEvent& event, bool release) {
  const ViewAction* action = actions_.find(pressedTag_);
  if (!action) return;
  // Copied: the handler may build the content again, and with it the actions.
  const auto handler = release ? action->released : action->dragged;
  if (handler) handler(event);
}

const TextRegion* KitWindow::focusedText() const {
  if (focusedTag_.empty()) return nullptr;
  const ViewAction* action = actions_.find(focusedTag_);
  return action && action->text && action->text->view ? &*action->text : nullptr;
}

void KitWindow::typedIn(const TextRegion& region) {
  if (region.typed && !survives(region.typed)) return;
  refresh();
}

// The text view tells its controller of every edit, which may end the window.
bool KitWindow::textKeyDown(const TextRegion& region, const KeyPress& press) {
  TextView& view = *region.view;
  const bool command = (press.modifiers & modifier::command) != 0;
  if (command || (press.modifiers & modifier::control) != 0) {
    const KeyModifiers modifiers{.shift = (press.modifiers & modifier::shift) != 0,
                                 .control = (press.modifiers & modifier::control) != 0,
                                 .option = (press.modifiers & modifier::option) != 0,
                                 .command = command};
    bool handled = false;
    if (survives([&, key = window_->isKey()] {
          handled = view.performKeyEquivalent(modifiers, keyCharacter(press), key);
        }) &&
        handled)
      typedIn(region);
    return handled;
  }
  // Typed characters come as text; only the editing keys are commands.
  if (!press.characters.empty() && press.keyCode != key_code::returnKey &&
      press.keyCode != key_code::deleteKey && press.keyCode != key_code::tab)
    return false;
  const auto editing = commandFor(press);
  if (!editing) return false;
  if (survives([&] { view.doCommand(*editing); })) typedIn(region);
  return true;
}

bool KitWindow::keyDown(const KeyPress& press) {
  if (onKey) {
    bool handled = false;
    if (!survives([&, handler = onKey] { handled = handler(press); })) return handled;
    if (handled) {
      if (window_->isVisible()) refresh();
      return true;
    }
  }
  if (const TextRegion* region = focusedText()) {
    // Copied: the edit may rebuild the content and its actions.
    const TextRegion text = *region;
    if (textKeyDown(text, press)) return true;
  }
  // ⌘. is the other key that cancels, as Escape does.
  const bool cancels =
      press.keyCode == key_code::escape ||
      (press.keyCode == key_code::period &&
       (press.modifiers & (modifier::command | modifier::control | modifier::option |
                           modifier::shift)) == modifier::command);
  if (options_.closesOnEscape && cancels) {
    closeByUser();
    return true;
  }
  return false;
}

void KitWindow::insertText(std::string_view text) {
  const TextRegion* found = focusedText();
  if (!found) return;
  const TextRegion region = *found;
  if (survives([&] { region.view->insertText(toUtf16(text)); })) typedIn(region);
}

bool KitWindow::shouldClose() {
  // Closing only puts the window away; its controller decides what follows.
  closeByUser();
  return false;
}

void KitWindow::closeByUser() {
  orderOut();
  // Nothing of the window is touched after the controller heard of it.
  if (const auto handler = onClosed) handler();
}

void KitWindow::focusChanged() {
  // The focused text view shows its caret only while the window has the keyboard.
  if (focusedText()) refresh();
}

void KitWindow::frameChanged(Rect frame) {
  if (frame.size() != laidOutSize_) refresh();
  if (const auto handler = onFrameChanged) handler(frame);
}

}  // namespace moxel
