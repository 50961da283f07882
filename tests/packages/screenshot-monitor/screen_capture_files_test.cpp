// Captures as files: encoding and the temporary files the capture toolbox writes, names and
// sweeps, aged by the platform's wall clock.
#include "screenshot-monitor/screen_capture.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "platform/sim/desktop/sim_desktop_builder.h"
#include "support/sim_desktop_test.h"

namespace moxel {
namespace {

using ImageFormat = ScreenCapture::ImageFormat;

class ScreenCaptureFilesTest : public SimDesktopTest {
 protected:
  Image picture() {
    std::vector<std::uint32_t> pixels(64 * 48);
    for (std::size_t i = 0; i < pixels.size(); ++i)
      pixels[i] = 0xFF000000u | std::uint32_t(i * 977);
    return Image(64, 48, std::move(pixels));
  }
  std::filesystem::path temporaryFolder() { return sim().locations().temporaryFolder(); }
  void touch(const std::filesystem::path& path, double secondsAgo) {
    std::ofstream(path) << "x";
    const auto when =
        platform().clock.now() - std::chrono::duration_cast<std::chrono::microseconds>(
                                     std::chrono::duration<double>(secondsAgo));
    std::filesystem::last_write_time(path, std::chrono::file_clock::from_sys(when));
  }

  ScreenCapture capture{platform()};
};

TEST_F(ScreenCaptureFilesTest, EncodesPNGAndJPEG) {
  const auto png = capture.encode(picture(), ImageFormat::png());
  ASSERT_TRUE(png);
  const auto decoded = platform().imageCodec.decode(*png);
  ASSERT_TRUE(decoded);
  EXPECT_TRUE(samePixels(decoded->image, picture()));

  const auto low = capture.encode(picture(), ImageFormat::jpeg(0.1));
  const auto high = capture.encode(picture(), ImageFormat::jpeg(0.95));
  const auto clamped = capture.encode(picture(), ImageFormat::jpeg(7));
  ASSERT_TRUE(low && high && clamped);
  EXPECT_EQ((*low)[0], 0xFF);
  EXPECT_EQ((*low)[1], 0xD8);
  EXPECT_LT(low->size(), high->size());
  EXPECT_EQ(*clamped, *capture.encode(picture(), ImageFormat::jpeg(1)));
  EXPECT_FALSE(capture.encode(Image(), ImageFormat::png()));
}

TEST_F(ScreenCaptureFilesTest, TemporaryFilesAreNamedByProcessAndWallClockAndOursAlone) {
  const auto first = capture.writeTemp(picture(), ImageFormat::png());
  const auto second = capture.writeTemp(picture(), ImageFormat::png());
  const auto jpeg = capture.writeTemp(picture(), ImageFormat::jpeg(0.85));
  ASSERT_TRUE(first && second && jpeg);
  EXPECT_NE(*first, *second);  // the same millisecond, told apart by the random part

  const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(
                          platform().clock.now().time_since_epoch())
                          .count();
  const std::regex name("vesk-screenshot-4242-" + std::to_string(millis) + "-[0-9A-F]{8}\\.png");
  const std::filesystem::path path(*first);
  EXPECT_TRUE(std::regex_match(path.filename().string(), name)) << path;
  EXPECT_EQ(path.parent_path(), temporaryFolder());
  EXPECT_EQ(std::filesystem::path(*jpeg).extension(), ".jpg");

  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  std::ifstream in(path, std::ios::binary);
  const Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_TRUE(samePixels(platform().imageCodec.decode(bytes)->image, picture()));

  const auto elsewhere = sim().locations().homeFolder() / "captures";
  std::filesystem::create_directory(elsewhere);
  const auto there = capture.writeTemp(picture(), ImageFormat::png(), elsewhere);
  ASSERT_TRUE(there);
  EXPECT_EQ(std::filesystem::path(*there).parent_path(), elsewhere);
  EXPECT_FALSE(capture.writeTemp(picture(), ImageFormat::png(), elsewhere / "missing"));
  EXPECT_FALSE(capture.writeTemp(Image(), ImageFormat::png()));
}

TEST_F(ScreenCaptureFilesTest, TheSweepRemovesOnlyOurOldFiles) {
  const auto dir = temporaryFolder();
  touch(dir / "vesk-screenshot-1-old.png", 3601);
  touch(dir / "vesk-screenshot-1-young.png", 3599);
  touch(dir / "other-old.png", 7200);
  std::filesystem::create_directory(dir / "vesk-screenshot-folder");
  std::filesystem::last_write_time(dir / "vesk-screenshot-folder",
                                   std::filesystem::last_write_time(dir / "other-old.png"));
  std::filesystem::create_symlink(dir / "other-old.png", dir / "vesk-screenshot-link");

  EXPECT_EQ(capture.removeStaleTempFiles(3600), 1);
  EXPECT_FALSE(std::filesystem::exists(dir / "vesk-screenshot-1-old.png"));
  EXPECT_TRUE(std::filesystem::exists(dir / "vesk-screenshot-1-young.png"));
  EXPECT_TRUE(std::filesystem::exists(dir / "other-old.png"));
  EXPECT_TRUE(std::filesystem::exists(dir / "vesk-screenshot-folder"));
  EXPECT_TRUE(std::filesystem::exists(dir / "vesk-screenshot-link"));
  EXPECT_EQ(capture.removeStaleTempFiles(3600, dir / "missing"), 0);
}

TEST_F(ScreenCaptureFilesTest, FilesWeWriteAgeByThePlatformsWallClock) {
  const auto written = capture.writeTemp(picture(), ImageFormat::png());
  ASSERT_TRUE(written);
  EXPECT_EQ(capture.removeStaleTempFiles(60), 0);
  sim().scheduler().jumpWallClock(59);
  EXPECT_EQ(capture.removeStaleTempFiles(60), 0);
  sim().scheduler().jumpWallClock(2);
  EXPECT_EQ(capture.removeStaleTempFiles(60), 1);
  EXPECT_FALSE(std::filesystem::exists(*written));
}

}  // namespace
}  // namespace moxel
