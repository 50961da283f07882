// The repository's own resources folder, which carries the bundled fonts.
#pragma once

#include <filesystem>

namespace moxel {

std::filesystem::path repositoryResources();

}  // namespace moxel
