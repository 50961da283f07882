// The notes of saves under way: any folder and name come back exactly, a folder is named
// relative to the home, and a note that would lead outside the home, whoever wrote it, is
// refused rather than followed.
#include "app/delivery/save_journal.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/files.h"
#include "support/sim_desktop_test.h"

namespace moxel {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

TEST(SaveJournalRecord, AnyFolderAndNameComeBackExactly) {
  const std::vector<SaveJournal::Record> records{
      {"Desktop", "Screenshot 2026-01-05 at 2.00.00 PM.png", 1234},
      {".", "Recording.mov", 9223372036854775807u},
      {"Shots of the day/100% new", "a\nb\tc\rd%e\x7f.png", 0},
      {"Überordner/🙂", "\x01\x1f\x80\xff.png", 7},
  };
  for (const auto& record : records) {
    SCOPED_TRACE(record.visibleName);
    const auto read = SaveJournal::parse(SaveJournal::format(record));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->folder, record.folder);
    EXPECT_EQ(read->visibleName, record.visibleName);
    EXPECT_EQ(read->size, record.size);
    // One line each, whatever the name holds.
    const std::string text = SaveJournal::format(record);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3);
  }
}

TEST(SaveJournalRecord, WhatIsNoNoteReadsAsNone) {
  for (const std::string text :
       {"", "folder Desktop\nname x\n", "folder Desktop\nname x\nsize \n",
        "folder Desktop\nname x\nsize 12a\n", "folder Desktop\nname x\nsize 99999999999999999999\n",
        "name x\nfolder Desktop\nsize 1\n", "folder %4\nname x\nsize 1\n",
        "folder Desktop\nname %zz\nsize 1\n", "folder Desktop\nname x\nsize 1"}) {
    EXPECT_EQ(SaveJournal::parse(text), std::nullopt) << text;
  }
}

TEST(SaveJournalRecord, OnlyFoldersInsideTheHomeAndPlainNamesStayInside) {
  struct Row {
    const char* folder;
    const char* name;
    bool inside;
  };
  const std::vector<Row> rows{
      {"Desktop", "a.png", true},
      {".", "a.png", true},
      {"Documents/./Shots", "a.png", true},
      {"/Users/someone/Desktop", "a.png", false},
      {"..", "a.png", false},
      {"Desktop/../..", "a.png", false},
      {"Desktop/..", "a.png", false},
      {"", "a.png", false},
      {"Desktop", "..", false},
      {"Desktop", "a/b.png", false},
      {"Desktop", "", false},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(SaveJournal::staysInside({row.folder, row.name, 1}), row.inside)
        << row.folder << " " << row.name;
  }
  EXPECT_FALSE(SaveJournal::staysInside({std::string("Desk\0top", 8), "a.png", 1}));
}

class SaveJournalTest : public SimDesktopTest {
 protected:
  fs::path home() { return sim().locations().homeFolder(); }
  fs::path notes() { return home() / "Library" / "Unfinished Saves"; }
  SaveJournal journal{sim().locations().homeFolder() / "Library" / "Unfinished Saves",
                      sim().locations().homeFolder()};
};

// A copy of the home reads its notes against itself, so it recovers into the copy.
TEST_F(SaveJournalTest, ANoteNamesItsFolderRelativeToTheHome) {
  fs::create_directories(home() / "Desktop");
  ASSERT_EQ(journal.note({"1", home() / "Desktop", "a.png", 5}), std::nullopt);
  EXPECT_EQ(readFile(notes() / "1.save"), "folder Desktop\nname a.png\nsize 5\n");

  const fs::path copy = home().string() + "-copy";
  fs::create_directories(copy / "Desktop");
  fs::copy(home() / "Library", copy / "Library", fs::copy_options::recursive);
  const SaveJournal::Found found = SaveJournal(copy / "Library" / "Unfinished Saves", copy).read();
  ASSERT_EQ(found.entries.size(), 1u);
  EXPECT_EQ(found.entries.front().folder, fs::canonical(copy / "Desktop"));
  fs::remove_all(copy);
}

TEST_F(SaveJournalTest, ASaveOutsideTheHomeIsNotNoted) {
  const fs::path outside = home().string() + "-outside";
  fs::create_directories(outside);
  const auto refused = journal.note({"1", outside, "a.png", 5});
  ASSERT_TRUE(refused);
  EXPECT_THAT(*refused, ::testing::StartsWith("the folder lies outside the home"));
  EXPECT_THAT(namesIn(notes()), IsEmpty());
  fs::remove_all(outside);
}

TEST_F(SaveJournalTest, NotesThatLeadOutsideAreSetApart) {
  const fs::path outside = home().string() + "-outside";
  fs::create_directories(outside);
  fs::create_directories(home() / "Desktop");
  fs::create_directory_symlink(outside, home() / "Desktop" / "out");
  fs::create_directory_symlink(home() / "Desktop", home() / "Desk");
  fs::create_directories(notes());
  const auto plant = [&](const std::string& id, const std::string& folder) {
    std::ofstream(notes() / (id + ".save")) << SaveJournal::format({folder, "a.png", 1});
  };
  plant("1-absolute", outside.string());
  plant("2-climbing", "Desktop/../../" + outside.filename().string());
  plant("3-link-out", "Desktop/out");
  plant("4-link-in", "Desk");
  plant("5-gone", "Nowhere");
  std::ofstream(notes() / "6-damaged.save") << "folder Desktop\n";
  const SaveJournal::Found found = journal.read();
  ASSERT_EQ(found.entries.size(), 1u);
  EXPECT_EQ(found.entries.front().id, "4-link-in");
  EXPECT_EQ(found.entries.front().folder, fs::canonical(home() / "Desktop"));
  EXPECT_THAT(found.outside, ElementsAre(notes() / "1-absolute.save", notes() / "2-climbing.save",
                                         notes() / "3-link-out.save"));
  EXPECT_THAT(found.gone, ElementsAre("5-gone"));
  EXPECT_THAT(found.unreadable, ElementsAre(notes() / "6-damaged.save"));
  fs::remove_all(outside);
}

}  // namespace
}  // namespace moxel
