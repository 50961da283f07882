// The simulated pasteboard: change counts, promises produced once per reader on the main queue
// at the reader's own time, reads of items that have gone, and other applications writing (a
// terminal copying its selection, a clipboard manager rewriting what it sees).
#include "platform/sim/desktop/sim_pasteboard.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "support/sim_desktop_test.h"

namespace moxel {
namespace {

using ::testing::ElementsAre;

constexpr ProcessId kEditor = 601;
constexpr ProcessId kTerminal = 602;
constexpr ProcessId kManager = 603;
constexpr double kPasteboardTolerance = 1e-6;

Bytes bytes(std::string_view text) {
  return Bytes(text.begin(), text.end());
}

class RecordingProvider final : public PasteboardDataProvider {
 public:
  explicit RecordingProvider(std::map<std::string, Bytes, std::less<>> data)
      : data_(std::move(data)) {}
  std::optional<Bytes> provideData(std::string_view type) override {
    asked.emplace_back(type);
    if (onAsk) onAsk();
    const auto found = data_.find(type);
    if (found == data_.end()) return std::nullopt;
    return found->second;
  }
  void finishedWithDataProvider() override { ++finished; }

  std::vector<std::string> asked;
  int finished = 0;
  std::function<void()> onAsk;

 private:
  std::map<std::string, Bytes, std::less<>> data_;
};

class SimPasteboardTest : public SimDesktopTest {
 protected:
  Pasteboard& pasteboard() { return platform().pasteboard; }
  sim::SimPasteboard& simPasteboard() { return sim().pasteboard(); }
  double now() { return platform().clock.monotonicSeconds(); }

