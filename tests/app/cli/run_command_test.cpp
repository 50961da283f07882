// The run command as a user types it: files that are not scenarios, scenarios full of
// mistakes or hostile bytes, and a home folder to start from that the run must not touch.
#include "app/cli/run_command.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>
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

// Everything about a folder's contents that a run could change: each entry's kind, permissions,
// date, bytes or link, and which names share one file.
std::map<std::string, std::string> tree(const std::filesystem::path& folder) {
  std::map<std::string, std::string> found;
  std::map<std::pair<dev_t, ino_t>, std::string> firstName;
  std::error_code error;
  for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
       !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    const std::filesystem::path& path = it->path();
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) continue;
    const std::string name = path.lexically_relative(folder).string();
    std::ostringstream facts;
    facts << std::oct << status.st_mode << std::dec << " " << status.st_mtim.tv_sec << "."
          << status.st_mtim.tv_nsec << " ";
    if (S_ISLNK(status.st_mode)) {
      facts << "-> " << std::filesystem::read_symlink(path).string();
    } else if (S_ISREG(status.st_mode)) {
      std::ifstream in(path, std::ios::binary);
      facts << in.rdbuf();
      const auto key = std::make_pair(status.st_dev, status.st_ino);
      if (const auto seen = firstName.find(key); seen != firstName.end())
        facts << " (the same file as " << seen->second << ")";
      else
        firstName.emplace(key, name);
    }
    found[name] = facts.str();
  }
  return found;
}

// A home given to a run is copied and never changed, whatever it holds: notes of unfinished saves
// in an older form that named its own folders absolutely, notes that lead outside it, a save and
// its temporary name that are one file, a link into itself. The copy behaves as the home would:
// the save that was one file with its temporary name stays one file, with no second copy.
TEST_F(RunCommandTest, AHomeGivenIsLeftByteForByteAsItWas) {
  namespace fs = std::filesystem;
  const fs::path home = folder_ / "home";
  const fs::path outside = folder_ / "outside";
  write("home/Documents/kept.txt", "the user's own file");
  const std::string picture = "the bytes of a saved picture";
  write("home/Desktop/Saved.png", picture);
  fs::create_hard_link(home / "Desktop" / "Saved.png", home / "Desktop" / ".moxel-linked.partial");
  write("home/Desktop/.moxel-absolute.partial", picture);
  write("outside/.moxel-climbing.partial", picture);
  const auto note = [&](const std::string& id, const std::string& folder, const std::string& name) {
    write(
        "home/Library/Application Support/Moxel Dazuvu/Unfinished Saves/" + id + ".save",
        "folder " + folder + "\nname " + name + "\nsize " + std::to_string(picture.size()) + "\n");
  };
  note("linked", "Desktop", "Saved.png");
  note("absolute", (home / "Desktop").string(), "Recovered.png");
  note("climbing", "../outside", "Escaped.png");
  fs::create_directories(home / "Pictures");
  fs::create_directory_symlink(home / "Documents", home / "Pictures" / "Into the home");
  fs::permissions(home / "Documents" / "kept.txt", fs::perms::owner_read | fs::perms::owner_write);
  const struct timespec old[2] = {{1000000000, 5}, {1000000000, 5}};
  ::utimensat(AT_FDCWD, (home / "Documents" / "kept.txt").c_str(), old, 0);
  const auto homeBefore = tree(home);
  const auto outsideBefore = tree(outside);

  const auto scenario = write("one.txt", "at 0.5 grant accessibility\n");
  EXPECT_EQ(run({scenario.string(), "--home", home.string(), "--out", (folder_ / "run").string()}),
            0)
      << out.str() << err.str();
  EXPECT_EQ(tree(home), homeBefore);
  EXPECT_EQ(tree(outside), outsideBefore);

  const fs::path copy = folder_ / "run" / "home";
  EXPECT_EQ(fs::read_symlink(copy / "Pictures" / "Into the home"), copy / "Documents");
  EXPECT_EQ(fs::last_write_time(copy / "Documents" / "kept.txt"),
            fs::last_write_time(home / "Documents" / "kept.txt"));
  EXPECT_FALSE(fs::exists(copy / "Desktop" / ".moxel-linked.partial"));
  EXPECT_FALSE(fs::exists(copy / "Desktop" / "Saved (2).png"));
  EXPECT_FALSE(fs::exists(copy / "Desktop" / "Recovered.png"));
  EXPECT_THAT(out.str(), HasSubstr("refused a note of a save that leads outside the home: " +
                                   (copy / "Library" / "Application Support" / "Moxel Dazuvu" /
                                    "Unfinished Saves" / "climbing.save")
                                       .string()));
  EXPECT_THAT(out.str(), HasSubstr("refused a note of a save that leads outside the home: " +
                                   (copy / "Library" / "Application Support" / "Moxel Dazuvu" /
                                    "Unfinished Saves" / "absolute.save")
                                       .string()));
  EXPECT_TRUE(
      tree(copy / "Library" / "Application Support" / "Moxel Dazuvu" / "Unfinished Saves").empty());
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
