// Each scene is its keyframes and a few eased formulas. The card that the cursor carries hangs
// behind it by 0.07 s and tilts with its own horizontal speed, so a quick move swings it.
#include "core/guide_scenes.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace moxel {

namespace {

constexpr double kPi = std::numbers::pi;

double clamp01(double x) {
  return std::clamp(x, 0.0, 1.0);
}

Point lerp(Point a, Point b, double e) {
  return {a.x + (b.x - a.x) * e, a.y + (b.y - a.y) * e};
}

double lerp(double a, double b, double e) {
  return a + (b - a) * e;
}

template <typename X>
double speed(const X& x, double t) {
  return (x(t + 0.02) - x(t - 0.02)) / 0.04;
}

double leanFor(double vx) {
  return std::clamp(0.016 * vx, -13.0, 13.0);
}

double tiltFor(double v) {
  return std::clamp(0.014 * v, -11.0, 11.0) - 5;
}

SceneCursor cursorOn(const Track& track, double t, double scale = 1) {
  return {track.at(t), leanFor(speed([&](double s) { return track.at(s).x; }, t)), scale};
}

constexpr Size kCardSize{84, 54};

// The carried card behind a cursor on `track` at `t`.
SceneCard carried(const Track& track, double t) {
  const Point lagging = track.at(t - 0.07);
  const double v = speed([&](double s) { return track.at(s).x; }, t - 0.07);
  return {.topLeft = {lagging.x + 17, lagging.y + 20}, .size = kCardSize, .tilt = tiltFor(v)};
}

bool within(double t, double from, double to) {
  return t >= from && t < to;
}

bool blinkShown(double t) {
  return std::fmod(t, 1.0) < 0.5;
}

}  // namespace

double Ease::settle(double x) {
  if (x < 0.5) return 4 * x * x * x;
  const double w = 2 * x - 1;
  const double b = 1 + 2.15 * std::pow(x - 1, 3) + 1.15 * std::pow(x - 1, 2);
  const double c = 1 - std::pow(2 - 2 * x, 3) / 2;
  return w * b + (1 - w) * c;
}

double Ease::inOut(double x) {
  if (x < 0.5) return 4 * x * x * x;
  return 1 - std::pow(2 - 2 * x, 3) / 2;
}

Point Track::at(double t) const {
  if (keys_.empty()) return {};
  if (t <= keys_.front().time) return keys_.front().point;
  if (t >= keys_.back().time) return keys_.back().point;
  const auto next =
      std::find_if(keys_.begin(), keys_.end(), [t](const Key& k) { return k.time > t; });
  const Key& k1 = *next;
  const Key& k0 = *(next - 1);
  return lerp(k0.point, k1.point, Ease::settle((t - k0.time) / (k1.time - k0.time)));
}

double GuideScenes::duration(GuideSceneKind scene) {
  switch (scene) {
    case GuideSceneKind::screenshot:
      return 5.2;
    case GuideSceneKind::drop:
      return 4.4;
    case GuideSceneKind::shake:
      return 3.0;
    case GuideSceneKind::note:
      return 5.6;
    case GuideSceneKind::record:
      return 7.4;
  }
  return 0;
}

double GuideScenes::loopOpacity(double t, double duration) {
  const double in = clamp01(t / 0.3);
  const double fadeFrom = duration - 0.35;
  const double out = t < fadeFrom ? 1.0 : std::max(0.0, 1 - (t - fadeFrom) / 0.35);
  return std::min(in, out);
}

ScreenshotFrame GuideScenes::screenshot(double t) {
  const Point m{38, 28}, n{218, 148};
  static const Track track{{0, {270, 160}}, {0.8, m},         {1.0, m},      {1.8, n},
                           {2.25, n},       {3.2, {318, 84}}, {9, {318, 84}}};
  ScreenshotFrame frame;
  frame.cursor = cursorOn(track, t, within(t, 1.0, 1.85) ? 0.86 : 1);
  if (within(t, 1.0, 2.2)) {
    if (t < 1.85) {
      const Point p = frame.cursor.tip;
      frame.selection = Rect{m.x, m.y, std::max(1.0, p.x - m.x), std::max(1.0, p.y - m.y)};
      frame.selectionOpacity = 1;
    } else {
      frame.selection = Rect{m.x, m.y, n.x - m.x, n.y - m.y};
      frame.selectionOpacity = 1 - clamp01((t - 1.85) / 0.3);
    }
  }
  if (t >= 1.85) {
    const double e = Ease::settle(clamp01((t - 1.85) / 0.65));
    const SceneCard hanging = carried(track, t);
    frame.card = SceneCard{
        .topLeft = lerp(m, hanging.topLeft, e),
        .size = {lerp(180, kCardSize.width, e), lerp(120, kCardSize.height, e)},
        .tilt = -5 * e + (hanging.tilt + 5),
    };
  }
  return frame;
}

DropFrame GuideScenes::drop(double t) {
  static const Track track{{0, {96, 132}}, {0.5, {96, 132}}, {1.5, {330, 104}}, {9, {330, 104}}};
  const bool pressed = within(t, 1.75, 1.86) || within(t, 1.98, 2.09);
  DropFrame frame;
  frame.cursor = cursorOn(track, t, pressed ? 0.84 : 1);
  const SceneCard hanging = carried(track, t);
  const double e = t < 2.1 ? 0 : Ease::settle(clamp01((t - 2.1) / 0.45));
  frame.card = {.topLeft = lerp(hanging.topLeft, {255, 88.5}, e),
                .size = {lerp(84, 42, e), lerp(54, 27, e)},
                .tilt = hanging.tilt * (1 - e)};
  frame.caretX = e > 0.5 ? 60 : 14;
  frame.caretShown = t < 2.6 || blinkShown(t);
  return frame;
}

