// The simulated folder picker. There is no one to click in the panel, so a test or a scenario
// says in advance what the user picks (or that they cancel) and reads back how the panel was
// opened.
#pragma once

#include <deque>
#include <filesystem>
#include <functional>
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
  // One panel as the user answered it.
  struct Chosen {
    Request request;
    // The folder picked; absent when the panel was cancelled.
    std::optional<std::filesystem::path> folder;
    // The answer was one queued for the next panel, now used up.
    bool queued = false;
  };

  std::optional<std::filesystem::path> chooseFolder(const std::filesystem::path& start,
                                                    const std::string& prompt) override;

  // What every later panel answers until changed, when no answer is queued; absent (the user
  // cancels) at first.
  void setAnswer(std::optional<std::filesystem::path> answer) { answer_ = std::move(answer); }
  // The answer of the next panel alone, after those queued before it: a folder, or absent for
  // a cancel.
  void answerNext(std::optional<std::filesystem::path> answer) {
    queued_.push_back(std::move(answer));
  }
  // Answers queued that no panel has taken yet.
  std::size_t queuedAnswers() const { return queued_.size(); }
  // Every panel opened so far, oldest first.
  const std::vector<Request>& requests() const { return requests_; }
  // Told of each panel as it is answered, before the answer reaches the application.
  std::function<void(const Chosen&)> onChosen;

 private:
  std::optional<std::filesystem::path> answer_;
  std::deque<std::optional<std::filesystem::path>> queued_;
  std::vector<Request> requests_;
};

}  // namespace moxel::sim
