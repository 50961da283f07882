// The recorded area of a screen recording: a crop of the display that zooms smoothly and, while
// the user holds the option key, eases toward the cursor, never leaving the display. The
// recorder steps it once per frame with the time since the previous frame.
#pragma once

#include "core/geometry.h"

namespace moxel {

class RecordingViewport {
 public:
  static constexpr double minZoom = 1;       // the whole display
  static constexpr double maxZoom = 4;       // a quarter of its width and height
  static constexpr double zoomResponse = 9;  // per second
  // A long gap between frames moves the view no further than this much time would.
  static constexpr double maxStepSeconds = 0.25;
  // Closer than this the zoom settles on its target, so it stops creeping.
  static constexpr double zoomSnap = 0.0005;

  explicit RecordingViewport(Rect display);

  // Multiplies the target zoom by e^step (positive zooms in), within minZoom...maxZoom; a step
  // that is not a finite number is ignored.
  void zoomBy(double step);
  // Back to the whole display over the following steps.
  void reset() { targetZoom_ = minZoom; }
  // Eases the zoom toward its target and the centre toward the cursor (when following) or
  // keeps it inside the narrower range a lower zoom allows. A cursor that is not a finite
  // point is not followed.
  void step(Point cursor, bool following, double dtSeconds);

  Rect area() const { return area(zoom_, center_); }

  const Rect& display() const { return display_; }
  double targetZoom() const { return targetZoom_; }
  double zoom() const { return zoom_; }
  Point center() const { return center_; }
  Point targetCenter() const { return targetCenter_; }
  double followResponse() const { return followResponse_; }  // per second
  void setFollowResponse(double perSecond) { followResponse_ = perSecond; }

 private:
  Rect area(double zoom, Point center) const;
  Point clampedCenter(Point center, double zoom) const;

  Rect display_;
  double followResponse_ = 7;
  double targetZoom_ = minZoom;
  double zoom_ = minZoom;
  Point center_;
  Point targetCenter_;
};

}  // namespace moxel
