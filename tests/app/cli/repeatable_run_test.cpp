// The default run is repeatable: the simulated desktop's clocks and randomness start the same
// way every time, so a second run of the same scenario writes the same bytes as the first:
// snapshots, transcript, screenshots, notes and the movie.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>

#include "app/cli/run_command.h"
#include "support/files.h"
#include "support/repository_resources.h"

namespace moxel::cli {
namespace {

namespace fs = std::filesystem;

// Every file under `folder` by its path relative to it, with its bytes.
std::map<std::string, std::string> filesUnder(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file())
      files[fs::relative(entry.path(), folder).string()] = readFile(entry.path());
  }
  return files;
}

class RepeatableRunTest : public ::testing::Test {
 protected:
  RepeatableRunTest() {
    std::string pattern = (fs::temp_directory_path() / "moxel-repeatable-run-XXXXXX").string();
    if (mkdtemp(pattern.data())) folder_ = pattern;
  }
  ~RepeatableRunTest() override {
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }

  // Plays the default scenario into the same output folder as every other run, so that the
  // paths it prints are the same, and answers its transcript and files.
  std::pair<std::string, std::map<std::string, std::string>> play() {
    const fs::path out = folder_ / "run";
    std::error_code ignored;
    fs::remove_all(out, ignored);
    std::ostringstream transcript;
    std::ostringstream errors;
    EXPECT_EQ(
        runCommand({"--out", out.string()}, repositoryResources().string(), transcript, errors), 0)
        << errors.str();
    return {transcript.str(), filesUnder(out)};
  }

  fs::path folder_;
};

TEST_F(RepeatableRunTest, TwoRunsOfTheDefaultScenarioWriteTheSameFilesAndTranscript) {
  ASSERT_FALSE(folder_.empty());
  const auto [firstTranscript, firstFiles] = play();
  const auto [secondTranscript, secondFiles] = play();

  EXPECT_EQ(firstTranscript, secondTranscript);
  ASSERT_FALSE(firstFiles.empty());
  // Every part of the road leaves files behind, so none of them is compared by its absence. The
  // movie is among them: it is encoded on one thread, so its bytes follow from its frames alone.
  const struct {
    const char* part;
    const char* prefix;
    const char* suffix;
  } parts[] = {
      {"screenshot snapshots", "0", ".png"},
      {"guide snapshots", "01a-guide", ".png"},
      {"notes snapshots", "notes-", ".png"},
      {"recording snapshots", "recording-", ".png"},
      {"settings snapshots", "settings-", ".png"},
      {"kept screenshots", "home/Pictures/Moxel Dazuvu/Screenshot ", ".png"},
      {"note files", "home/Documents/Moxel Notes/", ".md"},
      {"note attachments", "home/Documents/Moxel Notes/attachments/", ".png"},
      {"movie", "home/Desktop/Screen Recording ", ".mov"},
  };
  for (const auto& part : parts) {
    const bool written = std::any_of(firstFiles.begin(), firstFiles.end(), [&](const auto& file) {
      return file.first.starts_with(part.prefix) && file.first.ends_with(part.suffix) &&
             !file.second.empty();
    });
    EXPECT_TRUE(written) << "the default run wrote no " << part.part;
  }
  for (const auto& [name, bytes] : firstFiles) {
    const auto other = secondFiles.find(name);
    if (other == secondFiles.end()) {
      ADD_FAILURE() << name << " was written by the first run only";
    } else {
      EXPECT_TRUE(other->second == bytes) << name << " differs between the runs";
    }
  }
  for (const auto& [name, bytes] : secondFiles) {
    EXPECT_TRUE(firstFiles.contains(name)) << name << " was written by the second run only";
  }
}

}  // namespace
}  // namespace moxel::cli
