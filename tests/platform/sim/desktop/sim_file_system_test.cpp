// Files of the simulated desktop: whole writes, moves and copies that never replace, the Trash
// of the home, dates from the simulated clock, and refused writes.
#include "platform/sim/desktop/sim_file_system.h"

#include <gtest/gtest.h>

#include "support/files.h"
#include "support/sim_desktop_test.h"

namespace moxel {
namespace {

namespace fs = std::filesystem;

class SimFileSystemTest : public SimDesktopTest {
 protected:
  FileSystem& files() { return platform().fileSystem; }
  fs::path home() { return sim().locations().homeFolder(); }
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

TEST_F(SimFileSystemTest, TheTrashKeepsEveryDeletedFileWithWhereItCameFrom) {
  const fs::path folder = home() / "My Notes";
  ASSERT_TRUE(files().createFolders(folder));
  for (const char* text : {"one", "two"}) {
    ASSERT_TRUE(files().writeAtomically(folder / "Plan.md", text));
    ASSERT_TRUE(files().moveToTrash(folder / "Plan.md"));
  }
  const fs::path trash = sim().fileSystem().trashFolder();
  EXPECT_EQ(readFile(trash / "files" / "Plan.md"), "one");
  EXPECT_EQ(readFile(trash / "files" / "Plan 2.md"), "two");
  EXPECT_EQ(readFile(trash / "info" / "Plan 2.md.trashinfo"),
            "[Trash Info]\nPath=" + home().string() +
                "/My%20Notes/Plan.md\n"
                "DeletionDate=2026-01-05T14:00:00\n");
  FileResult why;
  EXPECT_FALSE(files().moveToTrash(folder / "Plan.md", &why));
  EXPECT_FALSE(why.ok());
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

}  // namespace
}  // namespace moxel
