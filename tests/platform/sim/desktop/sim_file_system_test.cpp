// Files of the simulated desktop: whole writes, moves and copies that never replace, the Trash
// of the home, dates from the simulated clock, refused writes, and what a kill at a chosen step
// leaves behind.
#include "platform/sim/desktop/sim_file_system.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "support/files.h"
#include "support/sim_desktop_test.h"

namespace moxel {
namespace {

namespace fs = std::filesystem;

class SimFileSystemTest : public SimDesktopTest {
 protected:
  FileSystem& files() { return platform().fileSystem; }
  fs::path home() { return sim().locations().homeFolder(); }
  void writeOutside(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
  }
};

TEST_F(SimFileSystemTest, WritesWholeFilesDatedByTheSimulatedClock) {
  const fs::path file = home() / "note.md";
  ASSERT_TRUE(files().writeAtomically(file, "first"));
  ASSERT_TRUE(files().writeAtomically(file, "second"));
  EXPECT_EQ(readFile(file), "second");
  EXPECT_EQ(namesIn(home()).count("note.md"), 1u);
  for (const auto& name : namesIn(home())) EXPECT_FALSE(name.ends_with(".tmp")) << name;
  EXPECT_EQ(files().entry(file)->modified, sim().clock().now());
  EXPECT_EQ(files().read(file), "second");
  EXPECT_EQ(files().read(home() / "missing"), std::nullopt);
}

// A bounded read gives a regular file's bytes up to the limit and nothing beyond it; a folder,
// a pipe with no writer and a device that never ends are refused at once, without a read.
TEST_F(SimFileSystemTest, ABoundedReadTakesRegularFilesUpToItsLimitOnly) {
  const std::string big(200000, 'b');
  writeOutside(home() / "empty", "");
  writeOutside(home() / "small", "four");
  writeOutside(home() / "big", big);
  fs::create_directories(home() / "folder");
  ASSERT_EQ(::mkfifo((home() / "pipe").c_str(), 0644), 0);
  fs::create_symlink("/dev/zero", home() / "zero");
  const struct {
    const char* name;
    std::uint64_t limit;
    std::optional<std::string> bytes;
    bool tooLarge;
  } cases[] = {
      {"empty", 0, "", false},     {"small", 4, "four", false},  {"small", 3, {}, true},
      {"big", 200000, big, false}, {"big", 199999, {}, true},    {"folder", 10, {}, false},
      {"pipe", 10, {}, false},     {"zero", 1 << 20, {}, false}, {"missing", 10, {}, false},
  };
  for (const auto& c : cases) {
    const FileSystem::BoundedRead read = files().readAtMost(home() / c.name, c.limit);
    EXPECT_EQ(read.bytes, c.bytes) << c.name << " " << c.limit;
    EXPECT_EQ(read.tooLarge, c.tooLarge) << c.name << " " << c.limit;
    EXPECT_EQ(read.error.empty(), c.bytes.has_value()) << c.name << " " << c.limit;
  }
}

TEST_F(SimFileSystemTest, ListsWithoutHiddenEntriesUnlessAsked) {
  ASSERT_TRUE(files().writeAtomically(home() / "a.md", "a"));
  ASSERT_TRUE(files().writeAtomically(home() / ".hidden", "h"));
  const auto names = [](const std::vector<FileEntry>& entries) {
    std::set<std::string> out;
    for (const auto& e : entries) out.insert(e.path.filename().string());
    return out;
  };
  const auto visible = names(*files().list(home()));
  EXPECT_TRUE(visible.count("a.md"));
  EXPECT_FALSE(visible.count(".hidden"));
  EXPECT_TRUE(names(*files().list(home(), true)).count(".hidden"));
  EXPECT_EQ(files().list(home() / "nowhere"), std::nullopt);
}

TEST_F(SimFileSystemTest, MovesAndCopiesNeverReplace) {
  const fs::path a = home() / "a.md", b = home() / "b.md", c = home() / "c.md";
  ASSERT_TRUE(files().writeAtomically(a, "A"));
  ASSERT_TRUE(files().writeAtomically(b, "B"));
  EXPECT_FALSE(files().moveNoReplace(a, b));
  EXPECT_FALSE(files().copyNoReplace(a, b));
  EXPECT_FALSE(files().createExclusively(b, "new"));
  EXPECT_EQ(readFile(a), "A");
  EXPECT_EQ(readFile(b), "B");
  ASSERT_TRUE(files().setModified(a, sim().clock().now() - std::chrono::hours(5)));
  ASSERT_TRUE(files().copyNoReplace(a, c));
  EXPECT_EQ(readFile(c), "A");
  EXPECT_EQ(files().entry(c)->modified, files().entry(a)->modified);
  ASSERT_TRUE(files().moveNoReplace(c, home() / "d.md"));
  EXPECT_FALSE(fs::exists(c));
  EXPECT_EQ(readFile(home() / "d.md"), "A");
}

TEST_F(SimFileSystemTest, TheHomesOneTrashKeepsEveryDeletedItemUnderAVisibleName) {
  const fs::path folder = home() / "My Notes";
  ASSERT_TRUE(files().createFolders(folder));
  for (const char* text : {"one", "two"}) {
    ASSERT_TRUE(files().writeAtomically(folder / "Plan.md", text));
    ASSERT_TRUE(files().moveToTrash(folder / "Plan.md"));
  }
  const fs::path trash = sim().fileSystem().trashFolder();
  EXPECT_EQ(trash, home() / ".Trash");
  EXPECT_EQ(readFile(trash / "Plan.md"), "one");
  EXPECT_EQ(readFile(trash / "Plan 2.md"), "two");
  FileResult why;
  EXPECT_FALSE(files().moveToTrash(folder / "Plan.md", &why));
  EXPECT_FALSE(why.ok());

  // A folder parked under a hidden name goes in under the name the user knows it by.
  for (const char* version : {"1", "2"}) {
    const fs::path parked = home() / ".parked.incoming";
    ASSERT_TRUE(files().createFolders(parked / "Contents"));
    ASSERT_TRUE(files().writeAtomically(parked / "Contents" / "version", version));
    ASSERT_TRUE(sim().fileSystem().moveToTrashAs(parked, "Moxel Dazuvu.app"));
  }
  EXPECT_EQ(readFile(trash / "Moxel Dazuvu.app" / "Contents" / "version"), "1");
  EXPECT_EQ(readFile(trash / "Moxel Dazuvu 2.app" / "Contents" / "version"), "2");
  ASSERT_TRUE(files().writeAtomically(folder / "a.md", "A"));
  for (const char* name : {"", "x/y.md", "..", "."}) {
    EXPECT_FALSE(sim().fileSystem().moveToTrashAs(folder / "a.md", name)) << name;
  }
  EXPECT_EQ(readFile(folder / "a.md"), "A");
  EXPECT_FALSE(fs::exists(home() / ".local"));
}

TEST_F(SimFileSystemTest, ARefusedPathFailsEveryChangeWithItsReason) {
  const fs::path folder = home() / "locked";
  ASSERT_TRUE(files().createFolders(folder));
  ASSERT_TRUE(files().writeAtomically(folder / "a.md", "A"));
  sim().fileSystem().refuse(folder, "disk full");
  EXPECT_EQ(files().writeAtomically(folder / "a.md", "B").error, "disk full");
  EXPECT_EQ(files().moveNoReplace(folder / "a.md", home() / "b.md").error, "disk full");
  EXPECT_FALSE(files().moveToTrash(folder / "a.md"));
  EXPECT_EQ(readFile(folder / "a.md"), "A");
  sim().fileSystem().allow(folder);
  EXPECT_TRUE(files().writeAtomically(folder / "a.md", "B"));
}

// The machine's disk ends where its folder ends: nothing that lies outside, named outright,
// through a link (dangling or not) or with "..", is read, listed, made, renamed or removed, and
// what is there stays as it was. A link inside that leads out is itself the home's to remove.
TEST_F(SimFileSystemTest, NothingOffTheDiskIsReadOrChanged) {
  std::string pattern = (fs::temp_directory_path() / "moxel-off-the-disk-XXXXXX").string();
  ASSERT_TRUE(::mkdtemp(pattern.data()));
  const fs::path outside = pattern;
  writeOutside(outside / "kept.txt", "theirs");
  fs::create_symlink(outside, home() / "out");
  fs::create_symlink(outside / "new.txt", home() / "dangling");
  const fs::path climbing = home() / ".." / outside.filename() / "kept.txt";
  const fs::path kept = home() / "out" / "kept.txt";
  const struct {
    const char* what;
    std::function<FileResult()> step;
  } refused[] = {
      {"write through a link", [&] { return files().writeAtomically(kept, "ours"); }},
      {"write named outright", [&] { return files().writeAtomically(outside / "x", "ours"); }},
      {"write climbing out", [&] { return files().writeAtomically(climbing, "ours"); }},
      {"create", [&] { return files().createExclusively(home() / "out" / "x", "ours"); }},
      {"append through a dangling link", [&] { return files().append(home() / "dangling", "x"); }},
      {"folders", [&] { return files().createFolders(home() / "out" / "sub"); }},
      {"move out",
       [&] { return files().moveNoReplace(home() / "dangling", home() / "out" / "l"); }},
      {"move in", [&] { return files().moveNoReplace(kept, home() / "taken"); }},
      {"copy in", [&] { return files().copyNoReplace(kept, home() / "copied"); }},
      {"copy out", [&] { return files().copyNoReplace(home() / "dangling", outside / "c"); }},
      {"remove", [&] { return files().remove(kept); }},
      {"date", [&] { return files().setModified(kept, sim().clock().now()); }},
      {"trash",
       [&] {
         FileResult failure;
         files().moveToTrash(climbing, &failure);
         return failure;
       }},
  };
  for (const auto& row : refused) {
    const FileResult result = row.step();
    EXPECT_FALSE(result) << row.what;
    EXPECT_EQ(result.error, "it lies outside this machine's disk, " + home().string()) << row.what;
  }
  EXPECT_EQ(files().read(kept), std::nullopt);
  EXPECT_EQ(files().readAtMost(climbing, 100).bytes, std::nullopt);
  EXPECT_EQ(files().list(home() / "out"), std::nullopt);
  EXPECT_EQ(files().entry(kept), std::nullopt);
  EXPECT_EQ(files().realPath(home() / "out"), std::nullopt);
  EXPECT_EQ(files().leftoverWrites(home() / "out"), std::nullopt);
  EXPECT_EQ(namesIn(outside), (std::set<std::string>{"kept.txt"}));
  EXPECT_EQ(readFile(outside / "kept.txt"), "theirs");

  // The links themselves lie in the home.
  ASSERT_TRUE(files().entry(home() / "out"));
  EXPECT_TRUE(files().entry(home() / "out")->isSymbolicLink);
  EXPECT_TRUE(files().remove(home() / "dangling"));
  EXPECT_TRUE(files().remove(home() / "out"));
  EXPECT_EQ(readFile(outside / "kept.txt"), "theirs");
  fs::remove_all(outside);
}

TEST_F(SimFileSystemTest, AKillLeavesTheTemporaryOfTheWriteItCutAndSaysWhetherItIsWhole) {
  using Step = sim::SimKillPoint::Step;
  struct Row {
    const char* what;
    Step step;
    bool exclusive;
    // What the place holds afterwards (empty: nothing), and the temporary left beside it.
    std::string placed;
    std::string left;
    bool complete;
  };
  const std::vector<Row> rows = {
      {"in the middle of the bytes", Step::write, false, "old", "01234", false},
      {"before the rename", Step::rename, false, "old", "0123456789", true},
      {"before the name is claimed", Step::link, true, "", "0123456789", true},
      {"after the name is claimed", Step::other, true, "0123456789", "0123456789", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const fs::path folder = home() / row.what;
    ASSERT_TRUE(files().createFolders(folder));
    if (!row.exclusive) {
      ASSERT_TRUE(files().writeAtomically(folder / "a.md", "old"));
    }
    sim().killPoint().arm(
        sim::SimKillPoint::nth(row.step, 1, row.step == Step::other ? "" : "a.md"));
    const FileResult result = row.exclusive
                                  ? files().createExclusively(folder / "a.md", "0123456789")
                                  : files().writeAtomically(folder / "a.md", "0123456789");
    EXPECT_EQ(result.error, sim::SimKillPoint::kKilled);
    EXPECT_TRUE(sim().killPoint().killed());
    EXPECT_EQ(fs::exists(folder / "a.md") ? readFile(folder / "a.md") : "", row.placed);

    const auto left = files().leftoverWrites(folder);
    ASSERT_TRUE(left);
    ASSERT_EQ(left->size(), 1u);
    EXPECT_EQ(left->front().target, folder / "a.md");
    EXPECT_EQ(left->front().complete, row.complete);
    EXPECT_EQ(readFile(left->front().temporary), row.left);
    EXPECT_TRUE(left->front().temporary.filename().string().starts_with("."));

    // Dead: nothing more reaches the disk.
    EXPECT_EQ(files().writeAtomically(folder / "b.md", "b").error, sim::SimKillPoint::kKilled);
    EXPECT_FALSE(files().remove(left->front().temporary));
    EXPECT_FALSE(files().append(folder / "log", "line"));
    EXPECT_EQ(namesIn(folder).size(), row.placed.empty() ? 1u : 2u);
    sim().killPoint() = sim::SimKillPoint();
  }
}

TEST_F(SimFileSystemTest, OnlyTemporariesOfWritesCountAsLeftovers) {
  const fs::path folder = home() / "mixed";
  ASSERT_TRUE(files().createFolders(folder));
  for (const char* name :
       {".hidden", ".a.md.tmp", ".a.md.x1.tmp", "..1.tmp", "a.md.1.tmp", ".a.md.1"})
    writeOutside(folder / name, "x");
  writeOutside(folder / ".Plan 2.md.17.tmp" / "inside", "a folder");
  writeOutside(folder / ".Plan.md.3.tmp", "x");
  const auto left = files().leftoverWrites(folder);
  ASSERT_TRUE(left);
  ASSERT_EQ(left->size(), 1u);
  EXPECT_EQ(left->front().target, folder / "Plan.md");
  EXPECT_FALSE(files().leftoverWrites(home() / "nowhere"));
}

}  // namespace
}  // namespace moxel
