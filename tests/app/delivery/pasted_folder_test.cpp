// The folder in Pictures where screenshots pasted into terminals are kept under dated names.
#include "app/delivery/pasted_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/delivery/finder_target.h"
#include "support/sim_desktop_test.h"

namespace moxel {
namespace {

namespace fs = std::filesystem;

class PastedFolderTest : public SimDesktopTest {};

TEST_F(PastedFolderTest, TerminalPastesAreSavedInPicturesUnderDatedNames) {
  const fs::path folder = PasteTarget::pastedFolder(platform().locations);
  EXPECT_EQ(folder, sim().locations().homeFolder() / "Pictures" / "Moxel Dazuvu");
  EXPECT_FALSE(fs::exists(folder)) << "made when the first paste needs it";

  Finder finder(platform().appleScript, platform().systemLog);
  FinderTarget target(finder, platform().accessibility, platform().locations, platform().clock,
                      platform().random, platform().imageCodec, platform().systemLog);
  const Date at =
      dateFromCivil({2026, 1, 5, 9, 8, 7, 0}, platform().clock.utcOffset(platform().clock.now()));
  const HeldScreenshot card(platform().random.uuid(), Image(2, 2, {1, 2, 3, 4}), 1, at, false, 0,
                            std::nullopt, std::nullopt);

  const auto first = PasteTarget::saveForTerminal(card, target, platform().locations);
  const auto second = PasteTarget::saveForTerminal(card, target, platform().locations);
  EXPECT_EQ(first, folder / "Screenshot 2026-01-05 at 9.08.07 AM.png");
  EXPECT_EQ(second, folder / "Screenshot 2026-01-05 at 9.08.07 AM (2).png");
}

TEST_F(PastedFolderTest, APicturesFolderThatCannotBeMadeFailsTheSave) {
  // A file where the folder should be.
  fs::remove_all(sim().locations().picturesFolder());
  std::ofstream(sim().locations().picturesFolder()) << "not a folder";
  Finder finder(platform().appleScript, platform().systemLog);
  FinderTarget target(finder, platform().accessibility, platform().locations, platform().clock,
                      platform().random, platform().imageCodec, platform().systemLog);
  const HeldScreenshot card(platform().random.uuid(), Image(2, 2, {1, 2, 3, 4}), 1,
                            platform().clock.now(), false, 0, std::nullopt, std::nullopt);
  EXPECT_EQ(PasteTarget::saveForTerminal(card, target, platform().locations), std::nullopt);
  ASSERT_EQ(sim().systemLog().lines().size(), 1u);
  EXPECT_TRUE(sim().systemLog().lines()[0].starts_with("[MoxelCursor] save failed: "));
}

}  // namespace
}  // namespace moxel
