// The scenario the run command plays when it is given none: a first launch that waits for
// Accessibility, a tour of the status menu, a screenshot taken with the system tool and
// delivered into the text editor, and snapshots of the screen along the way.
#pragma once

#include <string_view>

namespace moxel::cli {

std::string_view defaultScenario();

}  // namespace moxel::cli
