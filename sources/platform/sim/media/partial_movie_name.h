// The name a movie lies under while it is written: ".NAME.NUMBER.partial" beside its
// destination, hidden from a listing of the folder and never taken for a finished movie. The
// number keeps two recordings of one name apart; it comes from a counter, so two runs of one
// scenario name their files alike.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace moxel::sim {

// A temporary name claimed exclusively, with the open file's descriptor, for reading back too.
struct ClaimedMovieFile {
  std::filesystem::path path;
  int fd = -1;
};

// Claims the first free temporary name for `destination` whose number lies past `counter`, and
// leaves `counter` at that number; absent, with errno set, when the folder takes no new file.
std::optional<ClaimedMovieFile> claimPartialMovie(const std::filesystem::path& destination,
                                                  std::uint64_t& counter);
// The destination's name a temporary name stands for; absent when the name is not one of ours.
std::optional<std::string> destinationOfPartial(std::string_view name);

}  // namespace moxel::sim
