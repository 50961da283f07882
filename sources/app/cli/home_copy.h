// A run given a home works on a copy of it, and the copy must behave as the home did while never
// reaching back into it: files that were one file under two names (a save and its temporary
// name, left by a kill) stay one file, dates and permissions stay, and a symbolic link that led
// into the given home leads to the same place in the copy instead. A link that leads out of the
// given home is left out of the copy: the copy is the simulated machine's home, and nothing
// reached through it may lie outside the machine's disk.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace moxel::cli {

// Why a run cannot start on the home `home` ("cannot start on the home …: it is not a folder");
// absent when it can, and when no home is given.
std::optional<std::string> whyNoHome(const std::filesystem::path& home);

// A link of the given home that the copy leaves out.
struct LinkLeftOut {
  // Where it lies, from the home's top ("Desktop").
  std::filesystem::path link;
  // Where it leads, as written in it.
  std::filesystem::path leadsTo;
};

// Copies the folder `from` to `to`, which must not exist yet. Absent on success, else what
// could not be copied and why. The links left out are added to `leftOut`, in the order met.
std::optional<std::string> copyHome(const std::filesystem::path& from,
                                    const std::filesystem::path& to,
                                    std::vector<LinkLeftOut>* leftOut = nullptr);

}  // namespace moxel::cli
