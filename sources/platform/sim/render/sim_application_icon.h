// The pictures the simulated applications show as their icons: small rounded tiles drawn with
// cairo, each application's in its own colours with its own mark, so a note from the editor and
// one from the browser can be told apart at a glance, in a snapshot as on a Mac.
#pragma once

#include <string_view>

#include "core/image.h"

namespace moxel::sim {

// The icon of the application with this bundle identifier, `pixels` wide and high. Known
// applications get their own look; any other a tile coloured after its identifier.
Image drawApplicationIcon(std::string_view bundleIdentifier, int pixels = 64);

}  // namespace moxel::sim
