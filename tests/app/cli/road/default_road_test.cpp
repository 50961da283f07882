// The built-in scenario played as the run command plays it: the main road of the system, told
// as it goes and leaving its files. The simulated desktop's clocks and randomness start the same
// way every time, so a second run writes the same bytes as the first: snapshots, transcript,
// screenshots, notes and the movie; and a run on the home the first one left starts with its note
// open. The road is long, so one test plays it twice and makes every check on those two plays.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/cli/default_scenario.h"
#include "app/cli/run_command.h"
#include "platform/sim/media/ffmpeg_movies.h"
#include "support/files.h"
#include "support/in_order.h"
#include "support/repository_resources.h"

namespace moxel::cli {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::UnorderedElementsAre;

struct Outcome {
  int status = -1;
  std::string transcript;
  std::string errors;
};

// Every file under `folder` by its path relative to it, with its bytes.
std::map<std::string, std::string> filesUnder(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file())
      files[fs::relative(entry.path(), folder).string()] = readFile(entry.path());
  }
  return files;
}

// A folder of its own for the test, removed afterwards.
class DefaultRoadTest : public ::testing::Test {
 protected:
  DefaultRoadTest() {
    std::string pattern = (fs::temp_directory_path() / "moxel-default-road-XXXXXX").string();
    if (mkdtemp(pattern.data())) folder_ = pattern;
  }
  ~DefaultRoadTest() override {
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }

  // Runs the command with these arguments, as `tools/run` does.
  static Outcome run(std::vector<std::string> arguments) {
    std::ostringstream transcript;
    std::ostringstream errors;
    Outcome result;
    result.status = runCommand(arguments, repositoryResources().string(), transcript, errors);
    result.transcript = transcript.str();
    result.errors = errors.str();
    return result;
  }

  fs::path folder_;
};

