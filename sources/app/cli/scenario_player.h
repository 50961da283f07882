// Plays a scenario against the real application on a fresh simulated desktop: the application
// launches as it would on a Mac, the player's hands go through the simulated input, the menu
// bar and System Settings, and the transcript shows every line with its virtual time, along
// with what the user would notice: the companion hiding, its cards and hints, and what the
// applications received.
#pragma once

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "app/cli/scenario.h"

namespace moxel::cli {

struct PlayOptions {
  // Where the run's files go: the simulated home folder and the snapshots. Created when
  // missing; the run command claims it first (see output_folder.h).
  std::filesystem::path outputFolder;
  // A home folder to start from, as a user who has run the application before: copied into
  // the output folder before the run, so the original is never changed. Empty: a fresh home.
  std::filesystem::path homeFolder{};
  // The application bundle's resources (its fonts); empty: none.
  std::filesystem::path resourcesFolder;
  // How long the desktop runs on after the last step before the application is quit.
  double settleSeconds = 1.0;
  // The application's own command line ("--demo 3"), as the process would be given it.
  std::vector<std::string> applicationArguments{};
  // When given, receives how many pieces of work the desktop ran, to see what going through
  // the scenario's time cost.
  std::uint64_t* piecesRun = nullptr;
};

// Plays the scenario and quits the application at its end, with the transcript on `out`.
// Answers the exit status: 0 when every step could be played, 1 when a step failed (a menu item
// that was not there, a snapshot that could not be written; reported in the transcript, and the
// run goes on) or the home could not be prepared (said on `err`, and nothing is played).
int playScenario(const Scenario& scenario, const PlayOptions& options, std::ostream& out,
                 std::ostream& err);

}  // namespace moxel::cli
