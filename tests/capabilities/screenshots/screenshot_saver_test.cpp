// The kept screenshot's file: written later on the saver's own queue, named by the date without
// ever overwriting anything, recording the point size, and a failed write said out loud.
#include "capabilities/screenshots/screenshot_saver.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "support/files.h"
#include "support/sim_desktop_test.h"

namespace moxel {
namespace {

namespace fs = std::filesystem;

Image gradient(int width, int height) {
  std::vector<std::uint32_t> pixels(std::size_t(width) * height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      pixels[std::size_t(y) * width + x] = 0xFF000000u | std::uint32_t((x * 7 + y * 3) & 0xFFFFFF);
  return Image(width, height, std::move(pixels));
}

class ScreenshotSaverTest : public SimDesktopTest {
 protected:
  fs::path folder() { return sim().locations().homeFolder() / "Pictures" / "Kept"; }
  Date now() { return sim().clock().now(); }

  ScreenshotSaver saver{platform()};
};

TEST_F(ScreenshotSaverTest, TheFileIsWrittenOnTheSaversQueueAndRecordsThePointSize) {
  const Image image = gradient(2880, 1800);
  saver.save(image, 2.0, now(), folder());
  // Nothing happens on the caller's side.
  EXPECT_FALSE(fs::exists(folder()));
  const auto pending = sim().scheduler().pending();
  ASSERT_EQ(pending.size(), 1u);
  EXPECT_EQ(pending.front().queue, "moxel.screenshot-saver");

  sim().scheduler().runUntilIdle();
  const fs::path file = folder() / "Screenshot 2026-01-05 at 14.00.00.png";
  EXPECT_EQ(namesIn(folder()), std::set<std::string>{file.filename().string()});
  const auto decoded = sim().imageCodec().decode(readBytes(file));
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->pointWidth, 1440);
  EXPECT_EQ(decoded->pointHeight, 900);
  EXPECT_TRUE(samePixels(decoded->image, image));
}

TEST_F(ScreenshotSaverTest, ScreenshotsOfOneSecondGetNamesOfTheirOwnAndNothingIsOverwritten) {
  fs::create_directories(folder());
  // Somebody else's file already has the first name.
  std::ofstream(folder() / "Screenshot 2026-01-05 at 14.00.00.png") << "mine";
  saver.save(gradient(20, 10), 2.0, now(), folder());
  saver.save(gradient(30, 10), 2.0, now() + std::chrono::milliseconds(400), folder());
  sim().scheduler().runUntilIdle();

  EXPECT_EQ(namesIn(folder()), (std::set<std::string>{"Screenshot 2026-01-05 at 14.00.00.png",
                                                      "Screenshot 2026-01-05 at 14.00.00 2.png",
                                                      "Screenshot 2026-01-05 at 14.00.00 3.png"}));
  EXPECT_EQ(readBytes(folder() / "Screenshot 2026-01-05 at 14.00.00.png"),
            (Bytes{'m', 'i', 'n', 'e'}));
  const auto second =
      sim().imageCodec().decode(readBytes(folder() / "Screenshot 2026-01-05 at 14.00.00 2.png"));
  const auto third =
      sim().imageCodec().decode(readBytes(folder() / "Screenshot 2026-01-05 at 14.00.00 3.png"));
  ASSERT_TRUE(second && third);
  EXPECT_EQ(second->image.width(), 20);
  EXPECT_EQ(third->image.width(), 30);
}

TEST_F(ScreenshotSaverTest, AMissingFolderIsCreated) {
  saver.save(gradient(4, 4), 1.0, now(), folder() / "deeper" / "still");
  sim().scheduler().runUntilIdle();
  EXPECT_EQ(namesIn(folder() / "deeper" / "still").size(), 1u);
}

// A failed write says so where the user looks: the log names the path and the reason, even
// without the debug switch, the caller hears it on the main queue, and no file is left.
TEST_F(ScreenshotSaverTest, AFailedWriteIsLoggedWithItsPathAndReasonAndReported) {
  // A plain file where a folder should be: the folder cannot be made, nor a file in it.
  const fs::path home = sim().locations().homeFolder();
  std::ofstream(home / "not a folder") << "x";
  const fs::path impossible = home / "not a folder" / "Shots";
  std::vector<bool> reported;
  saver.save(gradient(4, 4), 2.0, now(), impossible,
             [&reported](bool saved) { reported.push_back(saved); });
  sim().scheduler().runUntilIdle();

  EXPECT_EQ(reported, std::vector<bool>{false});
  const auto& lines = sim().systemLog().lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines.front(), "[MoxelCursor] screenshot save failed: cannot create \"" +
                               impossible.string() + "\": Not a directory");
}

// The disk refuses the write, as a real one does when the folder's volume is gone, the folder
// may not be written or the disk is full: the log names the path and the reason, the caller
// hears it, and nothing is left in the folder, not even a hidden rest.
TEST_F(ScreenshotSaverTest, AWriteTheDiskRefusesLeavesNothingAndSaysWhy) {
  const std::string name = "Screenshot 2026-01-05 at 14.00.00.png";
  struct Row {
    const char* what;
    bool folderExists;
    // Refused: the folder itself, or the file in it.
    bool refuseFolder;
    std::string reason;
    std::string logged;
  };
  const Row rows[] = {
      {"the folder's volume is gone", false, true, "No such file or directory",
       "cannot create \"" + folder().string() + "\": No such file or directory"},
      {"the folder may not be written", true, false, "Permission denied",
       "cannot write \"" + (folder() / name).string() + "\": Permission denied"},
      {"the disk is full", true, false, "No space left on device",
       "cannot write \"" + (folder() / name).string() + "\": No space left on device"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    fs::remove_all(folder());
    if (row.folderExists) fs::create_directories(folder());
    const fs::path refused = row.refuseFolder ? folder() : folder() / name;
    sim().fileSystem().refuse(refused, row.reason);
    std::vector<bool> reported;
    const std::size_t linesBefore = logLines().size();
    saver.save(gradient(4, 4), 2.0, now(), folder(),
               [&reported](bool saved) { reported.push_back(saved); });
    sim().scheduler().runUntilIdle();
    sim().fileSystem().allow(refused);

    EXPECT_EQ(reported, std::vector<bool>{false});
    ASSERT_EQ(logLines().size(), linesBefore + 1);
    EXPECT_EQ(logLines().back(), "screenshot save failed: " + row.logged);
    EXPECT_TRUE(namesIn(folder()).empty());
  }
}

TEST_F(ScreenshotSaverTest, ASavedFileIsReportedAndNoHiddenFileStays) {
  std::vector<bool> reported;
  saver.save(gradient(4, 4), 2.0, now(), folder(),
             [&reported](bool saved) { reported.push_back(saved); });
  sim().scheduler().runUntilIdle();
  EXPECT_EQ(reported, std::vector<bool>{true});
  EXPECT_EQ(namesIn(folder()), std::set<std::string>{"Screenshot 2026-01-05 at 14.00.00.png"});
}

TEST_F(ScreenshotSaverTest, AnImageThatCannotBeEncodedLeavesNothingAndSaysNothing) {
  fs::create_directories(folder());
  saver.save(Image(), 2.0, now(), folder());
  sim().scheduler().runUntilIdle();
  EXPECT_TRUE(namesIn(folder()).empty());
  EXPECT_TRUE(sim().systemLog().lines().empty());
}

TEST_F(ScreenshotSaverTest, AQueuedWriteOutlivesTheSaver) {
  {
    ScreenshotSaver shortLived(platform());
    shortLived.save(gradient(4, 4), 2.0, now(), folder());
  }
  sim().scheduler().runUntilIdle();
  EXPECT_EQ(namesIn(folder()).size(), 1u);
}

}  // namespace
}  // namespace moxel
