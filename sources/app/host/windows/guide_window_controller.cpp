// When the guide shows at launch, its pages, and its two clocks: a one-second poll of the
// permissions, so a grant made in System Settings shows within a second, and the frames of a
// playing scene. Both run only while the guide is on the screen; a hidden guide polls nothing.
// The first-launch mark is written only when the guide shows for that reason: a user who first
// launches without permissions sees the guide for them and still gets the first-launch
// showing once everything is granted.
#include "app/host/windows/guide_window_controller.h"

#include <algorithm>
#include <limits>

#include "app/companion/logo_mark.h"
#include "app/host/windows/guide_scene_view.h"
#include "app/host/windows/settings_window_controller.h"
#include "kit/ui/key_chips.h"
#include "kit/ui/paper_card.h"
#include "kit/ui/quiet_button.h"
#include "kit/ui/settings_ink.h"
#include "platform/key_events.h"

namespace moxel {

namespace {

constexpr double kGuideUnbounded = std::numeric_limits<double>::infinity();
constexpr Shape kGuideCardShape = Shape::roundedRectangle(CardFrame::cornerRadius);
// A page dot's width, and the current page's.
constexpr double kDot = 5;
constexpr double kCurrentDot = 18;

// The application's icon: its mark in white on a dark rounded tile, as the menu bar's glyph
// is drawn from the same mark.
ViewPtr applicationIcon(double size) {
  const double inset = size * 0.18;
  return LogoMark::view({size - 2 * inset, size - 2 * inset}, Color::white())
      ->padding(inset)
      ->background(shape(Shape::roundedRectangle(size * 0.225), {SettingsInk::primary}))
      ->frame(size, size);
}

std::string_view purpose(Permission permission) {
  return permission == Permission::accessibility ? "follow the cursor, see what's under it, paste"
                                                 : "capture screenshots and recordings";
}

ViewPtr chips(const std::vector<std::string>& keys) {
  std::vector<ViewPtr> views;
  views.reserve(keys.size());
  for (const std::string& key : keys) views.push_back(KeyChip{key, false}.body());
  return hstack(VerticalAlignment::center, 4, std::move(views))
      ->tagged(std::string(KeyChips::kTag));
}

}  // namespace

GuideModel::GuideModel(CapabilityRegistry& capabilities, Permissions& permissions)
    : capabilities_(capabilities), permissions_(permissions) {}

std::vector<Permission> GuideModel::needed() const {
  const std::set<Permission> needed = capabilities_.neededPermissions();
  std::vector<Permission> ordered;
  std::copy_if(kAllPermissions.begin(), kAllPermissions.end(), std::back_inserter(ordered),
               [&needed](Permission permission) { return needed.contains(permission); });
  return ordered;
}

std::vector<GuideStep> GuideModel::steps() const {
  std::set<std::string> enabled;
  for (const auto& capability : capabilities_.enabled()) enabled.insert(capability->manifest().id);
  return GuideStep::steps(enabled);
}

bool GuideModel::refresh() {
  std::set<Permission> now;
  for (Permission permission : kAllPermissions) {
    if (permissions_.isGranted(permission)) now.insert(permission);
  }
  if (now == granted_) return false;
  granted_ = std::move(now);
  return true;
}

GuideWindowController::GuideWindowController(GuideModel model, const Platform& platform)
    : model_(std::move(model)), platform_(platform) {}

void GuideWindowController::show() {
  model_.refresh();
  setPage(0, false);
  if (!window_) {
    window_ = std::make_unique<KitWindow>(
        platform_, KitWindow::Options::card(kTitle, kContentSize),
        [this](ViewContext& context, ViewActions& actions) { return body(context, actions); });
    window_->onKey = [this](const KeyPress& press) {
      const int count = int(model_.steps().size());
      const int current = model_.current();
      switch (press.keyCode) {
        case key_code::rightArrow:
          go(+1);
          return true;
        case key_code::leftArrow:
          go(-1);
          return true;
        case key_code::returnKey:
          if (GuidePages::closesOnMain(current, count)) {
            close();
          } else {
            go(+1);
          }
          return true;
        default:
          return false;
      }
    };
    window_->onClosed = [this] {
      updateTimers();
      if (onClosed) onClosed();
    };
    window_->center();
  }
  window_->show();
  updateTimers();
  ++shownCount_;
  if (onShown) onShown();
}

void GuideWindowController::showOnLaunchIfNeeded() {
  for (Permission permission : model_.needed()) {
    if (!model_.permissions().isGranted(permission)) {
      show();
      return;
    }
  }
  if (platform_.defaults.flag(kSeenKey)) return;
  platform_.defaults.set(kSeenKey, true);
  show();
}

void GuideWindowController::setPage(int page, bool animated) {
  const double now = platform_.clock.monotonicSeconds();
  const int before = model_.current();
  const double beforeStarted = sceneStarted_;
  if (page != model_.page()) sceneStarted_ = now;
  model_.setPage(page);
  if (page == 0) sceneStarted_ = now;
  if (!animated) {
    leftPage_.reset();
    dotsMove_ = false;
  } else if (model_.current() != before) {
    leftPage_ = before;
    leftSceneStarted_ = beforeStarted;
    pageChangedAt_ = now;
  }
  updateTimers();
}

bool GuideWindowController::isTransitioning() const {
  if (!leftPage_) return false;
  const double over =
      std::max(kPageFadeSeconds,
               platform_.accessibilityDisplay.reduceMotion() ? 0.0 : dotSpring().durationSeconds);
  return platform_.clock.monotonicSeconds() < pageChangedAt_ + over;
}

void GuideWindowController::go(int delta) {
  const int count = int(model_.steps().size());
  const int current = model_.current();
  const int target = GuidePages::moved(current, delta, count);
  if (target != current) setPage(target);
}

void GuideWindowController::close() {
  const bool wasShown = window_ && window_->isVisible();
  if (window_) window_->orderOut();
  updateTimers();
  if (wasShown && onClosed) onClosed();
}

bool GuideWindowController::tick() {
  if (!model_.refresh()) return false;
  if (window_) window_->refresh();
  return true;
}

void GuideWindowController::updateTimers() {
  const bool visible = window_ && window_->isVisible();
  if (!visible) {
    tick_.cancel();
    frames_.cancel();
    return;
  }
  if (!tick_.isActive()) {
    tick_ = platform_.scheduler.scheduleTimer(platform_.scheduler.mainQueue(), kTickSeconds, true,
                                              [this] {
                                                // Nothing new about the permissions: idle.
                                                if (!tick()) platform_.scheduler.markFiringIdle();
                                              });
  }
  const bool playing = model_.current() > 0 && !platform_.accessibilityDisplay.reduceMotion();
  if (!playing && !isTransitioning()) {
    frames_.cancel();
  } else if (!frames_.isActive()) {
    frames_ = platform_.scheduler.scheduleTimer(platform_.scheduler.mainQueue(), kFrameSeconds,
                                                true, [this] {
                                                  if (window_) window_->refresh();
                                                  // Stops once a change is over on a still page.
                                                  updateTimers();
                                                });
  }
}

ViewPtr GuideWindowController::welcomePage(ViewContext& context, ViewActions& actions) {
  std::vector<ViewPtr> rows{text("First, let it see and reach your screen",
                                 SettingsInk::text(12, FontWeight::medium, SettingsInk::faint))};
  bool allGranted = true;
  for (Permission permission : model_.needed()) {
    const bool granted = model_.granted().contains(permission);
    allGranted = allGranted && granted;
    Permissions& permissions = model_.permissions();
    rows.push_back(
        hstack(VerticalAlignment::center, 12,
               {vstack(HorizontalAlignment::leading, 2,
                       {text(std::string(title(permission)),
                             SettingsInk::text(13.5, FontWeight::medium, SettingsInk::primary)),
                        text(std::string(purpose(permission)),
                             SettingsInk::text(12, FontWeight::regular, SettingsInk::secondary))}),
                spacer(8),
                permissionState(context, actions, permission, granted,
                                [&permissions, permission] { permissions.allow(permission); })})
            ->tagged("GuidePermission:" + std::string(rawValue(permission))));
  }
  rows.push_back(text(allGranted ? "all set. it lives in the menu bar; there's no dock icon."
                                 : "after allowing, quit Moxel Dazuvu from the menu bar and open "
                                   "it again.",
                      SettingsInk::text(12, FontWeight::regular, SettingsInk::faint))
                     ->tagged("GuideStatus"));
  auto centred = SettingsInk::text(14, FontWeight::regular, SettingsInk::secondary, 2);
  centred.alignment = TextAlignment::center;
  auto name = SettingsInk::text(24, FontWeight::semibold, SettingsInk::primary);
  name.tracking = -0.4;
  return vstack(HorizontalAlignment::center, 0,
                {applicationIcon(64)->tagged("GuideIcon"),
                 text("Moxel Dazuvu", name)->padding(EdgeInsets{12, 0, 0, 0}),
                 text("a cursor that helps with little things:\nscreenshots, notes and recordings.",
                      centred)
                     ->fixedSize()
                     ->padding(EdgeInsets{6, 0, 0, 0}),
                 vstack(HorizontalAlignment::leading, 14, std::move(rows))
                     ->frame(View::Frame{.width = 340, .alignment = Alignment::leading()})
                     ->padding(EdgeInsets{30, 0, 0, 0})})
      ->padding(EdgeInsets{0, 0, 6, 0})
      ->tagged("GuideWelcome");
}

ViewPtr GuideWindowController::stepPage(const GuideStep& step, double sceneStarted) {
  GuideSceneView scene{.scene = step.scene,
                       .pinned = std::nullopt,
                       .reduceMotion = platform_.accessibilityDisplay.reduceMotion(),
                       .elapsedSeconds = platform_.clock.monotonicSeconds() - sceneStarted};
  auto name = SettingsInk::text(19, FontWeight::semibold, SettingsInk::primary);
  name.tracking = -0.25;
  auto line = SettingsInk::text(13.5, FontWeight::regular, SettingsInk::secondary, 2);
  line.alignment = TextAlignment::center;
  std::vector<ViewPtr> items{
      scene.body(),
      hstack(VerticalAlignment::center, 10, {text(step.name, name), chips(step.keys)})
          ->padding(EdgeInsets{14, 0, 0, 0}),
      text(step.line, line)
          ->frame(View::Frame{.maxWidth = 360})
          ->fixedSize(false, true)
          ->padding(EdgeInsets{8, 0, 0, 0})};
  if (!step.more.empty()) {
    std::vector<ViewPtr> gridRows;
    for (std::size_t i = 0; i < step.more.size(); i += 2) {
      std::vector<ViewPtr> cells;
      for (std::size_t j = i; j < std::min(i + 2, step.more.size()); ++j) {
        cells.push_back(hstack(VerticalAlignment::center, 7,
                               {chips(step.more[j].keys),
                                text(step.more[j].does, SettingsInk::text(12, FontWeight::regular,
                                                                          SettingsInk::secondary))
                                    ->fixedSize()}));
      }
      gridRows.push_back(hstack(VerticalAlignment::center, 28, std::move(cells)));
    }
    items.push_back(vstack(HorizontalAlignment::leading, 8, std::move(gridRows))
                        ->padding(EdgeInsets{16, 0, 0, 0}));
  }
  items.push_back(spacer());
  return vstack(HorizontalAlignment::center, 0, std::move(items))->tagged("GuideStep:" + step.id);
}

ViewPtr GuideWindowController::footer(ViewContext& context, ViewActions& actions, int current,
                                      int stepCount) {
  std::vector<ViewPtr> dots;
  // The dots follow the page on a spring, which moves them; with reduce motion they jump.
  std::optional<Animation> spring;
  if (dotsMove_ && !platform_.accessibilityDisplay.reduceMotion()) spring = dotSpring();
  for (int page = 0; page <= stepCount; ++page) {
    const bool isCurrent = page == current;
    const std::string tag = "GuideDot:" + std::to_string(page);
    actions.onClick(tag) = [this, page] { setPage(page); };
    // Layout takes widths, not animations, so the dot is laid out at the width it has now and
    // the guide draws frames until the spring settles. Its dark fill comes in with its width.
    const double width =
        context.animator
            .value(tag + ".width", isCurrent ? kCurrentDot : kDot, context.nowSeconds, spring)
            .valueAt(context.nowSeconds);
    const double dark = std::clamp((width - kDot) / (kCurrentDot - kDot), 0.0, 1.0);
    dots.push_back(zstack(Alignment::center(),
                          {shape(Shape::capsule(), {Color{0.83, 0.83, 0.83, 1}}),
                           shape(Shape::capsule(), {SettingsInk::primary})->opacity(dark)})
                       ->frame(std::max(0.0, width), kDot)
                       ->padding(5)
                       ->tagged(tag));
  }
  std::vector<ViewPtr> buttons;
  if (current >= 1) {
    QuietButton back("Back");
    actions.onClick(back.tag()) = [this] { go(-1); };
    buttons.push_back(back.body(context));
  }
  buttons.push_back(spacer());
  InkButton main(GuidePages::mainTitle(current, stepCount));
  const bool closes = GuidePages::closesOnMain(current, stepCount);
  actions.onClick(main.tag()) = [this, closes] {
    if (closes) {
      close();
    } else {
      go(+1);
    }
  };
  buttons.push_back(main.body(context));
  return zstack(Alignment::center(),
                {hstack(VerticalAlignment::center, 6 - 10, std::move(dots))->tagged("GuideDots"),
                 hstack(VerticalAlignment::center, 8, std::move(buttons))})
      ->padding(EdgeInsets{0, 26, 22, 26});
}

ViewPtr GuideWindowController::pageView(int page, const std::vector<GuideStep>& steps,
                                        ViewContext& context, ViewActions& actions,
                                        double sceneStarted) {
  if (page == 0) return welcomePage(context, actions);
  return stepPage(steps[std::size_t(page - 1)], sceneStarted);
}

ViewPtr GuideWindowController::body(ViewContext& context, ViewActions& actions) {
  const std::vector<GuideStep> steps = model_.steps();
  const int stepCount = int(steps.size());
  const int current = model_.current();
  actions.onClick(PaperCloseButton::kTag) = [this] { close(); };
  actions[PaperCloseButton::kTag].toolTip = PaperCloseButton::kHelp;
  auto header = hstack(VerticalAlignment::center, 0, {spacer(), PaperCloseButton().body(context)})
                    ->padding(EdgeInsets{16, 16, 0, 16});
  const View::Frame fill{.maxWidth = kGuideUnbounded, .maxHeight = kGuideUnbounded};
  auto area = pageView(current, steps, context, actions, sceneStarted_)->frame(fill);
  const double now = context.nowSeconds;
  if (leftPage_ && *leftPage_ != current && *leftPage_ <= stepCount &&
      now < pageChangedAt_ + kPageFadeSeconds) {
    // The page going takes no clicks while it fades.
    ViewActions gone;
    auto left = pageView(*leftPage_, steps, context, gone, leftSceneStarted_)->frame(fill);
    const Animation fade = Animation::easeOut(kPageFadeSeconds);
    area = zstack(Alignment::center(), {area->opacity(AnimatedValue(0, 1, pageChangedAt_, fade)),
                                        left->opacity(AnimatedValue(1, 0, pageChangedAt_, fade))})
               ->tagged("GuidePageChange");
  }
  auto bottom = footer(context, actions, current, stepCount);
  dotsMove_ = true;
  return vstack(HorizontalAlignment::center, 0,
                {std::move(header), std::move(area), std::move(bottom)})
      ->frame(520, 500)
      // The content is cut to the card; the paper's shadow falls outside it.
      ->clip(kGuideCardShape)
      ->background(PaperCard{kGuideCardShape}.body())
      ->padding(CardFrame::inset)
      ->tagged("GuideView");
}

}  // namespace moxel
