// The system's light or dark appearance, which the user picks in System Settings. Windows
// follow it unless they force one of their own, as our paper cards force the light one.
#pragma once

#include <string_view>

namespace moxel {

enum class Appearance { light, dark };

constexpr std::string_view name(Appearance appearance) {
  return appearance == Appearance::dark ? "dark" : "light";
}

}  // namespace moxel
