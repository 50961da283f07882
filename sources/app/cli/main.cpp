// The run command: the application on the simulated desktop, playing a scenario file or the
// built-in one, with a transcript on standard output.
//
//   moxel-dazuvu [SCENARIO-FILE] [--out FOLDER] [--home FOLDER] [--resources FOLDER]
//                [--demo [COUNT]]
#include <iostream>
#include <string>
#include <vector>

#include "app/cli/run_command.h"

int main(int argc, char** argv) {
  return moxel::cli::runCommand(std::vector<std::string>(argv + 1, argv + argc),
                                MOXEL_RESOURCES_FOLDER, std::cout, std::cerr);
}
