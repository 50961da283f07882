// The count is read strictly, the way the command line's author would expect a number to be
// read: no spaces, no trailing letters, nothing that merely starts with digits.
#include "capabilities/screenshots/demo_shots.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>

namespace moxel {

namespace {

std::optional<long long> wholeNumber(std::string_view text) {
  // from_chars takes a leading "-" but not a "+".
  if (text.starts_with('+')) {
    text.remove_prefix(1);
    if (text.starts_with('-')) return std::nullopt;
  }
  long long value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) {
    return std::nullopt;
  }
  return value;
}

}  // namespace

long long DemoShots::count(const std::vector<std::string>& arguments) {
  const auto flag = std::find(arguments.begin(), arguments.end(), kFlag);
  if (flag == arguments.end()) return 0;
  const auto next = flag + 1;
  if (next == arguments.end()) return 1;
  const std::optional<long long> number = wholeNumber(*next);
  if (!number) return 1;
  return std::max(*number, 0LL);
}

Rect DemoShots::region(const Rect& displayBounds, long long offset) {
  const Size size = kSizes[std::size_t(offset % static_cast<long long>(kSizes.size()))];
  const double left = displayBounds.midX() - size.width / 2;
  double shift = kStepRight * double(offset);
  // Less than half the display's width keeps the shot's left edge on the display.
  const double span = displayBounds.width / 2;
  if (left + shift >= displayBounds.maxX() && span > 0) shift = std::fmod(shift, span);
  return Rect{left + shift, displayBounds.midY() - size.height / 2, size.width, size.height};
}

}  // namespace moxel
