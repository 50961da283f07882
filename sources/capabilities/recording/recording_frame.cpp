// The pill's dot breathes for as long as the recording runs, so the panel is handed a new frame
// at every tick of its timer; the animated values in it are drawn at the tick's moment.
#include "capabilities/recording/recording_frame.h"

#include <chrono>
#include <cstdio>

#include "kit/ui/theme.h"

namespace moxel {
namespace {

constexpr Color outlineColor = Color::rgb255(88, 150, 219).opacity(0.9);
constexpr Color dotColor = Color::rgb255(83, 145, 219);
// The pill's glass: what lies behind it blurred past reading, under a light tint, so the pill's
// dark text stays legible over any window.
constexpr Glass pillGlass{Color::white(0.62), 14};
// A blue glow around the outline, so it reads over light and dark windows alike.
constexpr ShadowLayer outlineShadow{.color = Color{0.27, 0.564, 0.9, 0.45}, .radius = 6};
const std::string sharedInkKeys = " · ⌘Z undo · ⌫ clear · esc done";

}  // namespace

std::string pillTimeText(int elapsedSeconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%d:%02d", elapsedSeconds / 60, elapsedSeconds % 60);
  return text;
}

std::string pillIdleHints() {
  return std::string("⌥ scroll to zoom · ") + "⌘⇧7" + " pen · " + "⌘⇧8" + " highlighter · " +
         "⌘⇧6" + " to stop";
}

std::string pillHints(InkTool tool) {
  return (tool == InkTool::pen ? "⌘⇧8 highlighter" : "⌘⇧7 pen") + sharedInkKeys;
}

RecordingFrame::RecordingFrame(const Platform& platform, DisplayId displayId)
    : platform_(platform), started_(platform.clock.now()) {
  const auto displays = platform.displays.displays();
  std::optional<DisplayInfo> display = platform.displays.display(displayId);
  bool matched = display.has_value();
  if (!display) {
    for (const auto& d : displays) {
      if (d.isPrimary) display = d;
    }
  }
  double primaryHeight = 0;
  for (const auto& d : displays) {
    if (d.isPrimary) primaryHeight = d.bounds.height;
  }
  display_ = display ? display->bounds : Rect{};
  const Rect screenFrame{display_.x, primaryHeight - display_.maxY(), display_.width,
                         display_.height};
  panel_ = platform.panels.makePanel({.frame = screenFrame,
                                      .level = level,
                                      .nonActivating = true,
                                      .sharingType = WindowSharingType::none,
                                      .ignoresMouseEvents = true});
  const double topInset = matched ? display->visibleBounds.y - display->bounds.y : 0;
  pillFrame_ = {(display_.width - pillSize.width) * 0.5, topInset + pillGap, pillSize.width,
                pillSize.height};
}

RecordingFrame::~RecordingFrame() {
  *alive_ = false;
  timer_.cancel();
}

void RecordingFrame::show(std::function<Rect()> area) {
  update(area());
  shownAt_ = platform_.clock.monotonicSeconds();
  panel_->orderFrontRegardless();
  redraw();
  timer_ = platform_.scheduler.scheduleTimer(
      platform_.scheduler.mainQueue(), 1.0 / 60, true,
      [this, alive = std::weak_ptr<bool>(alive_), area = std::move(area)] {
        if (alive.expired()) return;
        update(area());
        model_.elapsed = static_cast<int>(
            std::chrono::duration_cast<std::chrono::seconds>(platform_.clock.now() - started_)
                .count());
        redraw();
      });
}

void RecordingFrame::update(Rect area) {
  if (!(area.width > 0)) return;
  const Rect local{area.x - display_.x, area.y - display_.y, area.width, area.height};
  outline_ = local.insetBy(1, 1);
}

void RecordingFrame::close() {
  timer_.cancel();
  panel_->orderOut();
}

void RecordingFrame::setTool(std::optional<InkTool> tool) {
  if (model_.tool == tool) return;
  model_.tool = tool;
  toolChangedAt_ = platform_.clock.monotonicSeconds();
  if (panel_->isVisible()) redraw();
}

void RecordingFrame::redraw() {
  std::vector<ViewPtr> layers;
  if (outline_) {
    layers.push_back(shape(Shape::roundedRectangle(10), {},
                           {Stroke{.paint = Paint{outlineColor}, .lineWidth = 2}})
                         ->shadow(outlineShadow)
                         ->frame(outline_->width, outline_->height)
                         ->offset(outline_->x, outline_->y));
  }
  const double now = platform_.clock.monotonicSeconds();
  std::vector<ViewPtr> row;
  row.push_back(
      shape(Shape::circle(), {Paint{dotColor}})
          ->frame(7, 7)
          ->opacity(AnimatedValue(breatheLow, 1, shownAt_,
                                  Animation::easeInOut(breatheSeconds).repeatForever(true)))
          ->tagged("pill.dot"));
  row.push_back(text(pillTimeText(model_.elapsed),
                     {.font = {.family = Theme::font(12.5, FontWeight::semibold).family,
                               .weight = FontWeight::semibold,
                               .size = 12.5,
                               .monospacedDigits = true},
                      .color = Theme::text}));
  std::vector<ViewPtr> words;
  if (model_.tool) {
    words.push_back(text(std::string(rawValue(*model_.tool)),
                         {.font = Theme::font(12, FontWeight::semibold), .color = Theme::text}));
    words.push_back(text(pillHints(*model_.tool),
                         {.font = Theme::font(11.5, FontWeight::regular), .color = Theme::muted}));
  } else {
    words.push_back(text(pillIdleHints(),
                         {.font = Theme::font(11.5, FontWeight::regular), .color = Theme::muted}));
  }
  for (auto& word : words) {
    if (toolChangedAt_ && now - *toolChangedAt_ < toolChangeSeconds) {
      word = word->opacity(
          AnimatedValue(0, 1, *toolChangedAt_, Animation::easeOut(toolChangeSeconds)));
    }
    row.push_back(std::move(word));
  }
  auto pill = hstack(VerticalAlignment::center, 8, std::move(row))
                  ->padding({.top = 7, .leading = 14, .bottom = 7, .trailing = 14})
                  ->background(shape(Shape::capsule(), {Paint{pillGlass}}))
                  ->frame(pillFrame_.width, pillFrame_.height)
                  ->offset(pillFrame_.x, pillFrame_.y);
  layers.push_back(std::move(pill));
  panel_->setContent(zstack(Alignment::topLeading(), std::move(layers))
                         ->frame(display_.width, display_.height, Alignment::topLeading()));
}

}  // namespace moxel
