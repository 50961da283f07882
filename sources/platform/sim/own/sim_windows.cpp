// The window server's side runs when an event leaves the taps: it decides there and then which
// window gets it, as the real one does, and the delegate hears it on the main queue. A window
// may be closed or destroyed by any delegate call, so every call goes through the window's
// shared record and stops once the record is dead.
#include "platform/sim/own/sim_windows.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>
#include <variant>

#include "platform/sim/desktop/sim_event_taps.h"
#include "platform/sim/desktop/sim_key_events.h"
#include "platform/sim/own/sim_resize_cursors.h"

namespace moxel::sim {

namespace {

bool isMouseDown(EventType type) {
  return type == EventType::leftMouseDown || type == EventType::rightMouseDown ||
         type == EventType::otherMouseDown;
}

bool isMouseDrag(EventType type) {
  return type == EventType::leftMouseDragged || type == EventType::rightMouseDragged ||
         type == EventType::otherMouseDragged;
}

bool isMouseUp(EventType type) {
  return type == EventType::leftMouseUp || type == EventType::rightMouseUp ||
         type == EventType::otherMouseUp;
}

// Whether a colour, gradient or material leaves any trace.
bool visible(const Paint& paint) {
  if (const auto* colour = std::get_if<Color>(&paint)) return colour->alpha > 0;
  if (const auto* gradient = std::get_if<LinearGradient>(&paint)) {
    return std::any_of(gradient->stops.begin(), gradient->stops.end(),
                       [](const auto& stop) { return stop.color.alpha > 0; });
  }
  return true;
}

// Whether the laid-out content draws anything at the point, as the window server tells from a
// window's pixels: shapes with a visible fill or stroke, text and pictures, inside what clips
// them and what a scroll view shows. A shadow drawn without its content, around a card, draws
// only a faint haze the pointer goes through, and what is faded out entirely draws nothing.
bool drawsAt(const LaidOutView& node, Point point) {
  const View* view = node.view.get();
  if (!view) return false;
  if (const auto* shadow = view->as<View::ShadowEffect>(); shadow && !shadow->drawsContent)
    return false;
  if (const auto* fade = view->as<View::OpacityEffect>(); fade && !(fade->opacity.to > 0))
    return false;
  const bool clips = view->as<View::ClipEffect>() || view->as<View::ScrollView>();
  if (clips && !node.restingFrame.contains(point)) return false;
  if (node.restingFrame.contains(point)) {
    if (const auto* shape = view->as<View::ShapeView>()) {
      if (std::any_of(shape->fills.begin(), shape->fills.end(), visible) ||
          std::any_of(shape->strokes.begin(), shape->strokes.end(),
                      [](const Stroke& stroke) { return visible(stroke.paint); }))
        return true;
    }
    if (const auto* text = view->as<View::Text>(); text && !text->string.empty()) return true;
    if (view->as<View::Picture>()) return true;
  }
  return std::any_of(node.children.begin(), node.children.end(),
                     [point](const LaidOutView& child) { return drawsAt(child, point); });
}

}  // namespace

struct SimWindows::Record {
  WindowConfig config;
  WindowDelegate* delegate = nullptr;
  std::unique_ptr<Panel> panel;
  WindowId id = 0;
  // False once the window is closed or destroyed: nothing reaches the delegate any more.
  bool open = true;
  bool key = false;
  // The input method is composing in this window: keys go to it, not to the delegate.
  bool composing = false;
  std::vector<ToolTip> toolTips;

  // Calls the delegate while the window is open.
  void tell(const std::function<void(WindowDelegate&)>& call) {
    if (open && delegate) call(*delegate);
  }
};

class SimWindows::OwnWindow final : public Window {
 public:
  OwnWindow(SimWindows& owner, std::shared_ptr<Record> record)
      : owner_(&owner), alive_(owner.alive_), record_(std::move(record)) {}

  ~OwnWindow() override {
    // Destroying closes silently: the delegate may be going away with the window.
    record_->delegate = nullptr;
    closeWindow();
  }

  OwnWindow(const OwnWindow&) = delete;
  OwnWindow& operator=(const OwnWindow&) = delete;

  WindowId windowId() const override { return record_->id; }
  std::string title() const override { return record_->config.title; }
  void setTitle(std::string title) override {
    record_->config.title = std::move(title);
    if (live()) owner_->desktop_.windowServer().setTitle(record_->id, record_->config.title);
  }

