// The run command's command line, apart from the process's entry point so that tests can give
// it arguments and read what it prints and the status it ends with.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace moxel::cli {

// The most a scenario file may hold. A scenario is a few hundred lines; anything near this is
// not one, and reading stops here instead of filling memory with it.
inline constexpr std::uintmax_t kMostScenarioBytes = 4 * 1024 * 1024;

// Plays what `arguments` (the command line without the program's name) ask for. The
// transcript and the help go to `out`, errors to `err`. Answers the exit status: 0 when the
// scenario was played, 1 when it could not be read, the output folder could not be used or a
// step failed, 2 for a command line it does not understand.
int runCommand(const std::vector<std::string>& arguments, const std::string& resourcesFolder,
               std::ostream& out, std::ostream& err);

}  // namespace moxel::cli