  // One item promising plain text and PNG, with a marker written at once.
  std::shared_ptr<RecordingProvider> writePromise() {
    auto provider = std::make_shared<RecordingProvider>(std::map<std::string, Bytes, std::less<>>{
        {"public.utf8-plain-text", bytes("'/a b.png' ")}, {"public.png", bytes("PNG")}});
    PasteboardItem item;
    item.setDataProvider(provider, {"public.utf8-plain-text", "public.png"});
    item.setData("org.nspasteboard.TransientType", {});
    std::vector<PasteboardItem> items;
    items.push_back(std::move(item));
    pasteboard().write(std::move(items));
    return provider;
  }
};

TEST_F(SimPasteboardTest, EveryWriteByAnybodyMovesTheChangeCount) {
  const PasteboardChangeCount start = pasteboard().changeCount();
  EXPECT_EQ(start, sim::SimPasteboard::kInitialChangeCount);
  EXPECT_TRUE(pasteboard().items().empty());

  const auto ours = pasteboard().write({sim::SimPasteboard::textItem("ours")});
  EXPECT_EQ(ours, start + 1);
  EXPECT_EQ(simPasteboard().writeAs(kTerminal, {sim::SimPasteboard::textItem("ls -l")}), ours + 1);
  EXPECT_EQ(simPasteboard().clearAs(kEditor), ours + 2);
  EXPECT_EQ(pasteboard().changeCount(), ours + 2);
  EXPECT_TRUE(pasteboard().items().empty());
  EXPECT_EQ(simPasteboard().lastWriter(), kEditor);

  ASSERT_EQ(simPasteboard().writes().size(), 3u);
  EXPECT_EQ(simPasteboard().writes()[0].writer, sim().desktop().applications().currentProcessId());
  EXPECT_THAT(simPasteboard().writes()[1].itemTypes,
              ElementsAre(ElementsAre("public.utf8-plain-text")));
}

TEST_F(SimPasteboardTest, ItemsKeepTheirTypesInTheOrderTheyWereSet) {
  PasteboardItem item;
  item.setString("public.html", "<b>x</b>");
  item.setString("public.utf8-plain-text", "x");
  item.setString("public.html", "<i>x</i>");  // replaced in place
  auto provider = std::make_shared<RecordingProvider>(std::map<std::string, Bytes, std::less<>>{});
  item.setDataProvider(provider, {"public.png", "public.utf8-plain-text"});
  EXPECT_THAT(item.types(), ElementsAre("public.html", "public.utf8-plain-text", "public.png"));
  ASSERT_NE(item.entry("public.utf8-plain-text"), nullptr);
  EXPECT_EQ(item.entry("public.utf8-plain-text")->data, bytes("x"));  // not turned into a promise
  EXPECT_EQ(item.entry("public.html")->data, bytes("<i>x</i>"));
}

TEST_F(SimPasteboardTest, APromiseIsProducedOnTheFirstReadOfEachReader) {
  auto provider = writePromise();
  EXPECT_TRUE(provider->asked.empty()) << "writing asks nobody";

  EXPECT_EQ(simPasteboard().readAs(kEditor, "public.png").bytes, bytes("PNG"));
  EXPECT_EQ(simPasteboard().readAs(kEditor, "public.png").bytes, bytes("PNG"));
  EXPECT_EQ(simPasteboard().readAs(kTerminal, "public.png").bytes, bytes("PNG"));
  EXPECT_EQ(simPasteboard().readAs(kTerminal, "public.utf8-plain-text").bytes,
            bytes("'/a b.png' "));
  // Data written at once never reaches the provider.
  EXPECT_TRUE(simPasteboard().readAs(kEditor, "org.nspasteboard.TransientType").ok());
  EXPECT_EQ(simPasteboard().readAs(kEditor, "public.tiff").status,
            PasteboardReadStatus::noSuchType);

  EXPECT_THAT(provider->asked, ElementsAre("public.png", "public.png", "public.utf8-plain-text"));
  const auto reads = simPasteboard().readsBy(kEditor);
  ASSERT_EQ(reads.size(), 4u);
  EXPECT_TRUE(reads[0].askedProvider);
  EXPECT_FALSE(reads[1].askedProvider);
  EXPECT_EQ(reads[3].status, PasteboardReadStatus::noSuchType);
}

TEST_F(SimPasteboardTest, AProviderThatDeclinesHandsNothingAndIsAskedAgainNextTime) {
  auto provider = std::make_shared<RecordingProvider>(std::map<std::string, Bytes, std::less<>>{});
  PasteboardItem item;
  item.setDataProvider(provider, {"public.png"});
  pasteboard().write({item});
  EXPECT_EQ(simPasteboard().readAs(kEditor, "public.png").status, PasteboardReadStatus::noData);
  EXPECT_EQ(simPasteboard().readAs(kEditor, "public.png").status, PasteboardReadStatus::noData);
  EXPECT_EQ(provider->asked.size(), 2u);
}

TEST_F(SimPasteboardTest, ReadsHappenAtTheReadersOwnTimeOrNever) {
  auto provider = writePromise();
  const double written = now();
  std::optional<PasteboardData> late;
  simPasteboard().readLater(kEditor, "public.png", 4.0,
                            [&](const PasteboardData& data) { late = data; });

  sim().scheduler().advance(3.9);
  EXPECT_TRUE(provider->asked.empty());
  sim().scheduler().advance(0.2);
  ASSERT_TRUE(late.has_value());
  EXPECT_EQ(late->bytes, bytes("PNG"));
  ASSERT_EQ(simPasteboard().reads().size(), 1u);
  EXPECT_NEAR(simPasteboard().reads()[0].atSeconds - written, 4.0, kPasteboardTolerance);

  // A reader whose read lands after the pasteboard moved on finds the new contents.
  simPasteboard().readLater(kTerminal, "public.png", 1.0);
  simPasteboard().writeLater(kTerminal, {sim::SimPasteboard::textItem("selection")}, 0.5);
  sim().scheduler().advance(1.0);
  EXPECT_EQ(simPasteboard().reads().back().status, PasteboardReadStatus::noSuchType);
  EXPECT_EQ(provider->asked.size(), 1u);
}

TEST_F(SimPasteboardTest, APromiseIsProducedOnTheMainQueueWhileItIsBusyLater) {
  auto provider = writePromise();
  // This process's main queue is stuck for a second; the reader waits for it.
  platform().scheduler.mainQueue().async([&] { platform().scheduler.block(1.0); });
  const double start = now();
  simPasteboard().readLater(kEditor, "public.png", 0.2);
  sim().scheduler().advance(2.0);
  ASSERT_EQ(simPasteboard().reads().size(), 1u);
  EXPECT_NEAR(simPasteboard().reads()[0].atSeconds - start, 1.0, kPasteboardTolerance);
}

TEST_F(SimPasteboardTest, AnItemListedBeforeAWriteIsGoneAfterIt) {
  pasteboard().write({sim::SimPasteboard::textItem("first")});
  const auto listed = pasteboard().items();
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(pasteboard().data(listed[0], "public.utf8-plain-text").bytes, bytes("first"));

  simPasteboard().writeAs(kTerminal, {sim::SimPasteboard::textItem("second")});
  const PasteboardData stale = pasteboard().data(listed[0], "public.utf8-plain-text");
  EXPECT_EQ(stale.status, PasteboardReadStatus::changed);
  EXPECT_FALSE(stale.bytes.has_value());
}

TEST_F(SimPasteboardTest, AProviderThatWritesThePasteboardWhileAskedLeavesTheReadEmpty) {
  auto provider = writePromise();
  provider->onAsk = [&] { simPasteboard().writeAs(kManager, {sim::SimPasteboard::textItem("x")}); };
  EXPECT_EQ(simPasteboard().readAs(kEditor, "public.png").status, PasteboardReadStatus::changed);
  EXPECT_EQ(simPasteboard().storedData("public.utf8-plain-text"), bytes("x"));
}

TEST_F(SimPasteboardTest, ProvidersAreToldWhenTheirItemLeaves) {
  auto provider = writePromise();
  EXPECT_EQ(provider->finished, 0);
  simPasteboard().writeAs(kTerminal, {sim::SimPasteboard::textItem("selection")});
  EXPECT_EQ(provider->finished, 1);
  EXPECT_EQ(simPasteboard().readAs(kEditor, "public.png").status, PasteboardReadStatus::noSuchType);
}

TEST_F(SimPasteboardTest, AClipboardManagerRewritesWhatItSeesAndLeavesItsOwnWritesAlone) {
  auto& manager = simPasteboard().addClipboardManager(
      {.pid = kManager, .pollIntervalSeconds = 0.25, .honorsTransientMarkers = false});
  auto provider = writePromise();
  const auto written = pasteboard().changeCount();

  sim().scheduler().advance(0.25);
  EXPECT_EQ(manager.rewrites(), 1);
  EXPECT_EQ(simPasteboard().lastWriter(), kManager);
  EXPECT_EQ(pasteboard().changeCount(), written + 1);
  // It took the promised types it keeps, which counts as reads of the promise.
  EXPECT_THAT(provider->asked, ElementsAre("public.utf8-plain-text", "public.png"));
  const auto contents = simPasteboard().contents();
  ASSERT_EQ(contents.size(), 1u);
  EXPECT_THAT(contents[0].types(), ElementsAre("public.utf8-plain-text", "public.png"));
  EXPECT_EQ(contents[0].entry("public.png")->data, bytes("PNG"));

  sim().scheduler().advance(1.0);
  EXPECT_EQ(manager.rewrites(), 1) << "its own write is not news to it";
  manager.stop();
  sim().scheduler().runUntilIdle();
}

TEST_F(SimPasteboardTest, AWellBehavedClipboardManagerPassesTransientItemsBy) {
  auto& manager = simPasteboard().addClipboardManager(
      {.pid = kManager, .pollIntervalSeconds = 0.25, .honorsTransientMarkers = true});
  auto provider = writePromise();
  sim().scheduler().advance(1.0);
  EXPECT_EQ(manager.rewrites(), 0);
  EXPECT_TRUE(provider->asked.empty());

  simPasteboard().writeAs(kTerminal, {sim::SimPasteboard::textItem("selection")});
  sim().scheduler().advance(0.25);
  EXPECT_EQ(manager.rewrites(), 1);
  EXPECT_EQ(simPasteboard().storedData("public.utf8-plain-text"), bytes("selection"));
  manager.stop();
}

}  // namespace
}  // namespace moxel
