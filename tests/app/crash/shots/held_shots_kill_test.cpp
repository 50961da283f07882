// Screenshots in hand when the application is killed: a card held long after its session, and
// the screenshot tool stopped at the link that gives its picture a name. The next start on the
// same home offers every shot back for Restore and leaves nothing hidden.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "app/app_restart_test.h"
#include "app/host/status_menu.h"
#include "support/files.h"

namespace moxel {
namespace {

namespace fs = std::filesystem;

class HeldShotsKillTest : public AppRestartTest {};

// A card held long past the sweep after its session still has its picture on disk, so a kill
// loses nothing: the next start offers every shot back for Restore, newest on top, each named
// in the log, and Restore brings back the very pixels at their scale.
TEST_F(HeldShotsKillTest, CardsHeldTenSecondsWhenTheApplicationWasKilledComeBackWithRestore) {
  start();
  takeSelection({200, 150, 300, 200});
  takeSelection({400, 300, 120, 80});
  ASSERT_EQ(held(), 2u);
  const std::vector<HeldScreenshot> cards = app().carried();
  run(10);
  ASSERT_EQ(held(), 2u);
  // The tool's own files were swept; the cards' files stay while the cards do.
  std::set<std::string> files;
  for (const HeldScreenshot& card : cards) {
    ASSERT_TRUE(card.captureFile());
    files.insert(card.captureFile()->filename().string());
  }
  ASSERT_EQ(namesIn(privateFolder()), files);
  kill();

  start();
  std::vector<std::string> expected;
  for (const HeldScreenshot& card : cards)
    expected.push_back("screenshot left by an earlier run, kept for Restore: " +
                       card.captureFile()->string());
  EXPECT_EQ(linesStartingWith("screenshot left by an earlier run"), expected);
  EXPECT_EQ(namesIn(privateFolder()), files);
  EXPECT_EQ(held(), 0u);

  ASSERT_EQ(sim().applicationShell().choose({StatusMenu::kRestore}),
            sim::SimApplicationShell::Choice::chosen);
  run(1);
  const std::vector<HeldScreenshot> restored = app().carried();
  ASSERT_EQ(restored.size(), cards.size());
  for (std::size_t i = 0; i < cards.size(); ++i) {
    EXPECT_TRUE(samePixels(restored[i].image(), cards[i].image())) << i;
    EXPECT_EQ(restored[i].scale(), 2) << i;
    EXPECT_EQ(restored[i].captureFile(), cards[i].captureFile()) << i;
  }

  // Held again, the files outlast the next session's sweep.
  takeSelection({100, 100, 50, 50});
  run(3.5);
  for (const HeldScreenshot& card : cards) EXPECT_TRUE(fs::exists(*card.captureFile()));
}

// The screenshot tool writes its picture under a hidden name and links it under its dated name.
// Killed right before that link, or right after it, the run leaves the hidden name behind; the
// next start puts the picture in place or drops the spare name, says so, and offers the shot.
TEST_F(HeldShotsKillTest, AKillAtTheToolsFinalLinkLeavesNothingHiddenAndLosesNothing) {
  for (const auto when : {test::KillPoint::When::before, test::KillPoint::When::after}) {
    SCOPED_TRACE(when == test::KillPoint::When::before ? "before the link" : "after the link");
    fs::remove_all(home());
    fs::create_directories(home());
    const test::KillPoint toolsLink{.call = test::KillPoint::Call::link,
                                    .when = when,
                                    .matches = [](const fs::path&, const fs::path& to) {
                                      return to.parent_path().filename() == "Captures" &&
                                             to.filename().string().starts_with("Screenshot ");
                                    }};
    const test::KilledRun killed = startKilledAt(toolsLink, [this] {
      start();
      takeSelection({200, 150, 300, 200});
    });
    ASSERT_TRUE(killed.killedAtPoint) << killed.how;

    start();
    const fs::path folder = privateFolder();
    for (const std::string& name : namesIn(folder)) EXPECT_FALSE(name.starts_with('.')) << name;
    const auto lines = linesStartingWith("screenshot left by an earlier run");
    ASSERT_EQ(lines.size(), 1u);
    ASSERT_EQ(sim().applicationShell().choose({StatusMenu::kRestore}),
              sim::SimApplicationShell::Choice::chosen);
    run(1);
    ASSERT_EQ(held(), 1u);
    EXPECT_EQ(app().carried().front().pointSize(), (Size{300, 200}));
    EXPECT_EQ(app().carried().front().scale(), 2);
    const std::vector<std::string> all = logLines();
    const bool told = std::any_of(all.begin(), all.end(), [](const std::string& line) {
      return line.starts_with("recovered a finished capture: ") ||
             line.starts_with("removed a capture's temporary name, the capture is in place: ");
    });
    EXPECT_TRUE(told);
    kill();
  }
}

}  // namespace
}  // namespace moxel
