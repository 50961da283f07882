#include "support/repository_resources.h"

namespace moxel {

// The folder comes from the build as a definition on this file alone, so every other test
// compiles the same wherever the repository is cloned, and the compiler cache serves them.
std::filesystem::path repositoryResources() {
  return MOXEL_REPOSITORY_RESOURCES;
}

}  // namespace moxel
