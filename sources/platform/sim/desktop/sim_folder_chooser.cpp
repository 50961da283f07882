// Answers folder panels from what the test or scenario set, keeping each request so a test can
// check the starting folder and the prompt the user would have seen.
#include "platform/sim/desktop/sim_folder_chooser.h"

namespace moxel::sim {

std::optional<std::filesystem::path> SimFolderChooser::chooseFolder(
    const std::filesystem::path& start, const std::string& prompt) {
  requests_.push_back({start, prompt});
  Chosen chosen{requests_.back(), answer_, false};
  if (!queued_.empty()) {
    chosen.folder = std::move(queued_.front());
    chosen.queued = true;
    queued_.pop_front();
  }
  if (onChosen) onChosen(chosen);
  return chosen.folder;
}

}  // namespace moxel::sim
