// The notes settings as stored in the user defaults, their rows, and the notes log.
#include "capabilities/notes/notes_settings.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "capabilities/notes/note_log.h"
#include "support/files.h"
#include "support/sim_desktop_test.h"

namespace moxel {
namespace {

namespace fs = std::filesystem;

class NotesSettingsTest : public SimDesktopTest {
 protected:
  fs::path home() { return sim().locations().homeFolder(); }
};

// A stored folder is used when it names a folder of this home ("~/…", or its path) or of its
// disk; one that is empty, relative or off the disk is passed over for the default, and the log
// and the settings row say why.
TEST_F(NotesSettingsTest, StoredValuesCountOnlyWhenTheyMeanSomething) {
  const struct {
    std::optional<DefaultsValue> folder;
    std::optional<DefaultsValue> summon;
    std::optional<fs::path> expectedFolder;  // absent: the default
    bool expectedSummon;
    std::string refusal;  // empty: none told
  } cases[] = {
      {std::nullopt, std::nullopt, std::nullopt, true, ""},
      {std::string("~/Notes"), false, home() / "Notes", false, ""},
      {std::string("~//Notes/"), false, home() / "Notes/", false, ""},
      {(home() / "Kept").string(), false, home() / "Kept", false, ""},
      {std::string("/Volumes/Notes"), false, std::nullopt, false,
       "(it lies outside this machine's disk, " + home().string() + ")"},
      {(home() / ".." / "beside").string(), false, std::nullopt, false,
       "(it lies outside this machine's disk"},
      {std::string(""), std::string("no"), std::nullopt, true, "(it is not an absolute path)"},
      {std::string("relative/folder"), 1.0, std::nullopt, true, "(it is not an absolute path)"},
      {true, true, std::nullopt, true, ""},
  };
  Folders folders(platform().clock, platform().workspace, platform().folderChooser,
                  platform().locations);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.refusal);
    platform().defaults.remove(NotesSettings::kFolderKey);
    platform().defaults.remove(NotesSettings::kSummonKey);
    if (c.folder) platform().defaults.set(NotesSettings::kFolderKey, *c.folder);
    if (c.summon) platform().defaults.set(NotesSettings::kSummonKey, *c.summon);
    sim().systemLog().clear();
    auto settings = std::make_shared<NotesSettings>(platform().defaults, platform().locations,
                                                    platform().systemLog);
    EXPECT_EQ(settings->folder(), c.expectedFolder.value_or(home() / "Documents" / "Moxel Notes"));
    EXPECT_EQ(settings->summonEnabled(), c.expectedSummon);
    const NotesSettingsRows rows(settings, folders, nullptr);
    if (c.refusal.empty()) {
      EXPECT_TRUE(logLines().empty());
      EXPECT_EQ(rows.rows()[0].detail, std::string(NotesSettingsRows::kFolderDetail));
    } else {
      ASSERT_EQ(logLines().size(), 1u);
      EXPECT_THAT(logLines()[0], testing::HasSubstr("cannot be used " + c.refusal));
      const std::string detail = rows.rows()[0].detail.value_or("");
      EXPECT_THAT(detail, testing::HasSubstr("cannot be used " + c.refusal));
      EXPECT_THAT(detail, testing::EndsWith("; using ~/Documents/Moxel Notes"));
    }
  }
}

TEST_F(NotesSettingsTest, ChoosingAFolderStoresItBeforeTellingTheOwner) {
  auto settings = std::make_shared<NotesSettings>(platform().defaults, platform().locations,
                                                  platform().systemLog);
  EXPECT_FALSE(platform().defaults.value(NotesSettings::kFolderKey));
  Folders folders(platform().clock, platform().workspace, platform().folderChooser,
                  platform().locations);
  std::vector<std::optional<std::string>> storedWhenTold;
  NotesSettingsRows rows(settings, folders, [&](const fs::path&) {
    storedWhenTold.push_back(platform().defaults.text(NotesSettings::kFolderKey));
  });
  sim().folderChooser().setAnswer(std::nullopt);
  rows.chooseFolder();
  EXPECT_TRUE(storedWhenTold.empty());
  sim().folderChooser().setAnswer(home() / "Elsewhere");
  rows.chooseFolder();
  // Kept as a folder of the home, so a copy of the home keeps its own notes folder.
  EXPECT_EQ(storedWhenTold, (std::vector<std::optional<std::string>>{"~/Elsewhere"}));
  const SettingsRows shown = rows.rows();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].kind, SettingsRow::Kind::folder);
  EXPECT_EQ(shown[0].folder, home() / "Elsewhere");
  EXPECT_EQ(shown[0].title, "Notes folder");
  EXPECT_EQ(shown[1].kind, SettingsRow::Kind::toggle);
  EXPECT_EQ(shown[1].title, "Hold ⌥ on empty space for a note");
  EXPECT_TRUE(shown[1].isOn);
  shown[1].action();
  EXPECT_EQ(platform().defaults.boolean(NotesSettings::kSummonKey), false);
  EXPECT_FALSE(rows.rows()[1].isOn);
}

