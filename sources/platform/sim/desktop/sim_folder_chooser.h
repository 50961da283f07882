// The simulated folder picker. There is no one to click in the panel, so a test says in advance
// what the user picks (or that they cancel) and reads back how the panel was opened.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/folder_chooser.h"

namespace moxel::sim {

class SimFolderChooser final : public FolderChooser {
 public:
  struct Request {
    std::filesystem::path start;
    std::string prompt;
    friend bool operator==(const Request&, const Request&) = default;
  };

  std::optional<std::filesystem::path> chooseFolder(const std::filesystem::path& start,
                                                    const std::string& prompt) override;

  // What every later panel answers until changed; absent (the user cancels) at first.
  void setAnswer(std::optional<std::filesystem::path> answer) { answer_ = std::move(answer); }
  // Every panel opened so far, oldest first.
  const std::vector<Request>& requests() const { return requests_; }

 private:
  std::optional<std::filesystem::path> answer_;
  std::vector<Request> requests_;
};

}  // namespace moxel::sim
