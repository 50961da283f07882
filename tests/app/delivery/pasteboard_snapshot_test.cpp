// The user's clipboard copied and put back: every item with every type in its order, promised
// data of other applications taken as it is handed over, and a copy taken while the pasteboard
// changes under it.
#include "app/delivery/pasteboard_snapshot.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/delivery/promised_pasteboard_item.h"
#include "support/sim_desktop_test.h"

namespace moxel {
namespace {

using ::testing::ElementsAre;
using ::testing::Pair;

constexpr ProcessId kEditor = 801;
constexpr ProcessId kDesigner = 802;

Bytes bytes(std::string_view text) {
  return Bytes(text.begin(), text.end());
}

// Another application's promise.
class OtherAppProvider final : public PasteboardDataProvider {
 public:
  std::optional<Bytes> provideData(std::string_view type) override {
    if (onAsk) onAsk();
    if (type == "com.example.design.layers") return bytes("layers");
    return std::nullopt;
  }
  std::function<void()> onAsk;
};

class PasteboardSnapshotTest : public SimDesktopTest {
 protected:
  Pasteboard& pasteboard() { return platform().pasteboard; }
  sim::SimPasteboard& simPasteboard() { return sim().pasteboard(); }

  // Two items: rich text with its plain form, and a design selection with a type only its own
  // application knows, a PDF and a promised layer list.
  std::shared_ptr<OtherAppProvider> writeUsersClipboard() {
    PasteboardItem text;
    text.setString("public.rtf", "{\\rtf1 hello}");
    text.setString("public.utf8-plain-text", "hello");
    PasteboardItem design;
    design.setString("com.example.design.shape", "<shape/>");
    design.setString("com.adobe.pdf", "%PDF");
    auto provider = std::make_shared<OtherAppProvider>();
    design.setDataProvider(provider, {"com.example.design.layers", "com.example.design.cache"});
    simPasteboard().writeAs(kDesigner, {text, design});
    return provider;
  }
};

TEST_F(PasteboardSnapshotTest, AllTypesOfAllItemsComeBackExactly) {
  writeUsersClipboard();
  const PasteboardSnapshot snapshot(pasteboard());
  ASSERT_EQ(snapshot.items().size(), 2u);
  EXPECT_THAT(snapshot.items()[0], ElementsAre(Pair("public.rtf", bytes("{\\rtf1 hello}")),
                                               Pair("public.utf8-plain-text", bytes("hello"))));
  // The promised cache type gave nothing and is left out.
  EXPECT_THAT(snapshot.items()[1], ElementsAre(Pair("com.example.design.shape", bytes("<shape/>")),
                                               Pair("com.adobe.pdf", bytes("%PDF")),
                                               Pair("com.example.design.layers", bytes("layers"))));

  // A paste puts a card there and the snapshot goes back.
  auto card = PromisedPasteboardItem::make({{"public.png", Bytes{9}}}, platform().clock,
                                           "com.moxel.dazuvu");
  const auto written = card->write(pasteboard());
  const auto restored = snapshot.restore(pasteboard());
  EXPECT_EQ(restored, written + 1);
  EXPECT_EQ(PasteboardSnapshot(pasteboard()), snapshot);
  EXPECT_THAT(
      simPasteboard().contents()[1].types(),
      ElementsAre("com.example.design.shape", "com.adobe.pdf", "com.example.design.layers"));
}

TEST_F(PasteboardSnapshotTest, AnEmptyClipboardComesBackEmpty) {
  const PasteboardSnapshot empty(pasteboard());
  EXPECT_TRUE(empty.empty());
  simPasteboard().writeAs(kEditor, {sim::SimPasteboard::textItem("later")});
  const auto before = pasteboard().changeCount();
  EXPECT_EQ(empty.restore(pasteboard()), before + 1);
  EXPECT_TRUE(pasteboard().items().empty());

  // An item that yields nothing at all is not kept.
  PasteboardItem hollow;
  hollow.setDataProvider(std::make_shared<OtherAppProvider>(), {"public.png"});
  simPasteboard().writeAs(kDesigner, {hollow, sim::SimPasteboard::textItem("kept")});
  const PasteboardSnapshot snapshot(pasteboard());
  ASSERT_EQ(snapshot.items().size(), 1u);
  EXPECT_THAT(snapshot.items()[0], ElementsAre(Pair("public.utf8-plain-text", bytes("kept"))));
}

TEST_F(PasteboardSnapshotTest, ACopyTakenWhileThePasteboardChangesIsTakenAgain) {
  auto provider = writeUsersClipboard();
  int asked = 0;
  // The designer writes something new the first time it is asked for its layers.
  provider->onAsk = [&] {
    if (++asked == 1) simPasteboard().writeAs(kEditor, {sim::SimPasteboard::textItem("newer")});
  };
  const PasteboardSnapshot snapshot(pasteboard());
  ASSERT_EQ(snapshot.items().size(), 1u);
  EXPECT_THAT(snapshot.items()[0], ElementsAre(Pair("public.utf8-plain-text", bytes("newer"))));
}

TEST_F(PasteboardSnapshotTest, ASnapshotOutlivesItsPasteAndCanBePutBackLater) {
  simPasteboard().writeAs(kEditor, {sim::SimPasteboard::textItem("the user's words")});
  std::optional<PasteboardSnapshot> held;
  {
    const PasteboardSnapshot taken(pasteboard());
    held = taken;
  }
  auto card =
      PromisedPasteboardItem::make({{"public.png", Bytes{9}}}, platform().clock, std::nullopt);
  card->write(pasteboard());
  card.reset();  // the pasteboard keeps the promise alive while it is there
  EXPECT_EQ(simPasteboard().readAs(kEditor, "public.png").bytes, Bytes{9});
  held->restore(pasteboard());
  EXPECT_EQ(simPasteboard().storedData("public.utf8-plain-text"), bytes("the user's words"));
}

}  // namespace
}  // namespace moxel