// The screenshot tool's private folder is emptied after every screenshot: notes kept in it, or
// in a folder inside it, would be lost. Chosen, it is refused with the reason under the row and
// the folder in use stays; stored by an earlier version or another program, it is not used and
// the log says why.
TEST_F(NotesSettingsTest, ThePrivateCapturesFolderIsRefusedWithTheReason) {
  const fs::path captures =
      sim().locations().applicationSupportFolder() / "Moxel Dazuvu" / "Captures";
  const fs::path notesFolder = home() / "Documents" / "Moxel Notes";
  const struct {
    fs::path chosen;
    bool refused;
  } cases[] = {
      {captures, true},
      {captures / "Notes", true},
      {fs::path(captures.string() + "/"), true},
      {captures / ".." / "Captures", true},
      {captures.parent_path() / "CapturesOld", false},
      {home() / "Elsewhere", false},
  };
  for (const auto& c : cases) {
    platform().defaults.remove(NotesSettings::kFolderKey);
    auto settings = std::make_shared<NotesSettings>(platform().defaults, platform().locations,
                                                    platform().systemLog);
    Folders folders(platform().clock, platform().workspace, platform().folderChooser,
                    platform().locations);
    std::vector<fs::path> told;
    NotesSettingsRows rows(settings, folders, [&](const fs::path& f) { told.push_back(f); });
    sim().folderChooser().setAnswer(c.chosen);
    rows.chooseFolder();
    const SettingsRow shown = rows.rows()[0];
    if (c.refused) {
      EXPECT_EQ(settings->folder(), notesFolder) << c.chosen;
      EXPECT_FALSE(platform().defaults.value(NotesSettings::kFolderKey)) << c.chosen;
      EXPECT_TRUE(told.empty()) << c.chosen;
      EXPECT_EQ(shown.folder, notesFolder);
      EXPECT_EQ(shown.detail, "cannot keep notes in " + c.chosen.string() + ": " +
                                  std::string(NotesSettings::kPrivateFolderRefusal));
      // The next choice that is taken clears the reason.
      sim().folderChooser().setAnswer(home() / "Taken");
      rows.chooseFolder();
      EXPECT_EQ(rows.rows()[0].detail, std::string(NotesSettingsRows::kFolderDetail));
    } else {
      EXPECT_EQ(settings->folder(), c.chosen) << c.chosen;
      EXPECT_EQ(told, std::vector<fs::path>{c.chosen});
      EXPECT_EQ(shown.detail, std::string(NotesSettingsRows::kFolderDetail));
    }

    // The same folder found stored is not used, and the log names it.
    sim().systemLog().clear();
    platform().defaults.set(NotesSettings::kFolderKey, c.chosen.string());
    const NotesSettings stored(platform().defaults, platform().locations, platform().systemLog);
    EXPECT_EQ(stored.folder(), c.refused ? notesFolder : c.chosen) << c.chosen;
    EXPECT_EQ(logLines().size(), c.refused ? 1u : 0u) << c.chosen;
  }
}

TEST_F(NotesSettingsTest, TheNotesLogAppendsDatedLinesAndStaysBounded) {
  NoteLog log(platform().fileSystem, platform().clock, home());
  log.write("⌥ down");
  log.write("hold: down=true");
  EXPECT_EQ(readFile(home() / "Library/Logs/Moxel Dazuvu Notes.log"),
            "2026-01-05T13:00:00Z ⌥ down\n2026-01-05T13:00:00Z hold: down=true\n");
  const std::string big(1000, 'x');
  for (int i = 0; i < 2200; ++i) log.write(big);
  EXPECT_LE(fs::file_size(log.file()), NoteLog::kMaxBytes);
  EXPECT_LE(fs::file_size(log.olderFile()), NoteLog::kMaxBytes);
  EXPECT_EQ(readFile(log.file()).substr(0, 21), "2026-01-05T13:00:00Z ");
}

}  // namespace
}  // namespace moxel
