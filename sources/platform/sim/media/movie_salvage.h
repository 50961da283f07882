// What a writer that never finished leaves: a movie under its temporary name whose last piece
// may be cut off part way. Salvage finds such files and cuts each back to the pieces written
// whole, which any player opens; the writer does the same with its own file after a failure.
#pragma once

#include <filesystem>
#include <optional>
#include <vector>

#include "platform/movies.h"

namespace moxel::sim {

// Cuts the open file back to the boxes written whole; false when that leaves no fragment and
// no finished index, or the file cannot be read or cut.
bool cutToWholeBoxes(int fd);
// The writers' temporary files in `folder` (regular files, never links), in the order of
// their names.
std::vector<UnfinishedMovie> findUnfinishedMovies(const std::filesystem::path& folder);
// Cuts `file` back to its whole pieces and answers the seconds it holds; absent when no frame
// of it plays.
std::optional<double> salvageMovie(const std::filesystem::path& file);

}  // namespace moxel::sim