TEST_F(DefaultRoadTest, TravelsTheMainRoadWritesTheSameBytesTwiceAndKeepsTheNoteForTheNextRun) {
  ASSERT_FALSE(folder_.empty());
  const fs::path out = folder_ / "run";
  const Outcome first = run({"--out", out.string()});
  ASSERT_EQ(first.status, 0) << first.errors;
  const std::string text = first.transcript;

  // In this order, each after the one before.
  ASSERT_TRUE(appearInOrder(text, {
                                      "text editor: typed 'hello world'",
                                      "terminal: typed 'echo hello\\n'",
                                      "terminal: Return leaves the command line 'echo hello'",
                                      "browser: typed 'cats' into the search field",
                                      "companion: hidden while the screenshot interface is up",
                                      "companion: shown again",
                                      "companion: carries 1 card",
                                      "companion: hint \"double-click to paste\"",
                                      "text editor: attachment pasted (image)",
                                      "paste: accepted",
                                      "companion: hint \"pasted\"",
                                      "terminal: the line reads '",
                                      "companion: hint \"pasted path\"",
                                      "companion: hint \"double-click to save here\"",
                                      "[MoxelCursor] saved ",
                                      "companion: hint \"saved to Documents\"",
                                      "finder: file appeared 'Screenshot ",
                                      "[MoxelCursor] shake → discard",
                                      "companion: carries nothing",
                                      "> open the status menu",
                                      "snapshot written: ",
                                      "chose \"Restore Last Screenshot\"",
                                      "companion: carries 1 card",
                                      "companion: hint \"restored\"",
                                      "companion: hint \"this field doesn't take images\"",
                                      "notes: summon pill shown under the pointer at (1000, 520)",
                                      "[MoxelCursor] note from desktop: Desktop",
                                      "notes: a note window shows\n",
                                      "  label \"Created just now\"",
                                      "notes: a note window shows\n",
                                      "  | # Trip plan\n",
                                      "  | - book the train\n",
                                      "  | - pack the **light** bag\n",
                                      "  | See [the map](https://example.com/map)\n",
                                      "companion: hint \"double-click to add to note\"",
                                      "companion: hint \"added 2 to note\"",
                                      "  | See [the map](https://example.com/map)\n",
                                      "  | ![screenshot](attachments/shot-",
                                      "  | ![screenshot](attachments/shot-",
                                      "  thumbnail shot-",
                                      "  thumbnail shot-",
                                      "notes: a note window resized to ",
                                      "notes: a note window closed",
                                      "submenu \"Recent Notes\": Trip plan",
                                      "chose \"Trip plan\"",
                                      "notes: a note window shows",
                                      "[MoxelCursor] recording display ",
                                      "companion: hidden while drawing with the pen",
                                      "[MoxelCursor] ink: down (pen)",
                                      "[MoxelCursor] ink: up after ",
                                      "recording: zoom 2.05x, the recorded area ",
                                      "| Stop Recording (⌘⇧6) | ✓ Pen (⌘⇧7) | Highlighter (⌘⇧8) |",
                                      "chose \"Highlighter (⌘⇧8)\"",
                                      "[MoxelCursor] ink: down (highlighter)",
                                      "recording saved: ",
                                      "desktop: file appeared 'Screen Recording ",
                                      "companion: hint \"double-click to save here\"",
                                      "[MoxelCursor] saved ",
                                      "settings shown",
                                      "system: the appearance is now dark",
                                      "application terminated",
                                      "file left: home/Desktop/Screen Recording ",
                                      "file left: home/Documents/Moxel Notes/Trip plan.md",
                                      "file left: home/Documents/Moxel Notes/attachments/shot-",
                                      "file left: home/Documents/Screen Recording ",
                                      "file left: home/Documents/Screenshot ",
                                      "file left: home/Pictures/Moxel Dazuvu/Screenshot ",
                                  }));

  EXPECT_THAT(text, HasSubstr("welcome guide closed\n"));

  // The terminal's line is the quoted path of the file the transcript lists.
  const std::string marker = "terminal: the line reads '";
  const std::size_t start = text.find(marker) + marker.size();
  const std::string path = text.substr(start, text.find('\'', start) - start);
  EXPECT_TRUE(std::filesystem::is_regular_file(path)) << path;
  EXPECT_EQ(std::filesystem::path(path).parent_path(), out / "home" / "Pictures" / "Moxel Dazuvu");

  std::vector<std::string> snapshots;
  for (const auto& entry : std::filesystem::directory_iterator(out))
    if (entry.path().extension() == ".png") snapshots.push_back(entry.path().stem().string());
  EXPECT_THAT(snapshots,
              UnorderedElementsAre("01-launch", "01c-typed", "02-tool-up", "03-carrying",
                                   "04-over-the-editor", "05-in-the-terminal", "06-toolbar",
                                   "06-carrying-again", "07-shaken-off", "07-status-menu",
                                   "08-restored", "08-search-refuses", "01a-guide-allowed",
                                   "01b-guide-scene", "settings-1-notes-off", "settings-2",
                                   "settings-3-dark", "notes-1-summon-pill", "notes-2-note",
                                   "notes-3-reopened", "recording-1-frame", "recording-2-inking"));

  // The note's file holds what was typed and the attachment's line.
  const std::filesystem::path notes = out / "home" / "Documents" / "Moxel Notes";
  std::ifstream noteFile(notes / "Trip plan.md");
  const std::string note((std::istreambuf_iterator<char>(noteFile)),
                         std::istreambuf_iterator<char>());
  EXPECT_THAT(note, HasSubstr("\n# Trip plan\n- book the train\n- pack the **light** bag\n"));
  EXPECT_THAT(note, HasSubstr("\n![screenshot](attachments/shot-"));

  // The recording is a movie that FFmpeg reads: a poster and a length of about what was shown.
  std::vector<std::filesystem::path> movies;
  for (const auto& entry : std::filesystem::directory_iterator(out / "home" / "Desktop"))
    if (entry.path().extension() == ".mov") movies.push_back(entry.path());
  ASSERT_EQ(movies.size(), 1u);
  sim::FfmpegMovies reader;
  const auto seconds = reader.duration(movies.front());
  ASSERT_TRUE(seconds.has_value());
  EXPECT_GT(*seconds, 1.0);
  const auto poster = reader.frame(movies.front(), 0.3, 1200);
  ASSERT_TRUE(poster.has_value());
  EXPECT_EQ(poster->image.width(), 1200);
  EXPECT_EQ(poster->image.height(), 750);

  // Both runs write into the same output folder, so that the paths they print are the same.
  const auto firstFiles = filesUnder(out);
  fs::rename(out, folder_ / "first");
  const Outcome second = run({"--out", out.string()});
  ASSERT_EQ(second.status, 0) << second.errors;
  const auto secondFiles = filesUnder(out);
  EXPECT_EQ(first.transcript, second.transcript);
  ASSERT_FALSE(firstFiles.empty());
  // Every part of the road leaves files behind, so none of them is compared by its absence. The
  // movie is among them: its encoder runs on a fixed number of threads, so its bytes follow from
  // its frames alone.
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

  // A second run on the first one's home has the note back from the start, where it was; only
  // its start matters, up to the first screenshot.
  const std::string scenario(defaultScenario());
  const std::size_t firstShot = scenario.find("key cmd+shift+4\n");
  ASSERT_NE(firstShot, std::string::npos);
  const fs::path opening = folder_ / "opening.txt";
  std::ofstream(opening) << scenario.substr(0, firstShot) << "key cmd+shift+4\n";
  const Outcome again = run({opening.string(), "--home", (folder_ / "first" / "home").string(),
                             "--out", (folder_ / "again").string()});
  ASSERT_EQ(again.status, 0) << again.errors;
  const std::string replay = again.transcript;
  const std::size_t granted = replay.find("capability on: moxel.notes");
  const std::size_t shown = replay.find("notes: a note window shows\n");
  ASSERT_NE(shown, std::string::npos);
  EXPECT_LT(granted, shown);
  EXPECT_LT(shown, replay.find("> key cmd+shift+4"));
  EXPECT_NE(replay.find("  | # Trip plan\n", shown), std::string::npos);
}

}  // namespace
}  // namespace moxel::cli
