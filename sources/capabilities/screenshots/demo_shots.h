// "--demo" on the command line makes the screenshots capability carry a few shots of the main
// display without the system screenshot tool, for showing the companion off and for trying the
// delivery by hand. These are the plain rules of it: how many shots, and which part of the
// display each one takes.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "core/geometry.h"

namespace moxel {

struct DemoShots {
  static constexpr std::string_view kFlag = "--demo";
  // Between two shots.
  static constexpr double kIntervalSeconds = 0.4;
  // Each further shot lies this much further right.
  static constexpr double kStepRight = 120;
  // Sizes in points, taken in turn.
  static constexpr std::array<Size, 3> kSizes{Size{480, 300}, Size{300, 360}, Size{520, 200}};

  DemoShots() = delete;

  // How many shots the command line asks for: none without "--demo"; after its first
  // occurrence, the next argument read as a whole decimal integer with an optional sign; 1 when
  // there is no next argument or it is no such number (one too large to read included). A
  // count below 0 asks for none.
  static long long count(const std::vector<std::string>& arguments);

  // Shot number `offset` (from 0): its size from the table in turn, centred on the display and
  // then moved right by 120 points per offset. A shot that would lie wholly past the display's
  // right edge moves right by that much modulo half the display's width instead, so it stays a
  // part of the display: a capture cropped to nothing of the display takes the whole of it.
  // Global display space.
  static Rect region(const Rect& displayBounds, long long offset);
};

}  // namespace moxel
