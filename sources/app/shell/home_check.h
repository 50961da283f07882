// The application keeps its settings and its private folders in the user's home. In a home it
// cannot write it would lose every setting and every capture without a word, so the process
// entry looks first and stops, saying why.
#pragma once

#include <optional>
#include <string>

#include "platform/locations.h"

namespace moxel {

// "home folder not writable: PATH (REASON)" when the application's own folder in Application
// Support cannot be made or cannot take a file, PATH being what could not be; absent when all
// is well. What it makes to find out is removed again, the folder itself excepted.
std::optional<std::string> unwritableHome(const Locations& locations);

}  // namespace moxel