  Rect frame() const override { return record_->config.frame; }
  void setFrame(Rect frame) override {
    record_->config.frame = frame;
    if (live()) record_->panel->setFrame(frame);
  }

  bool isVisible() const override { return live() && record_->panel->isVisible(); }

  void show() override {
    if (!live()) return;
    if (!record_->config.nonActivating) {
      owner_->desktop_.applications().bringToFront(
          owner_->desktop_.applications().currentProcessId());
    }
    record_->panel->orderFrontRegardless();
    if (record_->config.canBecomeKey) owner_->setKey(record_);
  }

  void orderFront() override {
    if (live()) record_->panel->orderFrontRegardless();
  }

  void orderOut() override {
    if (!live()) return;
    if (owner_->toolTip_ && owner_->toolTip_->owner.lock() == record_) owner_->hideToolTip();
    record_->panel->orderOut();
    owner_->resignKey(record_);
  }

  void setIgnoresMouseEvents(bool ignores) override {
    record_->config.ignoresMouseEvents = ignores;
    if (live()) owner_->desktop_.windowServer().setIgnoresMouseEvents(record_->id, ignores);
  }

  bool makeKey() override {
    if (!live() || !record_->config.canBecomeKey || !record_->panel->isVisible()) return false;
    owner_->setKey(record_);
    return true;
  }

  bool isKey() const override { return live() && record_->key; }

  void setContent(ViewPtr root) override {
    if (live()) record_->panel->setContent(std::move(root));
  }

  double backingScaleFactor() const override {
    return live() ? record_->panel->backingScaleFactor() : 1;
  }

  void setCursorRects(std::vector<CursorRect> rects) override {
    if (!live()) return;
    std::vector<std::pair<Rect, SimPointerImage>> shown;
    shown.reserve(rects.size());
    for (const CursorRect& rect : rects)
      shown.emplace_back(rect.rect, resizeCursorImage(rect.cursor));
    owner_->desktop_.windowServer().setCursorRects(record_->id, std::move(shown));
  }

  void setToolTips(std::vector<ToolTip> tips) override {
    if (!live()) return;
    record_->toolTips = std::move(tips);
  }

  Appearance effectiveAppearance() const override {
    if (record_->config.appearance) return *record_->config.appearance;
    return *alive_ ? owner_->systemAppearance() : Appearance::light;
  }

  void close() override {
    if (!live()) return;
    // The delegate hears it last, when nothing of the window is left to call back into.
    WindowDelegate* delegate = record_->delegate;
    closeWindow();
    if (delegate) delegate->closed();
  }

  bool isClosed() const override { return !record_->open; }

 private:
  bool live() const { return *alive_ && record_->open; }

  void closeWindow() {
    if (live()) {
      owner_->closeRecord(record_);
    } else {
      record_->open = false;
    }
  }

