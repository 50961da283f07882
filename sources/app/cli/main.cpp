// The run command: the application on the simulated desktop, playing a scenario file or the
// built-in one, with a transcript on standard output.
//
//   moxel-dazuvu [SCENARIO-FILE] [--out FOLDER] [--resources FOLDER] [--demo [COUNT]]
#include <stdlib.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "app/cli/default_scenario.h"
#include "app/cli/scenario.h"
#include "app/cli/scenario_player.h"

namespace {

int usage() {
  std::cerr << "usage: moxel-dazuvu [SCENARIO-FILE] [--out FOLDER] [--resources FOLDER] "
               "[--demo [COUNT]]\n";
  return 2;
}

// A new folder of its own for the run, so two runs never mix their files.
std::filesystem::path freshOutputFolder() {
  std::string pattern =
      (std::filesystem::temp_directory_path() / "moxel-dazuvu-run-XXXXXX").string();
  if (!mkdtemp(pattern.data())) return {};
  return pattern;
}

}  // namespace

int main(int argc, char** argv) {
  std::filesystem::path scenarioFile;
  moxel::cli::PlayOptions options;
  options.resourcesFolder = MOXEL_RESOURCES_FOLDER;
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if ((argument == "--out" || argument == "--resources") && i + 1 < arguments.size()) {
      (argument == "--out" ? options.outputFolder : options.resourcesFolder) = arguments[++i];
    } else if (argument == "--demo") {
      // The application's own option: it carries demo shots from the start.
      options.applicationArguments.push_back(argument);
      if (i + 1 < arguments.size() && !arguments[i + 1].starts_with("-") &&
          std::all_of(arguments[i + 1].begin(), arguments[i + 1].end(),
                      [](unsigned char c) { return std::isdigit(c); })) {
        options.applicationArguments.push_back(arguments[++i]);
      }
    } else if (argument == "--help" || argument == "-h") {
      return usage(), 0;
    } else if (!argument.starts_with("-") && scenarioFile.empty()) {
      scenarioFile = argument;
    } else {
      return usage();
    }
  }

  std::string text(moxel::cli::defaultScenario());
  std::string name = "the built-in scenario";
  if (!scenarioFile.empty()) {
    std::ifstream file(scenarioFile);
    if (!file) {
      std::cerr << "moxel-dazuvu: cannot read " << scenarioFile.string() << '\n';
      return 2;
    }
    std::ostringstream contents;
    contents << file.rdbuf();
    text = contents.str();
    name = scenarioFile.string();
  }

  const auto reading = moxel::cli::readScenario(text);
  if (!reading.scenario) {
    for (const auto& error : reading.errors)
      std::cerr << name << ":" << error.line << ": " << error.message << '\n';
    std::cerr << "moxel-dazuvu: nothing was played\n";
    return 1;
  }

  if (options.outputFolder.empty()) options.outputFolder = freshOutputFolder();
  if (options.outputFolder.empty()) {
    std::cerr << "moxel-dazuvu: cannot create an output folder\n";
    return 1;
  }
  std::cout << "playing " << name << '\n';
  return moxel::cli::playScenario(*reading.scenario, options, std::cout);
}