namespace {

double shakeX(double t) {
  const double a = (t - 0.8) / 1.1;
  if (a <= 0 || a >= 1) return 196;
  return 196 + 44 * (1 - a / 4) * std::sin(7 * kPi * a);
}

}  // namespace

ShakeFrame GuideScenes::shake(double t) {
  ShakeFrame frame;
  frame.cursor = {{shakeX(t), 78}, leanFor(speed(shakeX, t)), 1};
  if (t < 1.4) {
    const double v = (shakeX(t - 0.05) - shakeX(t - 0.09)) / 0.04;
    frame.card = {.topLeft = {shakeX(t - 0.07) + 17, 98}, .size = kCardSize, .tilt = tiltFor(v)};
  } else {
    const double l = clamp01((t - 1.4) / 0.55);
    frame.card = {.topLeft = {177.35 + 6 * l, 98 + 26 * Ease::inOut(l)},
                  .size = kCardSize,
                  .tilt = -5 * (1 - l),
                  .opacity = 1 - l,
                  .blur = 8 * l};
  }
  return frame;
}

NoteFrame GuideScenes::note(double t) {
  static const Track track{
      {0, {150, 176}}, {0.9, {236, 44}}, {1.5, {236, 44}}, {2.2, {412, 176}}, {9, {412, 176}}};
  static const std::string text = "look at this again";
  NoteFrame frame;
  frame.cursor = cursorOn(track, t, within(t, 1.15, 1.28) ? 0.84 : 1);
  if (t >= 1.3) {
    const double f = clamp01((t - 1.3) / 0.4);
    frame.note = SceneCard{.topLeft = {236, 44},
                           .size = {172, 104},
                           .opacity = f,
                           .scale = 0.3 + 0.7 * Ease::settle(f)};
  }
  frame.chipOpacity = clamp01((t - 1.65) / 0.3);
  const double typed = std::max(0.0, std::floor((t - 2.3) / 0.07));
  frame.typed = text.substr(0, static_cast<std::size_t>(std::min<double>(typed, text.size())));
  frame.caretShown = (t > 2.3 && t < 3.7) || blinkShown(t);
  return frame;
}

namespace {

const Point kCentre{128, 86};

Point smilePoint(double degrees) {
  const double theta = degrees * kPi / 180;
  return {128 + 20 * std::cos(theta), 83 + 20 * std::sin(theta)};
}

double smileProgress(double t) {
  return Ease::inOut(clamp01((t - 3.5) * 2));
}

}  // namespace

RecordFrame GuideScenes::record(double t) {
  static const Track first{
      {0, {310, 160}}, {0.6, {310, 160}}, {1.5, kCentre}, {2.7, kCentre}, {2.9, {119, 71}}};
  static const Track toRightEye{{3.05, {119, 80}}, {3.2, {137, 71}}};
  static const Track toSmile{{3.35, {137, 80}}, {3.5, {109.46, 90.49}}};
  static const Track away{{4.3, {146.54, 90.49}}, {5.0, {310, 150}}, {9, {310, 150}}};
  const double p = clamp01((t - 2.9) / 0.15);
  const double q = clamp01((t - 3.2) / 0.15);
  const double s = smileProgress(t);

  RecordFrame frame;
  if (t < 2.9) {
    frame.point = first.at(t);
  } else if (t < 3.05) {
    frame.point = {119, 71 + 9 * p};
  } else if (t < 3.2) {
    frame.point = toRightEye.at(t);
  } else if (t < 3.35) {
    frame.point = {137, 71 + 9 * q};
  } else if (t < 3.5) {
    frame.point = toSmile.at(t);
  } else if (t < 4.3) {
    frame.point = smilePoint(158 - 136 * s);
  } else {
    frame.point = away.at(t);
  }
  frame.pen = within(t, 2.7, 4.3);
  const double r = clamp01(4 * (t - 0.6));
  frame.cursor = {frame.point, leanFor(speed([](double u) { return first.at(u).x; }, t)),
                  1 + 0.3 * r};

  const Rect r1{22, 20, 396, 176}, r2{22, 32, 252, 112};
  const double z = Ease::inOut(clamp01((t - 1.7) / 0.6)) - Ease::inOut(clamp01((t - 4.9) / 0.6));
  frame.outline = {lerp(r1.x, r2.x, z), lerp(r1.y, r2.y, z), lerp(r1.width, r2.width, z),
                   lerp(r1.height, r2.height, z)};
  frame.outlineOpacity = r;
  frame.pill = {r1.maxX() - 62, r1.minY() - 9};
  frame.pillDotOpacity = 0.45 + 0.55 * std::abs(std::sin(1.3 * t));
  const long long seconds =
      std::min(9LL, std::max(0LL, static_cast<long long>(std::floor(t - 0.6))));
  frame.pillTime = "0:0" + std::to_string(seconds);

  frame.leftEye = p;
  frame.rightEye = q;
  if (s > 0) {
    frame.smile.push_back(smilePoint(158));
    for (int i = 1; i <= 24 && i / 24.0 <= s; ++i)
      frame.smile.push_back(smilePoint(158 - 136 * i / 24.0));
    frame.smile.push_back(smilePoint(158 - 136 * s));
  }
  frame.inkOpacity = 1 - clamp01((t - 6.6) / 0.3);
  return frame;
}

}  // namespace moxel