  SimWindows* owner_;
  std::shared_ptr<bool> alive_;
  std::shared_ptr<Record> record_;
};

SimWindows::SimWindows(Scheduler& scheduler, SimDesktop& desktop, SimPanels& panels)
    : scheduler_(scheduler), desktop_(desktop), panels_(panels) {
  receiverId_ = desktop_.eventTaps().addApplicationReceiver(
      [this](const InputEvent& event) { receive(event); });
  desktop_.keyEvents().setKeyHandler(desktop_.applications().currentProcessId(),
                                     [this](const InputEvent& event) { receiveKey(event); });
}

SimWindows::~SimWindows() {
  hideToolTip();
  *alive_ = false;
  desktop_.eventTaps().removeApplicationReceiver(receiverId_);
  desktop_.keyEvents().setKeyHandler(desktop_.applications().currentProcessId(), {});
  desktop_.keyEvents().setKeyWindowOwner(std::nullopt);
  for (const auto& record : records_) {
    record->open = false;
    record->panel.reset();
  }
}

std::unique_ptr<Window> SimWindows::makeWindow(WindowConfig config, WindowDelegate& delegate) {
  auto record = std::make_shared<Record>();
  record->delegate = &delegate;
  record->config = std::move(config);
  record->panel = panels_.makePanel({.frame = record->config.frame,
                                     .level = record->config.level,
                                     .nonActivating = record->config.nonActivating,
                                     .sharingType = record->config.sharingType,
                                     .ignoresMouseEvents = record->config.ignoresMouseEvents});
  record->id = record->panel->windowId();
  desktop_.windowServer().setTitle(record->id, record->config.title);
  if (!record->config.opaque) {
    // The window server reads what the panel last laid out; the panels outlive this service's
    // windows, and once the service is gone the window takes the pointer all over.
    desktop_.windowServer().setDrawsAt(record->id,
                                       [this, alive = alive_, id = record->id](Point point) {
                                         if (!*alive) return true;
                                         const LaidOutView* content = panels_.laidOutContent(id);
                                         return content && drawsAt(*content, point);
                                       });
  }
  record->panel->setFrameChangeHandler([weak = std::weak_ptr<Record>(record)](Rect frame) {
    if (auto r = weak.lock()) r->tell([frame](WindowDelegate& d) { d.frameChanged(frame); });
  });
  records_.push_back(record);
  return std::make_unique<OwnWindow>(*this, std::move(record));
}

Appearance SimWindows::systemAppearance() const {
  return desktop_.windowServer().systemAppearance();
}

void SimWindows::clickCloseButton(WindowId window) {
  scheduler_.mainQueue().async([this, alive = alive_, window] {
    if (!*alive) return;
    const auto record = find(window);
    if (!record || !record->delegate) return;
    if (!record->delegate->shouldClose() || !record->open) return;
    // The delegate may have closed or destroyed the window itself meanwhile; `open` tells.
    WindowDelegate* delegate = record->delegate;
    closeRecord(record);
    delegate->closed();
  });
}

std::optional<WindowId> SimWindows::keyWindow() const {
  if (!keyWindow_) return std::nullopt;
  return keyWindow_->id;
}

std::optional<std::string> SimWindows::shownToolTip() const {
  if (!toolTip_ || !toolTip_->shownAs) return std::nullopt;
  return toolTip_->tip.text;
}

void SimWindows::followToolTip(const std::shared_ptr<Record>& target, Point global) {
  const ToolTip* under = nullptr;
  if (target) {
    const Rect bounds = desktop_.displays().globalFromWindowSystem(target->config.frame);
    const Point local{global.x - bounds.x, global.y - bounds.y};
    for (auto tip = target->toolTips.rbegin(); tip != target->toolTips.rend(); ++tip) {
      if (tip->rect.contains(local)) {
        under = &*tip;
        break;
      }
    }
  }
  // Moving within the same place keeps the tooltip, shown or waiting.
  if (toolTip_ && under && toolTip_->owner.lock() == target && toolTip_->tip == *under) return;
  hideToolTip();
  if (!under) return;
  toolTip_ = ToolTipState{target, *under, std::nullopt};
  toolTipTimer_ = scheduler_.scheduleTimer(scheduler_.mainQueue(), kToolTipDelaySeconds, false,
                                           [this, alive = alive_] {
                                             if (*alive) showToolTip();
                                           });
}

void SimWindows::showToolTip() {
  if (!toolTip_ || toolTip_->shownAs) return;
  const auto owner = toolTip_->owner.lock();
  if (!owner || !owner->open || !owner->panel || !owner->panel->isVisible()) {
    toolTip_.reset();
    return;
  }
  // A small pale box just below the pointer's tip, as the system draws tooltips, with a row for
  // each line of the tip.
  constexpr double kHeight = 19, kLineHeight = 16, kPadding = 6, kBelow = 22;
  TextStyle style;
  style.font = Font{"", FontWeight::regular, 13};
  std::vector<std::string> lines;
  for (std::size_t from = 0;;) {
    const std::size_t end = toolTip_->tip.text.find('\n', from);
    lines.push_back(toolTip_->tip.text.substr(from, end - from));
    if (end == std::string::npos) break;
    from = end + 1;
  }
  double widest = 0;
  for (const std::string& line : lines)
    widest = std::max(widest, panels_.textMeasurer().measure(line, style, std::nullopt).width);
  const double width = std::ceil(widest) + 2 * kPadding;
  const double height = kHeight + kLineHeight * static_cast<double>(lines.size() - 1);
  const Point at = desktop_.input().location();
  SimWindow window;
  window.ownerPid = desktop_.applications().currentProcessId();
  window.layer = window_layer::popUpMenu;
  window.bounds = {at.x, at.y + kBelow, width, height};
  window.ignoresMouseEvents = true;
  window.appearance.fill = 0xF4F4F4;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    window.appearance.marks.push_back(
        {.kind = SimWindowMark::Kind::text,
         .frame = {kPadding, kLineHeight * static_cast<double>(i), width - 2 * kPadding, kHeight},
         .text = lines[i],
         .colour = 0x1D1D1F});
  }
  toolTip_->shownAs = desktop_.windowServer().open(std::move(window));
}

