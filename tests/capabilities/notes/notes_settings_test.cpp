// The notes settings as stored in the user defaults, their rows, and the notes log.
#include "capabilities/notes/notes_settings.h"

#include <gtest/gtest.h>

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

TEST_F(NotesSettingsTest, StoredValuesCountOnlyWhenTheyMeanSomething) {
  const struct {
    std::optional<DefaultsValue> folder;
    std::optional<DefaultsValue> summon;
    std::optional<fs::path> expectedFolder;  // absent: the default
    bool expectedSummon;
  } cases[] = {
      {std::nullopt, std::nullopt, std::nullopt, true},
      {std::string("/Volumes/Notes"), false, fs::path("/Volumes/Notes"), false},
      {std::string(""), std::string("no"), std::nullopt, true},
      {std::string("relative/folder"), 1.0, std::nullopt, true},
      {true, true, std::nullopt, true},
  };
  for (const auto& c : cases) {
    platform().defaults.remove(NotesSettings::kFolderKey);
    platform().defaults.remove(NotesSettings::kSummonKey);
    if (c.folder) platform().defaults.set(NotesSettings::kFolderKey, *c.folder);
    if (c.summon) platform().defaults.set(NotesSettings::kSummonKey, *c.summon);
    const NotesSettings settings(platform().defaults, home());
    EXPECT_EQ(settings.folder(), c.expectedFolder.value_or(home() / "Documents" / "Moxel Notes"));
    EXPECT_EQ(settings.summonEnabled(), c.expectedSummon);
  }
}

TEST_F(NotesSettingsTest, ChoosingAFolderStoresItBeforeTellingTheOwner) {
  auto settings = std::make_shared<NotesSettings>(platform().defaults, home());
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
  EXPECT_EQ(storedWhenTold,
            (std::vector<std::optional<std::string>>{(home() / "Elsewhere").string()}));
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
