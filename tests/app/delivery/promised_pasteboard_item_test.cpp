// The card as a promise on the pasteboard: what each kind of card offers to which target, the
// item as written, and the reads counted per reader at their virtual time.
#include "app/delivery/promised_pasteboard_item.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "core/paste_policy.h"
#include "support/sim_desktop_test.h"

namespace moxel {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;

constexpr ProcessId kEditorPid = 701;
constexpr ProcessId kTerminalPid = 702;
constexpr double kItemTolerance = 1e-6;

Image itemTestImage(int width, int height) {
  return Image(width, height, std::vector<std::uint32_t>(std::size_t(width) * height, 0xFF3366CCu));
}

std::string text(const Bytes& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

std::vector<std::string> keys(const PromisedPasteboardItem::Payload& payload) {
  std::vector<std::string> names;
  for (const auto& [type, bytes] : payload) names.push_back(type);
  return names;
}

class PromisedPasteboardItemTest : public SimDesktopTest {
 protected:
  HeldScreenshot screenshot(Image image = itemTestImage(300, 120)) {
    return HeldScreenshot(platform().random.uuid(), std::move(image), 2, platform().clock.now(),
                          false, 0, std::nullopt, std::nullopt);
  }
  HeldScreenshot movie(const fs::path& file) {
    return HeldScreenshot(platform().random.uuid(), itemTestImage(8, 8), 2, platform().clock.now(),
                          false, 0, file, 4.0);
  }
  std::shared_ptr<PromisedPasteboardItem> promise(PromisedPasteboardItem::Payload payload) {
    return PromisedPasteboardItem::make(std::move(payload), platform().clock, "com.moxel.dazuvu");
  }
  sim::SimPasteboard& pasteboard() { return sim().pasteboard(); }
  double now() { return platform().clock.monotonicSeconds(); }
};

TEST_F(PromisedPasteboardItemTest, EachCardOffersWhatItsTargetTakes) {
  const fs::path saved =
      "/Users/anna/Pictures/Moxel Dazuvu/Screenshot 2025-01-02 at 3.04.05 PM.png";
  const fs::path film = "/Users/anna/Movies/It's mine.mov";
  const auto& codec = platform().imageCodec;

  const auto image = PromisedPasteboardItem::payloadFor(screenshot(), codec, std::nullopt);
  ASSERT_TRUE(image.has_value());
  EXPECT_THAT(keys(*image), ElementsAre("public.png", "public.tiff"));

  const auto terminal = PromisedPasteboardItem::payloadFor(screenshot(), codec, saved);
  ASSERT_TRUE(terminal.has_value());
  EXPECT_THAT(keys(*terminal), ElementsAre("public.file-url", "public.png", "public.tiff",
                                           "public.utf8-plain-text"));
  EXPECT_EQ(text(terminal->at("public.utf8-plain-text")), PastePolicy::shellQuoted(saved.string()));
  EXPECT_TRUE(text(terminal->at("public.utf8-plain-text")).ends_with(' '));
  EXPECT_EQ(text(terminal->at("public.file-url")),
            "file:///Users/anna/Pictures/Moxel%20Dazuvu/"
            "Screenshot%202025-01-02%20at%203.04.05%20PM.png");

  const auto movieField = PromisedPasteboardItem::payloadFor(movie(film), codec, std::nullopt);
  ASSERT_TRUE(movieField.has_value());
  EXPECT_THAT(keys(*movieField), ElementsAre("public.file-url"));
  EXPECT_EQ(text(movieField->at("public.file-url")), "file:///Users/anna/Movies/It%27s%20mine.mov");

  const auto movieTerminal = PromisedPasteboardItem::payloadFor(movie(film), codec, film);
  ASSERT_TRUE(movieTerminal.has_value());
  EXPECT_THAT(keys(*movieTerminal), ElementsAre("public.file-url", "public.utf8-plain-text"));
  EXPECT_EQ(text(movieTerminal->at("public.utf8-plain-text")),
            PastePolicy::shellQuoted(film.string()));
}

TEST_F(PromisedPasteboardItemTest, TheImagesRecordThePointSize) {
  const auto payload =
      PromisedPasteboardItem::payloadFor(screenshot(), platform().imageCodec, std::nullopt);
  ASSERT_TRUE(payload.has_value());
  for (const char* type : {"public.png", "public.tiff"}) {
    const auto decoded = platform().imageCodec.decode(payload->at(type));
    ASSERT_TRUE(decoded.has_value()) << type;
    EXPECT_EQ(decoded->image.width(), 300) << type;
    EXPECT_EQ(decoded->pointWidth, 150) << type;
    EXPECT_EQ(decoded->pointHeight, 60) << type;
  }
}

TEST_F(PromisedPasteboardItemTest, ACardThatCannotBeEncodedOffersNothing) {
  EXPECT_EQ(
      PromisedPasteboardItem::payloadFor(screenshot(Image()), platform().imageCodec, std::nullopt),
      std::nullopt);
}

TEST_F(PromisedPasteboardItemTest, TheItemPromisesItsTypesAndMarksItselfTransient) {
  auto item = promise({{"public.png", Bytes{1}},
                       {"public.utf8-plain-text", Bytes{'x'}},
                       {"public.file-url", Bytes{'u'}},
                       {"public.tiff", Bytes{2}}});
  pasteboard().writeAs(kTerminalPid, {sim::SimPasteboard::textItem("the user's clipboard")});
  const PasteboardChangeCount count = item->write(platform().pasteboard);
  EXPECT_EQ(count, platform().pasteboard.changeCount());

  const auto contents = pasteboard().contents();
  ASSERT_EQ(contents.size(), 1u);
  EXPECT_THAT(contents[0].types(),
              ElementsAre("public.utf8-plain-text", "public.file-url", "public.png", "public.tiff",
                          "org.nspasteboard.TransientType", "org.nspasteboard.AutoGeneratedType",
                          "org.nspasteboard.source"));
  for (const char* promised :
       {"public.utf8-plain-text", "public.file-url", "public.png", "public.tiff"}) {
    EXPECT_FALSE(contents[0].entry(promised)->data.has_value()) << promised;
  }
  EXPECT_EQ(contents[0].entry("org.nspasteboard.TransientType")->data, Bytes{});
  EXPECT_EQ(contents[0].entry("org.nspasteboard.AutoGeneratedType")->data, Bytes{});
  EXPECT_EQ(text(*contents[0].entry("org.nspasteboard.source")->data), "com.moxel.dazuvu");
  EXPECT_EQ(item->reads(), 0) << "writing reads nothing";

  // Without a bundle identifier there is no source.
  auto anonymous =
      PromisedPasteboardItem::make({{"public.png", Bytes{1}}}, platform().clock, std::nullopt);
  anonymous->write(platform().pasteboard);
  EXPECT_THAT(pasteboard().contents()[0].types(),
              ElementsAre("public.png", "org.nspasteboard.TransientType",
                          "org.nspasteboard.AutoGeneratedType"));
}

TEST_F(PromisedPasteboardItemTest, ReadsAreCountedPerHandOverAtTheTimeOfTheRead) {
  auto item = promise({{"public.png", Bytes{1, 2, 3}}, {"public.tiff", Bytes{4}}});
  item->write(platform().pasteboard);
  const double written = now();

  pasteboard().readLater(kEditorPid, "public.png", 0.5);
  pasteboard().readLater(kEditorPid, "public.png", 0.7);               // the same reader again
  pasteboard().readLater(kEditorPid, "public.utf8-plain-text", 0.8);   // not offered
  pasteboard().readLater(kEditorPid, "org.nspasteboard.source", 0.9);  // written at once
  sim().scheduler().advance(1.0);
  EXPECT_EQ(item->reads(), 1);
  ASSERT_TRUE(item->lastReadAt().has_value());
  EXPECT_NEAR(*item->lastReadAt() - written, 0.5, kItemTolerance);

  pasteboard().readLater(kTerminalPid, "public.png", 1.0);
  pasteboard().readLater(kTerminalPid, "public.tiff", 1.5);
  sim().scheduler().advance(2.0);
  EXPECT_EQ(item->reads(), 3);
  EXPECT_NEAR(*item->lastReadAt() - written, 2.5, kItemTolerance);
}

TEST_F(PromisedPasteboardItemTest, WritingAgainKeepsTheCountAndMovesTheChangeCount) {
  auto item = promise({{"public.png", Bytes{1}}});
  const auto first = item->write(platform().pasteboard);
  EXPECT_EQ(pasteboard().readAs(kEditorPid, "public.png").bytes, Bytes{1});
  pasteboard().writeAs(kTerminalPid, {sim::SimPasteboard::textItem("overwritten")});
  const auto second = item->write(platform().pasteboard);
  EXPECT_GT(second, first + 1);
  EXPECT_EQ(item->reads(), 1);
  // The rewrite is a fresh item: the same reader is handed the bytes again.
  EXPECT_EQ(pasteboard().readAs(kEditorPid, "public.png").bytes, Bytes{1});
  EXPECT_EQ(item->reads(), 2);
}

TEST_F(PromisedPasteboardItemTest, FileURLsAreEncodedAsURLs) {
  EXPECT_EQ(fileURLString("/tmp/a b/ü.png"), "file:///tmp/a%20b/%C3%BC.png");
  EXPECT_EQ(fileURLString("/tmp/100%#?.png"), "file:///tmp/100%25%23%3F.png");
}

}  // namespace
}  // namespace moxel