void SimWindows::hideToolTip() {
  toolTipTimer_.cancel();
  if (toolTip_ && toolTip_->shownAs) desktop_.windowServer().close(*toolTip_->shownAs);
  toolTip_.reset();
}

std::shared_ptr<SimWindows::Record> SimWindows::find(WindowId id) const {
  for (const auto& record : records_) {
    if (record->id == id) return record;
  }
  return nullptr;
}

bool SimWindows::ownedElsewhere(WindowId id) const {
  const SimWindow* window = desktop_.windowServer().find(id);
  return window && window->ownerPid != desktop_.applications().currentProcessId();
}

void SimWindows::setKey(const std::shared_ptr<Record>& record, bool tellNow) {
  if (keyWindow_ == record) return;
  if (keyWindow_) resignKey(keyWindow_, tellNow);
  keyWindow_ = record;
  record->key = true;
  desktop_.keyEvents().setKeyWindowOwner(
      record->config.nonActivating
          ? std::optional<ProcessId>(desktop_.applications().currentProcessId())
          : std::nullopt);
  tellFocus(record, tellNow, [](Record& r) {
    if (r.key) r.tell([](WindowDelegate& d) { d.becameKey(); });
  });
}

// A copy on purpose: `record` may be keyWindow_ itself, which this resets.
// NOLINTNEXTLINE(performance-unnecessary-value-param)
void SimWindows::resignKey(std::shared_ptr<Record> record, bool tellNow) {
  if (keyWindow_ != record) return;
  keyWindow_.reset();
  record->key = false;
  record->composing = false;
  desktop_.keyEvents().setKeyWindowOwner(std::nullopt);
  tellFocus(record, tellNow, [](Record& r) {
    if (!r.key) r.tell([](WindowDelegate& d) { d.resignedKey(); });
  });
}

// A change of key window that an event made is told at once, before the event itself, as the
// event's window expects the keyboard when it handles the press; one the owner asked for is
// told on the main queue, never from inside the owner's own call.
void SimWindows::tellFocus(const std::shared_ptr<Record>& record, bool tellNow,
                           void (*tell)(Record&)) {
  if (tellNow) {
    tell(*record);
    return;
  }
  scheduler_.mainQueue().async([weak = std::weak_ptr<Record>(record), tell] {
    if (auto r = weak.lock()) tell(*r);
  });
}

void SimWindows::closeRecord(const std::shared_ptr<Record>& record) {
  if (toolTip_ && toolTip_->owner.lock() == record) hideToolTip();
  resignKey(record);
  record->open = false;
  if (pressed_ == record) pressed_.reset();
  if (hovered_ == record) hovered_.reset();
  std::erase(records_, record);
  record->panel.reset();
}

void SimWindows::tellAt(const std::shared_ptr<Record>& record, Point global,
                        std::function<void(WindowDelegate&, Point)> call) {
  scheduler_.mainQueue().async(
      [this, alive = alive_, weak = std::weak_ptr<Record>(record), global, call = std::move(call)] {
        const auto r = weak.lock();
        if (!*alive || !r || !r->open) return;
        const Rect bounds = desktop_.displays().globalFromWindowSystem(r->config.frame);
        const Point local{global.x - bounds.x, global.y - bounds.y};
        r->tell([&](WindowDelegate& d) { call(d, local); });
      });
}

