// The run command as a user types it: files that are not scenarios, scenarios full of
// mistakes or hostile bytes, and a home folder to start from that the run must not touch.
#include "app/cli/run_command.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "app/cli/home_clock.h"
#include "app/cli/output_folder.h"
#include "app/cli/scenario.h"
#include "core/text/printable.h"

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

// What never ends like a scenario, or is far larger than one, is refused before it is read.
TEST_F(RunCommandTest, DevicesPipesAndOversizeFilesAreRefusedWithTheirPathAndReason) {
  const auto fifo = folder_ / "a-fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const auto huge = write("huge.txt", "");
  std::filesystem::resize_file(huge, kMostScenarioBytes + 1);
  // As large as a scenario may be: comments to its last byte.
  std::string comments(kMostScenarioBytes, '#');
  for (std::size_t i = 99; i < comments.size(); i += 100) comments[i] = '\n';
  const auto largest = write("largest.txt", comments);
  struct Row {
    std::filesystem::path path;
    std::string reason;  // empty: read whole
  };
  const Row rows[] = {
      {"/dev/zero", "it is not a regular file"},
      {"/dev/null", "it is not a regular file"},
      {fifo, "it is not a regular file"},
      {huge, "it holds " + std::to_string(kMostScenarioBytes + 1) + " bytes, more than the " +
                 std::to_string(kMostScenarioBytes) + " (4 MiB) a scenario may hold"},
      {largest, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.path);
    out.str(""), err.str("");
    const int status = run({row.path.string(), "--out", (folder_ / "run").string()});
    if (row.reason.empty()) {
      EXPECT_EQ(status, 0);
      EXPECT_EQ(out.str(), row.path.string() + " holds no actions; nothing was played\n");
    } else {
      EXPECT_EQ(status, 1);
      EXPECT_THAT(err.str(), testing::StartsWith("moxel-dazuvu: cannot read " + row.path.string() +
                                                 ": " + row.reason));
      EXPECT_THAT(out.str(), IsEmpty());
    }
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

// The scenario's name, its mistakes, and the paths in errors all reach the terminal escaped.
TEST_F(RunCommandTest, NamesAndMessagesOnStandardErrorAreEscaped) {
  const auto path = write("bad\x9b\x1b]0;x\x07.txt",
                          "menu \"\xC2\x9B"
                          "31m\"\nfly\x1b\n");
  EXPECT_EQ(run({path.string(), "--out", (folder_ / "run").string()}), 1);
  EXPECT_THAT(err.str(), HasSubstr("bad\\x9B\\x1B]0;x\\x07.txt:2: unknown action \"fly\\x1B\"\n"));
  EXPECT_EQ(err.str().find_first_of("\x1b\x07\x9b"), std::string::npos);
  err.str("");
  const auto notAFolder = write("out\x1b[2J", "");
  EXPECT_EQ(run({write("one.txt", "click 1 1\n").string(), "--out", notAFolder.string()}), 1);
  EXPECT_THAT(err.str(), HasSubstr("out\\x1B[2J is not a folder"));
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

// A home whose settings and links point outside it runs sealed in its output folder: the
// stored folders outside are passed over for the defaults, with the reason in the log; links
// that lead out are left out of the copy; and everything outside the output folder stays byte
// for byte as it was, the home given included.
TEST_F(RunCommandTest, AHomeThatPointsOutsideRunsSealedInItsOutputFolder) {
  namespace fs = std::filesystem;
  const fs::path home = folder_ / "home";
  const fs::path outside = folder_ / "outside";
  write("outside/notes/Theirs.md", "# Theirs\n");
  write("outside/captures/kept.txt", "theirs");
  write("outside/shots/kept.txt", "theirs");
  write("outside/desk/kept.txt", "theirs");
  write("outside/attachments/kept.png", "theirs");
  const auto stored = [](const std::string& key, const std::string& type, const std::string& v) {
    return "\"" + key + "\": {\"type\": \"" + type + "\", \"value\": " + v + "}";
  };
  write("home/Library/Preferences/defaults.json",
        "{\"com.moxel.dazuvu\": {" +
            stored("notes.folder", "text", "\"" + (outside / "notes").string() + "\"") + ", " +
            stored("screenshots.folder", "text", "\"" + (outside / "captures").string() + "\"") +
            ", " + stored("screenshots.keep", "boolean", "true") + ", " +
            stored("guide.seen", "boolean", "true") + "},\n\"com.apple.screencapture\": {" +
            stored("location", "text", "\"" + (outside / "shots").string() + "\"") + "}}\n");
  write("home/Documents/Moxel Notes/Mine.md", "# Mine\n");
  fs::create_directory_symlink(outside / "desk", home / "Desktop");
  fs::create_directory_symlink(outside / "attachments",
                               home / "Documents" / "Moxel Notes" / "attachments");
  const auto homeBefore = tree(home);
  const auto outsideBefore = tree(outside);

  const auto scenario = write("sealed.txt",
                              "at 0.5 grant screen-recording\n"
                              "at 1.0 grant accessibility\n"
                              "wait 1.5\n"
                              "key cmd+shift+4\n"
                              "wait 0.3\n"
                              "drag 40 500 to 420 760\n"
                              "wait 1.2\n"
                              "move 1000 520\n"
                              "wait 0.6\n"
                              "press alt\n"
                              "wait 0.5\n"
                              "click 1000 520\n"
                              "wait 0.2\n"
                              "release alt\n"
                              "wait 0.8\n"
                              "type \"# Sealed\\nkept inside\"\n"
                              "wait 1\n");
  const fs::path output = folder_ / "run";
  EXPECT_EQ(run({scenario.string(), "--home", home.string(), "--out", output.string()}), 0)
      << out.str() << err.str();
  EXPECT_EQ(tree(home), homeBefore);
  EXPECT_EQ(tree(outside), outsideBefore);

  const std::string transcript = out.str();
  for (const char* left : {"Desktop", "Documents/Moxel Notes/attachments"}) {
    EXPECT_THAT(transcript, HasSubstr(std::string("home: left out of the copy: ") + left +
                                      ", a link that leads outside the home (to "));
  }
  const std::string offTheDisk = "(it lies outside this machine's disk, " + output.string() + ")";
  EXPECT_THAT(transcript, HasSubstr("the stored notes folder \"" + (outside / "notes").string() +
                                    "\" cannot be used " + offTheDisk));
  EXPECT_THAT(transcript,
              HasSubstr("the stored captures folder " + (outside / "captures").string() +
                        " cannot be used " + offTheDisk));
  // What the run made is in the copy: the note beside the one that was there, the kept shot
  // on the copy's own Desktop.
  const fs::path copy = output / "home";
  EXPECT_TRUE(fs::exists(copy / "Documents" / "Moxel Notes" / "Sealed.md")) << transcript;
  EXPECT_TRUE(fs::exists(copy / "Documents" / "Moxel Notes" / "Mine.md"));
  EXPECT_FALSE(fs::is_symlink(copy / "Desktop"));
  EXPECT_THAT(transcript, HasSubstr("file left: home/Desktop/Screenshot ")) << transcript;
}

// A run on an earlier run's home starts on the machine that run left: its permissions still
// granted, unless a line withdraws one before the launch, and its clock past the time that run
// stopped at.
TEST_F(RunCommandTest, ARunOnAnEarlierHomeStartsWithItsGrantsAndALaterClock) {
  const auto first = folder_ / "first";
  ASSERT_EQ(run({write("grant.txt", "at 0.5 grant accessibility\nat 0.6 grant screen-recording\n")
                     .string(),
                 "--out", first.string()}),
            0)
      << err.str();
  EXPECT_THAT(out.str(), HasSubstr("[    0.000] [MoxelCursor] ready — accessibility=false"));
  EXPECT_EQ(clockStartFor(first / "home", {2026, 1, 5, 14, 0, 0, 0}, std::chrono::hours{1}),
            (CivilTime{2026, 1, 5, 15, 0, 0, 0}));

  struct Row {
    std::string scenario;
    std::string ready;
  };
  const Row rows[] = {
      {"at 0.2 move 10 10\n", "ready — accessibility=true"},
      {"at 0 withdraw accessibility\nat 0.2 move 10 10\n", "ready — accessibility=false"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.scenario);
    out.str(""), err.str("");
    const auto again = folder_ / "again";
    EXPECT_EQ(run({write("again.txt", row.scenario).string(), "--home", (first / "home").string(),
                   "--out", again.string()}),
              0)
        << err.str();
    EXPECT_THAT(out.str(), HasSubstr("[    0.000] [MoxelCursor] " + row.ready));
  }
  EXPECT_THAT(out.str(), HasSubstr("> withdraw Accessibility in System Settings  (line 1)"));
}

TEST_F(RunCommandTest, AHomeIsNeverCopiedOverOneAlreadyInTheOutputFolder) {
  write("home/a.txt", "mine");
  write("run/home/b.txt", "an earlier run's");
  const auto scenario = write("one.txt", "click 1 1\n");
  EXPECT_EQ(run({scenario.string(), "--home", (folder_ / "home").string(), "--out",
                 (folder_ / "run").string()}),
            1);
  // A folder the run did not make is never used, nor changed.
  EXPECT_THAT(err.str(), HasSubstr("the output folder " + (folder_ / "run").string() +
                                   " is not empty and holds no earlier run (home is there)"));
  EXPECT_FALSE(std::filesystem::exists(folder_ / "run" / "home" / "a.txt"));
  EXPECT_TRUE(std::filesystem::exists(folder_ / "run" / "home" / "b.txt"));
}

TEST_F(RunCommandTest, AHomeThatIsNoFolderIsRefused) {
  const auto notAFolder = write("home.txt", "");
  const auto scenario = write("one.txt", "click 1 1\n");
  EXPECT_EQ(
      run({scenario.string(), "--home", notAFolder.string(), "--out", (folder_ / "run").string()}),
      1);
  EXPECT_THAT(err.str(), HasSubstr("moxel-dazuvu: cannot start on the home " + notAFolder.string() +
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
  EXPECT_THAT(err.str(), HasSubstr("moxel-dazuvu: home folder not writable: " + blocked.string() +
                                   " (Not a directory)\n"));
  EXPECT_THAT(out.str(), Not(HasSubstr("> click")));
}

}  // namespace
}  // namespace moxel::cli

namespace moxel::cli {
namespace {

// The help says what each option does and lists every kind of scenario line; a command line it
// does not understand names what is wrong, on standard error, and ends with status 2.
TEST_F(RunCommandTest, HelpExplainsAndAWrongCommandLineNamesWhatIsWrong) {
  for (const char* help : {"--help", "-h"}) {
    out.str(""), err.str("");
    EXPECT_EQ(run({help}), 0);
    EXPECT_THAT(err.str(), IsEmpty());
    for (const char* option : {"--out FOLDER", "--home FOLDER", "--demo [COUNT]",
                               "--resources FOLDER", "Example:", "Exit status"})
      EXPECT_THAT(out.str(), HasSubstr(option)) << help;
    for (const LineKind& kind : lineKinds()) {
      EXPECT_THAT(out.str(), HasSubstr("  " + std::string(kind.form) + "\n"));
    }
  }
  const auto scenario = write("one.txt", "click 1 1\n").string();
  struct Row {
    std::vector<std::string> arguments;
    std::string problem;
  };
  const Row rows[] = {
      {{"--fly"}, "unknown option --fly"},
      {{scenario, "-x"}, "unknown option -x"},
      {{"--out"}, "--out needs a FOLDER after it"},
      {{scenario, "--home"}, "--home needs a FOLDER after it"},
      {{"--resources", ""}, "--resources needs a FOLDER after it"},
      {{"--out", "a", "--out", "b"}, "--out is given twice"},
      {{scenario, "other.txt"},
       "one scenario file at a time: " + scenario + " and other.txt are both given"},
      {{""}, "an empty argument names no scenario file"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.problem);
    out.str(""), err.str("");
    EXPECT_EQ(run(row.arguments), 2);
    EXPECT_THAT(err.str(), testing::StartsWith("moxel-dazuvu: " + row.problem + "\nusage: "));
    EXPECT_THAT(err.str(), EndsWith("Try 'moxel-dazuvu --help' for more.\n"));
    EXPECT_THAT(out.str(), IsEmpty());
  }
}

// An earlier run's output is replaced whole; a folder holding anything else is refused, named,
// and left as it was.
TEST_F(RunCommandTest, AnEarlierRunsOutputIsReplacedAndAnythingElseRefused) {
  const auto scenario = write("one.txt", "at 0.1 snapshot second\n").string();
  const auto earlier = [&](const std::string& name) {
    const auto folder = folder_ / name;
    ASSERT_EQ(run({write("first.txt", "snapshot first\n").string(), "--out", folder.string()}), 0)
        << err.str();
    ASSERT_TRUE(std::filesystem::exists(folder / "first.png"));
    ASSERT_TRUE(std::filesystem::exists(folder / "home" / "Library"));
    ASSERT_TRUE(std::filesystem::exists(folder / kOutputMarkName));
  };
  struct Row {
    std::string name;
    bool earlierRun;
    std::string extra;  // a file of the user's beside it; empty: none
    std::string refusal;
  };
  const Row rows[] = {
      {"new", false, "", ""},
      {"empty", false, "", ""},
      {"replaced", true, "", ""},
      {"stopped-snapshot", true, ".first.png-AbC123", ""},
      {"user-file", true, "notes.txt",
       "holds an earlier run and also notes.txt, which no run writes"},
      {"not-a-run", false, "notes.txt",
       "is not empty and holds no earlier run (notes.txt is there)"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto folder = folder_ / row.name;
    if (row.name == "empty") std::filesystem::create_directories(folder);
    if (row.earlierRun) earlier(row.name);
    if (!row.extra.empty()) write(row.name + "/" + row.extra, "the user's");
    out.str(""), err.str("");
    const int status = run({scenario, "--out", folder.string()});
    if (row.refusal.empty()) {
      EXPECT_EQ(status, 0) << err.str();
      EXPECT_TRUE(std::filesystem::exists(folder / "second.png"));
      // Nothing of the earlier run is left to mix in.
      EXPECT_FALSE(std::filesystem::exists(folder / "first.png"));
      if (!row.extra.empty()) {
        EXPECT_FALSE(std::filesystem::exists(folder / row.extra));
      }
      EXPECT_TRUE(std::filesystem::exists(folder / kOutputMarkName));
    } else {
      EXPECT_EQ(status, 1);
      EXPECT_EQ(err.str(), "moxel-dazuvu: the output folder " + folder.string() + " " +
                               row.refusal +
                               (row.earlierRun ? "; move it away or give another folder\n"
                                               : "; give a new or empty folder, or an earlier "
                                                 "run's output\n"));
      EXPECT_TRUE(std::filesystem::exists(folder / row.extra));
      EXPECT_EQ(std::filesystem::exists(folder / "first.png"), row.earlierRun);
      EXPECT_FALSE(std::filesystem::exists(folder / "second.png"));
    }
  }
}

// A run holds its output folder while it plays: a second run given it is refused with the
// reason and changes nothing of it, and once the first lets go the folder can be used again.
TEST_F(RunCommandTest, AnOutputFolderHeldByAnotherRunIsRefusedAndLeftAsItWas) {
  const auto folder = folder_ / "run";
  ASSERT_EQ(run({write("first.txt", "snapshot first\n").string(), "--out", folder.string()}), 0)
      << err.str();
  const auto before = tree(folder);
  // The hold another run would have: a lock on the folder, held by another open of it.
  const int other = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(other, 0);
  ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
  const auto second = write("second.txt", "snapshot second\n").string();
  for (const auto& scenario : {second, write("comments.txt", "# nothing\n").string()}) {
    SCOPED_TRACE(scenario);
    out.str(""), err.str("");
    EXPECT_EQ(run({scenario, "--out", folder.string()}), 1);
    EXPECT_EQ(err.str(), "moxel-dazuvu: the output folder " + folder.string() +
                             " is in use by another run that is still playing; wait for it to "
                             "end or give another folder\n");
    EXPECT_EQ(tree(folder), before);
  }
  ::close(other);
  out.str(""), err.str("");
  EXPECT_EQ(run({second, "--out", folder.string()}), 0) << err.str();
  EXPECT_TRUE(std::filesystem::exists(folder / "second.png"));
  EXPECT_FALSE(std::filesystem::exists(folder / "first.png"));
}

// A scenario with nothing to play still has its folders looked at, without any being made or
// changed.
TEST_F(RunCommandTest, AScenarioWithoutActionsStillChecksItsFolders) {
  const auto scenario = write("comments.txt", "# only comments\nwait 2\n").string();
  const auto aFile = write("a-file", "not a folder");
  write("someone/notes.txt", "the user's");
  struct Row {
    std::vector<std::string> arguments;
    std::string problem;  // empty: accepted
  };
  const Row rows[] = {
      {{"--out", aFile.string()}, "the output folder " + aFile.string() + " is not a folder"},
      {{"--out", (folder_ / "someone").string()},
       "the output folder " + (folder_ / "someone").string() +
           " is not empty and holds no "
           "earlier run (notes.txt is there)"},
      {{"--home", aFile.string(), "--out", (folder_ / "new").string()},
       "cannot start on the home " + aFile.string() + ": it is not a folder"},
      {{"--home", (folder_ / "someone").string(), "--out", (folder_ / "someone" / "run").string()},
       "lies inside the home"},
      {{"--out", (folder_ / "new").string()}, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.problem);
    out.str(""), err.str("");
    std::vector<std::string> arguments{scenario};
    arguments.insert(arguments.end(), row.arguments.begin(), row.arguments.end());
    if (row.problem.empty()) {
      EXPECT_EQ(run(arguments), 0);
      EXPECT_EQ(out.str(), scenario + " holds no actions; nothing was played\n");
    } else {
      EXPECT_EQ(run(arguments), 1);
      EXPECT_THAT(err.str(), HasSubstr(row.problem));
      EXPECT_THAT(out.str(), IsEmpty());
    }
  }
  EXPECT_FALSE(std::filesystem::exists(folder_ / "new"));
  EXPECT_FALSE(std::filesystem::exists(folder_ / "someone" / "run"));
  EXPECT_EQ(std::filesystem::file_size(aFile), std::string("not a folder").size());
}

TEST_F(RunCommandTest, AHomeInsideTheOutputFolderOrHoldingItIsRefused) {
  const auto scenario = write("one.txt", "click 1 1\n").string();
  write("run/home/kept.txt", "mine");
  EXPECT_EQ(run({scenario, "--home", (folder_ / "run" / "home").string(), "--out",
                 (folder_ / "run").string()}),
            1);
  EXPECT_THAT(err.str(), HasSubstr("lies inside the output folder"));
  err.str("");
  EXPECT_EQ(run({scenario, "--home", (folder_ / "run").string(), "--out",
                 (folder_ / "run" / "again").string()}),
            1);
  EXPECT_THAT(err.str(), HasSubstr("lies inside the home"));
  EXPECT_TRUE(std::filesystem::exists(folder_ / "run" / "home" / "kept.txt"));
  EXPECT_FALSE(std::filesystem::exists(folder_ / "run" / "again"));
}

}  // namespace
}  // namespace moxel::cli
