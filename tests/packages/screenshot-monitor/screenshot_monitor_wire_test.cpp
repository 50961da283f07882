// The event records' shapes: which keys a record carries in which form, since a host forwards
// them as they are.
#include <gtest/gtest.h>

#include <vector>

#include "screenshot-monitor/screenshot_wire.h"

namespace moxel {
namespace {

using Records = ScreenshotMonitorRecords;

Records::Capture capture(std::optional<Rect> rect, std::optional<std::string> path) {
  return Records::Capture(Image(6, 4, std::vector<std::uint32_t>(24, 0)), rect, 7, 2.0,
                          Records::Mode::selection, Records::Destination::clipboard,
                          Records::Origin::hotkey, std::move(path), Date{});
}

TEST(ScreenshotWireTest, RectRecordsNeverHaveANegativeSize) {
  struct Row {
    Rect rect;
    double x, y, width, height;
  };
  const Row rows[] = {
      {{10, 20, 30, 40}, 10, 20, 30, 40},
      // The same region given from its other corner.
      {{40, 60, -30, -40}, 10, 20, 30, 40},
      {{1.5, -2.5, 0, 0}, 1.5, -2.5, 0, 0},
  };
  for (const Row& row : rows) {
    const auto r = ScreenshotWire::rect(row.rect);
    EXPECT_EQ(r.size(), 4u);
    EXPECT_EQ(r.number("x"), row.x);
    EXPECT_EQ(r.number("y"), row.y);
    EXPECT_EQ(r.number("width"), row.width);
    EXPECT_EQ(r.number("height"), row.height);
  }
}

TEST(ScreenshotWireTest, AnEndedRecordCarriesOnlyWhatTheCaptureHas) {
  const auto cancelled =
      ScreenshotWire::ended(501, Records::Mode::window, Records::Destination::file,
                            Records::Origin::cli, true, nullptr, "image/jpeg");
  ScreenshotEventRecord expected("screencapture_ended");
  expected.setInteger("pid", 501);
  expected.setText("mode", "window");
  expected.setText("destination", "file");
  expected.setText("origin", "cli");
  expected.setBoolean("cancelled", true);
  EXPECT_EQ(cancelled, expected);

  const auto whole = capture(std::nullopt, std::nullopt);
  const auto wholeRecord =
      ScreenshotWire::ended(501, Records::Mode::screen, Records::Destination::file,
                            Records::Origin::hotkey, false, &whole, "image/png");
  EXPECT_EQ(wholeRecord.integer("imageWidth"), 6);
  EXPECT_EQ(wholeRecord.integer("imageHeight"), 4);
  EXPECT_EQ(wholeRecord.text("displayId"), "7");
  EXPECT_EQ(wholeRecord.number("scale"), 2.0);
  EXPECT_FALSE(wholeRecord.contains("rect"));
  EXPECT_FALSE(wholeRecord.contains("imagePath"));
  EXPECT_FALSE(wholeRecord.contains("imageMimeType"));
  // Forms, not just values: a host writing JSON relies on them.
  EXPECT_FALSE(wholeRecord.number("displayId"));
  EXPECT_FALSE(wholeRecord.integer("displayId"));
  EXPECT_FALSE(wholeRecord.number("pid"));

  const auto region = capture(Rect{1, 2, 3, 4}, "/tmp/vesk-screenshot-1.png");
  const auto regionRecord =
      ScreenshotWire::ended(501, Records::Mode::selection, Records::Destination::clipboard,
                            Records::Origin::hotkey, false, &region, "image/png");
  EXPECT_EQ(regionRecord.text("imagePath"), "/tmp/vesk-screenshot-1.png");
  EXPECT_EQ(regionRecord.text("imageMimeType"), "image/png");
  ASSERT_NE(regionRecord.record("rect"), nullptr);
  EXPECT_EQ(*regionRecord.record("rect"), ScreenshotWire::rect({1, 2, 3, 4}));
  EXPECT_EQ(regionRecord.size(), 13u);
}

TEST(ScreenshotWireTest, RecordsCompareByValueNestedRecordsIncluded) {
  ScreenshotEventRecord a("x");
  a.setRecord("rect", ScreenshotWire::rect({1, 2, 3, 4}));
  ScreenshotEventRecord b("x");
  b.setRecord("rect", ScreenshotWire::rect({1, 2, 3, 4}));
  EXPECT_EQ(a, b);
  b.setRecord("rect", ScreenshotWire::rect({1, 2, 3, 5}));
  EXPECT_NE(a, b);
  ScreenshotEventRecord c("x");
  c.setText("rect", "1,2,3,4");
  EXPECT_NE(a, c);
  // Setting a key again replaces its value, whatever its form was.
  c.setInteger("rect", 4);
  EXPECT_EQ(c.integer("rect"), 4);
  EXPECT_EQ(c.size(), 2u);
}

}  // namespace
}  // namespace moxel
