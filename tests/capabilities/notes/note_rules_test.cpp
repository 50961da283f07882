#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>

#include "capabilities/notes/attachment_links.h"
#include "capabilities/notes/note_placement.h"

namespace moxel {
namespace {

// A 1440 × 900 main screen with a 25-point menu bar, and a second screen to its right.
const ScreenArea mainScreen{{0, 0, 1440, 900}, {0, 0, 1440, 875}};
const ScreenArea rightScreen{{1440, 0, 1920, 1080}, {1440, 0, 1920, 1080}};

TEST(NotePlacementTest, NewNotesTakeOverFromThePillAndStayOnTheScreen) {
  struct Case {
    Point click;
    Rect expected;
  };
  const Case cases[] = {
      {{700, 500}, {633, 249, 392, 312}},     // plate centred on the click
      {{10, 870}, {-44, 607, 392, 312}},      // top-left corner: the card on the edge
      {{1430, 5}, {1092, -44, 392, 312}},     // bottom-right corner
      {{2000, 600}, {1933, 349, 392, 312}},   // the second screen
      {{5000, 5000}, {1092, 607, 392, 312}},  // on no screen: the main screen
  };
  for (const Case& c : cases) {
    const Rect frame = newNoteFrame(c.click, {mainScreen, rightScreen}, mainScreen);
    EXPECT_EQ(frame, c.expected) << c.click.x << "," << c.click.y;
  }
  // Without any screen the frame stays where the click put it.
  EXPECT_EQ(newNoteFrame({5000, 5000}, {}, std::nullopt), (Rect{4933, 4749, 392, 312}));
  // A screen smaller than the window: the right and top edges win.
  const ScreenArea tiny{{0, 0, 200, 100}, {0, 0, 200, 100}};
  EXPECT_EQ(newNoteFrame({50, 50}, {tiny}, tiny), (Rect{-148, -168, 392, 312}));
}

TEST(NotePlacementTest, StoredFramesComeBackOnAScreen) {
  struct Case {
    Rect stored;
    Rect expected;
  };
  const Case cases[] = {
      {{100, 100, 392, 312}, {100, 100, 392, 312}},      // on screen: untouched
      {{3000, 500, 392, 312}, {3000, 500, 392, 312}},    // on the second screen
      {{4000, 500, 392, 312}, {1092, 500, 392, 312}},    // its display is gone
      {{-2000, -2000, 392, 312}, {-44, -44, 392, 312}},  // far below and left
      {{3300, 900, 392, 312}, {3012, 812, 392, 312}},    // half off the second screen
  };
  for (const Case& c : cases) {
    EXPECT_EQ(restoredNoteFrame(c.stored, {mainScreen, rightScreen}, mainScreen), c.expected)
        << c.stored.x;
  }
  EXPECT_EQ(restoredNoteFrame({3000, 500, 392, 312}, {mainScreen}, mainScreen),
            (Rect{1092, 500, 392, 312}));
}

// The card grows from the pill's 46 × 34 plate with width and height each on its own spring
// (response 0.34 s, damping 0.78): it passes its size a little near 0.25 s, swings back and is
// at rest, exactly the card, from about 0.48 s on. A card of another shape than the pill's shows
// that the two sides move on their own: each side covers the same share of its own way.
TEST(NotePlacementTest, TheCardGrowsInOnOneSpringPerSide) {
  struct Case {
    Size card;
    double seconds;
    Size size;
    double radius;
  };
  const Case cases[] = {
      {{304, 224}, 0, {46, 34}, 12},
      {{304, 224}, 0.02, {60.51, 44.69}, 12.337},
      {{304, 224}, 0.05, {113.42, 83.65}, 13.568},
      {{304, 224}, 0.1, {209.78, 154.61}, 15.809},
      {{304, 224}, 0.15, {272.33, 200.68}, 17.264},
      {{304, 224}, 0.2, {300.49, 221.42}, 17.918},
      {{304, 224}, 0.25, {308.63, 227.41}, 18.108},
      {{304, 224}, 0.4, {305.07, 224.79}, 18.025},
      {{304, 224}, 0.6, {304, 224}, 18},
      {{500, 164}, 0.1, {334.204, 116.525}, 15.809},
      {{500, 164}, 0.25, {508.156, 166.335}, 18.108},
      {{500, 164}, 5, {500, 164}, 18},
  };
  for (const Case& c : cases) {
    const NotePlate plate = notePlateAt(c.card, c.seconds);
    EXPECT_NEAR(plate.size.width, c.size.width, 0.01) << c.card.width << " at " << c.seconds;
    EXPECT_NEAR(plate.size.height, c.size.height, 0.01) << c.card.width << " at " << c.seconds;
    EXPECT_NEAR(plate.cornerRadius, c.radius, 0.001) << c.seconds;
  }
  EXPECT_NEAR(notePlateGrowSeconds(), 0.4792, 0.0001);
}

TEST(AttachmentLinksTest, FollowsLinksOnlyIntoTheAttachmentsFolder) {
  const std::filesystem::path folder = "/home/u/Notes";
  // What exists, with symbolic links already followed.
  const std::map<std::string, std::string> real = {
      {"/home/u/Notes/attachments", "/home/u/Notes/attachments"},
      {"/home/u/Notes/attachments/shot-1.png", "/home/u/Notes/attachments/shot-1.png"},
      {"/home/u/Notes/attachments/sub/a.png", "/home/u/Notes/attachments/sub/a.png"},
      {"/home/u/Notes/attachments/link.png", "/home/u/Pictures/secret.png"},
      {"/home/u/Notes/attachments/up", "/home/u/Notes"},
      {"/home/u/Notes/attachments/up/x.png", "/home/u/Notes/x.png"},
      {"/home/u/Notes/other.png", "/home/u/Notes/other.png"},
  };
  const RealPathLookup lookup =
      [&](const std::filesystem::path& p) -> std::optional<std::filesystem::path> {
    const auto it = real.find(p.lexically_normal().string());
    if (it == real.end()) return std::nullopt;
    return std::filesystem::path(it->second);
  };
  struct Case {
    const char* link;
    const char* expected;  // empty: refused
  };
  const Case cases[] = {
      {"attachments/shot-1.png", "/home/u/Notes/attachments/shot-1.png"},
      {"attachments/./shot-1.png", "/home/u/Notes/attachments/shot-1.png"},
      {"attachments/sub/a.png", "/home/u/Notes/attachments/sub/a.png"},
      {"attachments/missing.png", ""},
      {"../../Pictures/secret.png", ""},
      {"attachments/../../../Pictures/secret.png", ""},
      {"attachments/../other.png", ""},
      {"other.png", ""},
      {"/home/u/Notes/attachments/shot-1.png", ""},
      {"~/Notes/attachments/shot-1.png", ""},
      {"file:///home/u/Notes/attachments/shot-1.png", ""},
      {"https://example.com/a.png", ""},
      {"attachments/link.png", ""},  // a symbolic link that leads out
      {"attachments/up/x.png", ""},  // a linked folder that leads out
      {"attachments", ""},
      {"attachments/", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    const auto resolved = resolveAttachmentLink(c.link, folder, lookup);
    EXPECT_EQ(resolved ? resolved->string() : "", c.expected) << c.link;
  }
}

}  // namespace
}  // namespace moxel

#include "capabilities/notes/note_labels.h"

namespace moxel {
namespace {

TEST(NoteLabelsTest, EditedLabelSaysWhatHappenedAndWhen) {
  using namespace std::chrono;
  const Date created = Date{} + days(20000);
  struct Case {
    microseconds updatedAfter;
    microseconds nowAfter;
    const char* expected;
  };
  const Case cases[] = {
      {microseconds(0), seconds(0), "Created just now"},
      {milliseconds(999), seconds(59), "Created just now"},
      {microseconds(0), seconds(60), "Created 1 minute ago"},
      {microseconds(0), minutes(5) + seconds(29), "Created 5 minutes ago"},
      {seconds(1), seconds(30), "Edited just now"},
      {seconds(1), hours(3) + seconds(1), "Edited 3 hours ago"},
      {seconds(1), days(1) + seconds(1), "Edited yesterday"},
      {seconds(1), days(3) + seconds(1), "Edited 3 days ago"},
      {seconds(1), days(7) + seconds(1), "Edited last week"},
      {seconds(1), days(400) + seconds(1), "Edited last year"},
  };
  for (const Case& c : cases) {
    const Date updated = created + c.updatedAfter;
    EXPECT_EQ(editedLabel(created, updated, updated + c.nowAfter - c.updatedAfter, "en_US"),
              c.expected);
  }
}

// One formatter for a whole menu says each date as a formatter made for it alone does, however
// often a distance comes back.
TEST(NoteLabelsTest, RelativeDatesForManyNotesSayWhatOneAtATimeSays) {
  using namespace std::chrono;
  const Date now = Date{} + days(20000);
  const microseconds distances[] = {seconds(0),  seconds(59), minutes(1), minutes(5),
                                    minutes(5),  hours(3),    days(1),    days(1) + hours(2),
                                    days(3),     days(7),     days(45),   days(400),
                                    -minutes(5), -days(1),    seconds(0)};
  RelativeDates dates("en_US");
  for (const microseconds ago : distances) {
    const Date then = now - ago;
    EXPECT_EQ(dates.say(then, now), relativeDate(then, now, "en_US")) << ago.count();
  }
}

// The edited label's tooltip tells both dates with the abbreviated date and the shortened time,
// each read in the zone the platform gives for that date.
TEST(NoteLabelsTest, TheEditedLabelsTooltipTellsBothDatesInTheirZone) {
  using namespace std::chrono;
  const Date created = sys_days{year{2026} / January / 5} + hours(13) + seconds(32);
  const Date edited = created + days(40) + hours(10);  // 14 February, 23:00:32 UTC
  struct Case {
    std::function<seconds(Date)> utcOffset;
    const char* expected;
  };
  const Case cases[] = {
      {[](Date) { return seconds(hours(1)); },
       "Created Jan 5, 2026, 2:00\u202FPM\nEdited Feb 15, 2026, 12:00\u202FAM"},
      {[](Date) { return seconds(hours(-8)); },
       "Created Jan 5, 2026, 5:00\u202FAM\nEdited Feb 14, 2026, 3:00\u202FPM"},
      // A zone whose offset changed between the two dates.
      {[&](Date at) { return seconds(at < edited ? hours(1) : hours(2)); },
       "Created Jan 5, 2026, 2:00\u202FPM\nEdited Feb 15, 2026, 1:00\u202FAM"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(editedToolTip(created, edited, c.utcOffset, "en_US"), c.expected);
}

TEST(NoteLabelsTest, ThumbnailsAre64HighOrAtMost270Wide) {
  const std::pair<Size, std::optional<Size>> cases[] = {
      {{1000, 100}, Size{270, 27}}, {{500, 500}, Size{64, 64}}, {{50, 100}, Size{32, 64}},
      {{0, 100}, std::nullopt},     {{100, 0}, std::nullopt},
  };
  for (const auto& [picture, expected] : cases) EXPECT_EQ(thumbnailSize(picture), expected);
}

TEST(NoteLabelsTest, HintsCountTheCardsANoteTook) {
  EXPECT_EQ(addedToNoteHint(1), "added to note");
  EXPECT_EQ(addedToNoteHint(2), "added 2 to note");
}

}  // namespace
}  // namespace moxel
