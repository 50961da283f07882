// A save into a Finder folder killed part way, at the calls that make it safe: whatever point
// the kill hits, the next start on the same home leaves the file in place or the card for
// Restore, and nothing hidden.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/app_restart_test.h"
#include "app/host/status_menu.h"
#include "support/files.h"

namespace moxel {
namespace {

namespace fs = std::filesystem;

class FinderSaveKillTest : public AppRestartTest {};

// A screenshot saved into a Finder folder by a double-click, the run killed part way: before its
// note of the save is in place, before the finished file is linked under its name, and right
// after. The next start finishes or drops what was under way, leaves nothing hidden in the
// folder or in the notes, and the card that was being saved is still there for Restore.
TEST_F(FinderSaveKillTest, AFinderSaveKilledPartWayLosesNothingAndLeavesNothingHidden) {
  struct Row {
    const char* what;
    test::KillPoint point;
    bool fileInPlace;
  };
  const auto intoNotes = [](const fs::path&, const fs::path& to) {
    return to.parent_path().filename() == "Unfinished Saves";
  };
  const auto ofPartial = [](const fs::path& from, const fs::path&) {
    return from.filename().string().starts_with(".moxel-");
  };
  using Point_ = test::KillPoint;
  const std::vector<Row> rows{
      {"before its note", {Point_::Call::rename, 1, Point_::When::before, intoNotes}, false},
      {"before the link", {Point_::Call::link, 1, Point_::When::before, ofPartial}, true},
      {"after the link", {Point_::Call::link, 1, Point_::When::after, ofPartial}, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    fs::remove_all(home());
    const fs::path shots = home() / "Shots of the day";
    fs::create_directories(shots);
    const test::KilledRun killed = startKilledAt(row.point, [&] {
      start(60, [&] { sim().apps().finder().openFolder(shots, {960, 40, 460, 400}); });
      takeSelection({200, 150, 300, 200});
      sim::SimInput& input = sim().desktop().input();
      input.moveTo({1190, 300});
      run(0.6);
      input.doubleClick({1190, 300});
      run(3);
    });
    ASSERT_TRUE(killed.killedAtPoint) << killed.how;

    start();
    const fs::path notes =
        platform().locations.applicationSupportFolder() / "Moxel Dazuvu" / "Unfinished Saves";
    EXPECT_TRUE(namesIn(notes).empty());
    const auto saved = namesIn(shots);
    for (const std::string& name : saved) EXPECT_FALSE(name.starts_with('.')) << name;
    ASSERT_EQ(saved.size(), row.fileInPlace ? 1u : 0u);
    ASSERT_EQ(sim().applicationShell().choose({StatusMenu::kRestore}),
              sim::SimApplicationShell::Choice::chosen);
    run(1);
    ASSERT_EQ(held(), 1u);
    if (row.fileInPlace) {
      const auto file = sim().imageCodec().decode(readBytes(shots / *saved.begin()));
      ASSERT_TRUE(file);
      EXPECT_TRUE(samePixels(file->image, app().carried().front().image()));
    }
    kill();
  }
}

}  // namespace
}  // namespace moxel
