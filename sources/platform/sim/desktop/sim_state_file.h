// The simulated system keeps a little state of its own in the home's Library (its login items,
// the privacy grants), as a Mac keeps them across restarts. Each such file is a few words,
// replaced whole through a temporary name, so a run killed while writing it leaves the old state
// or the new one.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace moxel::sim {

// The file's first `mostBytes` bytes; absent when it cannot be read.
std::optional<std::string> readStateFile(const std::filesystem::path& file, std::size_t mostBytes);

// Replaces the file's content with `text`; a home that cannot be written keeps the state in
// memory only, as nothing of the application depends on the file.
void writeStateFile(const std::filesystem::path& file, std::string_view text);

}  // namespace moxel::sim
