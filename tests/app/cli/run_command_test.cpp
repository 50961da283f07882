// The run command as a user types it: files that are not scenarios, scenarios full of
// mistakes or hostile bytes, and a home folder to start from that the run must not touch.
#include "app/cli/run_command.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace moxel::cli {
namespace {

using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

class RunCommandTest : public ::testing::Test {
 protected:
  RunCommandTest() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "moxel-run-command-test-XXXXXX").string();
    if (mkdtemp(pattern.data())) folder_ = pattern;
  }
  ~RunCommandTest() override {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  std::filesystem::path write(const std::string& name, const std::string& text) {
    const auto path = folder_ / name;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }

  int run(std::vector<std::string> arguments) { return runCommand(arguments, "", out, err); }

  std::filesystem::path folder_;
  std::ostringstream out;
  std::ostringstream err;
};

TEST_F(RunCommandTest, AFileThatIsNoScenarioIsAnErrorWithItsPathAndReason) {
  struct Row {
    std::string name;
    std::string reason;
  };
  std::filesystem::create_directories(folder_ / "a-folder");
  const Row rows[] = {
      {"a-folder", "it is a folder, not a scenario file"},
      {"missing.txt", "No such file or directory"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    out.str(""), err.str("");
    const auto path = folder_ / row.name;
    EXPECT_EQ(run({path.string(), "--out", (folder_ / "run").string()}), 1);
    EXPECT_EQ(err.str(), "moxel-dazuvu: cannot read " + path.string() + ": " + row.reason + "\n");
    EXPECT_THAT(out.str(), IsEmpty());
    EXPECT_FALSE(std::filesystem::exists(folder_ / "run"));
  }
}

TEST_F(RunCommandTest, AnEmptyScenarioSaysItPlayedNothing) {
  const auto path = write("empty.txt", "# only a comment\n\n");
  EXPECT_EQ(run({path.string(), "--out", (folder_ / "run").string()}), 0);
  EXPECT_EQ(out.str(), path.string() + " holds no actions; nothing was played\n");
  EXPECT_FALSE(std::filesystem::exists(folder_ / "run"));
}

// Control bytes from the file come out escaped, and a flood of mistakes is cut short.
TEST_F(RunCommandTest, MistakesAreEscapedAndTheFirstHundredShown) {
  std::string text = "jump\x1b[2J\x07\n";
  for (int i = 0; i < 150; ++i) text += "fly\n";
  const auto path = write("bad.txt", text);
  EXPECT_EQ(run({path.string()}), 1);
  const std::string report = err.str();
  EXPECT_THAT(report, HasSubstr(path.string() + ":1: unknown action \"jump\\x1B[2J\\x07\"\n"));
  EXPECT_THAT(report, Not(HasSubstr("\x1b")));
  EXPECT_THAT(report, HasSubstr(path.string() + ":100: unknown action \"fly\"\n"));
  EXPECT_THAT(report, Not(HasSubstr(":101:")));
  EXPECT_THAT(report, EndsWith("and 51 more\nmoxel-dazuvu: nothing was played\n"));
}

TEST(Printable, ControlBytesAreEscapedAndTheRestKept) {
  EXPECT_EQ(printable("a\tb\r\n\x01\x7f é"), "a\\tb\\r\\n\\x01\\x7F é");
}

// The home given is copied, so the run's own writes land in the copy only.
TEST_F(RunCommandTest, ARunStartsOnACopyOfTheHomeGiven) {
  write("home/Documents/kept.txt", "the user's own file");
  const auto scenario = write("one.txt", "at 0.5 grant accessibility\n");
  const auto before = std::filesystem::last_write_time(folder_ / "home" / "Documents");
  EXPECT_EQ(run({scenario.string(), "--home", (folder_ / "home").string(), "--out",
                 (folder_ / "run").string()}),
            0)
      << out.str() << err.str();
  EXPECT_THAT(out.str(), HasSubstr("home: a copy of " + (folder_ / "home").string()));
  EXPECT_THAT(out.str(), HasSubstr("file left: home/Documents/kept.txt"));
  EXPECT_TRUE(std::filesystem::exists(folder_ / "run" / "home" / "Library"));
  // The original is as it was: nothing added, nothing changed.
  EXPECT_FALSE(std::filesystem::exists(folder_ / "home" / "Library"));
  EXPECT_EQ(std::filesystem::last_write_time(folder_ / "home" / "Documents"), before);
}

TEST_F(RunCommandTest, AHomeIsNeverCopiedOverOneAlreadyInTheOutputFolder) {
  write("home/a.txt", "mine");
  write("run/home/b.txt", "an earlier run's");
  const auto scenario = write("one.txt", "click 1 1\n");
  EXPECT_EQ(run({scenario.string(), "--home", (folder_ / "home").string(), "--out",
                 (folder_ / "run").string()}),
            1);
  EXPECT_THAT(out.str(), HasSubstr("cannot copy the home into " +
                                   (folder_ / "run" / "home").string() + ": it is already there"));
  EXPECT_FALSE(std::filesystem::exists(folder_ / "run" / "home" / "a.txt"));
}

TEST_F(RunCommandTest, AHomeThatIsNoFolderIsRefused) {
  const auto notAFolder = write("home.txt", "");
  const auto scenario = write("one.txt", "click 1 1\n");
  EXPECT_EQ(
      run({scenario.string(), "--home", notAFolder.string(), "--out", (folder_ / "run").string()}),
      1);
  EXPECT_THAT(out.str(), HasSubstr("cannot start on the home " + notAFolder.string() +
                                   ": it is not a folder"));
}

// The application cannot keep its settings or its captures there: it says so and stops, rather
// than dying on the first file it cannot write.
TEST_F(RunCommandTest, AHomeThatCannotBeWrittenStopsTheRunWithThePathAndTheReason) {
  write("home/Library", "a file where the Library folder belongs");
  const auto scenario = write("one.txt", "click 1 1\n");
  EXPECT_EQ(run({scenario.string(), "--home", (folder_ / "home").string(), "--out",
                 (folder_ / "run").string()}),
            1);
  const auto blocked =
      folder_ / "run" / "home" / "Library" / "Application Support" / "Moxel Dazuvu";
  EXPECT_THAT(out.str(),
              HasSubstr("home folder not writable: " + blocked.string() + " (Not a directory)\n"));
  EXPECT_THAT(out.str(), Not(HasSubstr("> click")));
}

}  // namespace
}  // namespace moxel::cli