void SimWindows::receiveMove(const InputEvent& event) {
  const auto under = desktop_.windowServer().windowTakingPointerAt(event.location);
  const std::shared_ptr<Record> target = under ? find(*under) : nullptr;
  followToolTip(target, event.location);
  const PointerEvent pointer{{}, 0, event.buttonNumber, event.flags};
  if (hovered_ != target) {
    if (hovered_) {
      tellAt(hovered_, event.location, [](WindowDelegate& d, Point) { d.pointerExited(); });
    }
    hovered_ = target;
    if (target) {
      tellAt(target, event.location, [pointer](WindowDelegate& d, Point local) {
        PointerEvent entered = pointer;
        entered.location = local;
        d.pointerEntered(entered);
      });
    }
  }
  if (!target) return;
  tellAt(target, event.location, [pointer](WindowDelegate& d, Point local) {
    PointerEvent moved = pointer;
    moved.location = local;
    d.pointerMoved(moved);
  });
}

void SimWindows::receive(const InputEvent& event) {
  if (event.type == EventType::mouseMoved) {
    receiveMove(event);
    return;
  }
  std::shared_ptr<Record> target;
  // Pressing, dragging or scrolling puts a tooltip away.
  hideToolTip();
  if (isMouseDown(event.type) || event.type == EventType::scrollWheel) {
    const auto under = desktop_.windowServer().windowTakingPointerAt(event.location);
    if (under) target = find(*under);
    if (isMouseDown(event.type)) {
      pressed_ = target;
      // A press in another application's window makes that window key: ours gives the keyboard
      // up, and the keys that follow go to the application the user clicked.
      if (keyWindow_ && !target && under && ownedElsewhere(*under)) resignKey(keyWindow_);
    }
  } else if (isMouseDrag(event.type) || isMouseUp(event.type)) {
    target = pressed_;
    if (isMouseUp(event.type)) pressed_.reset();
  }
  if (!target) return;
  scheduler_.mainQueue().async([this, alive = alive_, weak = std::weak_ptr<Record>(target), event] {
    const auto record = weak.lock();
    if (!*alive || !record || !record->open) return;
    const Rect bounds = desktop_.displays().globalFromWindowSystem(record->config.frame);
    const Point local{event.location.x - bounds.x, event.location.y - bounds.y};
    if (event.type == EventType::scrollWheel) {
      const ScrollEvent scroll{local, event.scrollPointDeltaX, event.scrollPointDeltaY,
                               event.scrollIsContinuous, event.flags};
      record->tell([&](WindowDelegate& d) { d.scrolled(scroll); });
      return;
    }
    const PointerEvent pointer{local, event.clickCount, event.buttonNumber, event.flags};
    if (isMouseDown(event.type)) {
      // A press raises the window and gives it the keyboard, as a click into a window does.
      if (!record->config.nonActivating) {
        desktop_.applications().bringToFront(desktop_.applications().currentProcessId());
      }
      desktop_.windowServer().orderFront(record->id);
      if (record->config.canBecomeKey) setKey(record, true);
      record->tell([&](WindowDelegate& d) { d.pointerDown(pointer); });
    } else if (isMouseDrag(event.type)) {
      record->tell([&](WindowDelegate& d) { d.pointerDragged(pointer); });
    } else {
      record->tell([&](WindowDelegate& d) { d.pointerUp(pointer); });
    }
  });
}

void SimWindows::receiveKey(const InputEvent& event) {
  hideToolTip();
  // Keys reached this process; they belong to its key window, if it has one.
  const auto record = keyWindow_;
  if (!record || !record->open) return;
  const KeyPress press{event.keyCode, event.flags, event.characters, event.isAutorepeat};
  if (event.type == EventType::keyUp) {
    record->tell([&](WindowDelegate& d) { d.keyUp(press); });
    return;
  }
  if (event.markedText) {
    record->composing = !event.markedText->empty();
    const std::string marked = *event.markedText;
    record->tell([&](WindowDelegate& d) { d.setMarkedText(marked, event.markedSelection); });
    return;
  }
  // While the input method composes, the keys are its own: what it commits is typed text.
  if (record->composing) {
    record->composing = false;
    record->tell([&](WindowDelegate& d) { d.insertText(press.characters); });
    return;
  }
  bool handled = false;
  record->tell([&](WindowDelegate& d) { handled = d.keyDown(press); });
  if (handled || press.characters.empty()) return;
  // Typing with ⌘ or ⌃ held makes a shortcut, never text.
  if (press.modifiers & (modifier::command | modifier::control)) return;
  record->tell([&](WindowDelegate& d) { d.insertText(press.characters); });
}

}  // namespace moxel::sim
