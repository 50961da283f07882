// The monitor's records as its event records and listeners spell them: raw values are part of
// what other programs read, so a changed spelling breaks them silently.
#include "screenshot-monitor/screenshot_monitor_records.h"

#include <gtest/gtest.h>

#include <unordered_set>

namespace moxel {
namespace {

using Records = ScreenshotMonitorRecords;

TEST(ScreenshotMonitorRecordsTest, RawValuesAreTheRecordsSpelling) {
  EXPECT_EQ(rawValue(Records::Mode::screen), "screen");
  EXPECT_EQ(rawValue(Records::Mode::selection), "selection");
  EXPECT_EQ(rawValue(Records::Mode::window), "window");
  EXPECT_EQ(rawValue(Records::Mode::interactive), "interactive");
  EXPECT_EQ(rawValue(Records::Mode::unknown), "unknown");
  EXPECT_EQ(rawValue(Records::Destination::file), "file");
  EXPECT_EQ(rawValue(Records::Destination::clipboard), "clipboard");
  EXPECT_EQ(rawValue(Records::Destination::unknown), "unknown");
  EXPECT_EQ(rawValue(Records::Origin::hotkey), "hotkey");
  EXPECT_EQ(rawValue(Records::Origin::cli), "cli");
  EXPECT_EQ(rawValue(Records::Origin::unknown), "unknown");
  EXPECT_EQ(rawValue(Records::Problem::accessibilityDenied), "accessibility_denied");
  EXPECT_EQ(rawValue(Records::Problem::screenRecordingDenied), "screen_recording_denied");
  EXPECT_EQ(rawValue(Records::Problem::eventTapDisabled), "event_tap_disabled");
}

template <class E>
void expectEveryRawValueReadsBack() {
  std::unordered_set<E> seen;
  for (E e : allCases<E>()) {
    EXPECT_EQ(fromRawValue<E>(rawValue(e)), e) << rawValue(e);
    EXPECT_TRUE(seen.insert(e).second);
  }
}

TEST(ScreenshotMonitorRecordsTest, EveryRawValueReadsBackAsItsCase) {
  expectEveryRawValueReadsBack<Records::Mode>();
  expectEveryRawValueReadsBack<Records::Destination>();
  expectEveryRawValueReadsBack<Records::Origin>();
  expectEveryRawValueReadsBack<Records::Problem>();
}

TEST(ScreenshotMonitorRecordsTest, OnlyTheExactTextMakesACase) {
  EXPECT_EQ(fromRawValue<Records::Mode>("interactive"), Records::Mode::interactive);
  EXPECT_EQ(fromRawValue<Records::Mode>("Screen"), std::nullopt);
  EXPECT_EQ(fromRawValue<Records::Mode>(""), std::nullopt);
  EXPECT_EQ(fromRawValue<Records::Mode>("screen "), std::nullopt);
  EXPECT_EQ(fromRawValue<Records::Problem>("accessibilityDenied"), std::nullopt);
  EXPECT_EQ(fromRawValue<Records::Origin>("hotkey"), Records::Origin::hotkey);
}

TEST(ScreenshotMonitorRecordsTest, ACaptureKeepsWhatItWasMadeWithAndOnlyItsOriginChanges) {
  const Image image(2, 1, {0xFF000000u, 0xFFFFFFFFu});
  const Date at = dateFromCivil({2026, 1, 5, 14, 0, 0, 0}, std::chrono::hours{1});
  Records::Capture window(image, std::nullopt, 3, 2.0, Records::Mode::window,
                          Records::Destination::clipboard, Records::Origin::hotkey, std::nullopt,
                          at);
  EXPECT_TRUE(window.image().sharesPixelsWith(image));
  EXPECT_EQ(window.rect(), std::nullopt);
  EXPECT_EQ(window.tempFilePath(), std::nullopt);
  EXPECT_EQ(window.displayId(), 3u);
  EXPECT_EQ(window.scale(), 2.0);
  EXPECT_EQ(window.mode(), Records::Mode::window);
  EXPECT_EQ(window.destination(), Records::Destination::clipboard);
  EXPECT_EQ(window.timestamp(), at);
  window.setOrigin(Records::Origin::cli);
  EXPECT_EQ(window.origin(), Records::Origin::cli);

  const Records::Capture region(image, Rect{10, 20, 1, 1}, 1, 1.0, Records::Mode::selection,
                                Records::Destination::file, Records::Origin::cli, "/tmp/shot.jpg",
                                at);
  EXPECT_EQ(region.rect(), (Rect{10, 20, 1, 1}));
  EXPECT_EQ(region.tempFilePath(), "/tmp/shot.jpg");
}

}  // namespace
}  // namespace moxel
