// The run command's command line, apart from the process's entry point so that tests can give
// it arguments and read what it prints and the status it ends with.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace moxel::cli {

// Plays what `arguments` (the command line without the program's name) ask for. The
// transcript goes to `out`, usage and errors to `err`. Answers the exit status: 0 when the
// scenario was played, 1 when it could not be read or a step failed, 2 for a command line it
// does not understand.
int runCommand(const std::vector<std::string>& arguments, const std::string& resourcesFolder,
               std::ostream& out, std::ostream& err);

// Text from a file or the command line as it may be shown on a terminal: control bytes are
// written as escapes, so a hostile file cannot move the cursor or clear the screen.
std::string printable(std::string_view text);

}  // namespace moxel::cli
