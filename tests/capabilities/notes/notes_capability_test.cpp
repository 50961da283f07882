// The Notes capability as the host sees it: its manifest, word for word, and an instance that is
// made without touching the system.
#include "capabilities/notes/notes_capability.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gmock/gmock.h>

#include "capabilities/screenshots/recording_host.h"
#include "support/sim_desktop_test.h"

namespace moxel {
namespace {

using NotesCapabilityTest = SimDesktopTest;

TEST_F(NotesCapabilityTest, ManifestIsTheOneTheHostAndTheSettingsShow) {
  NotesCapability capability(platform());
  const CapabilityManifest& manifest = capability.manifest();
  EXPECT_EQ(&manifest, &NotesCapability::staticManifest());
  EXPECT_EQ(manifest.id, "moxel.notes");
  EXPECT_EQ(manifest.name, "Notes");
  EXPECT_EQ(manifest.summary, "Hold ⌥ on empty space and click for a note.");
  EXPECT_EQ(manifest.version, "1.0");
  EXPECT_EQ(manifest.permissions, (std::set<Permission>{Permission::accessibility}));
  EXPECT_EQ(manifest.shortcuts, (std::vector<std::string>{"hold ⌥"}));
}

TEST_F(NotesCapabilityTest, ANewInstanceLeavesTheSystemAlone) {
  NotesCapability capability(platform());
  EXPECT_TRUE(sim().scheduler().pending().empty());
  EXPECT_TRUE(sim().systemLog().lines().empty());
  EXPECT_TRUE(sim().permissions().requests().empty());
  EXPECT_FALSE(std::filesystem::exists(sim().defaults().file()));
  EXPECT_TRUE(capability.menuItems().empty());
}

// Active, the capability runs the ⌥ gesture with its taps; the pill stays away while the
// screen is busy; deactivated, nothing of it is left on the system.
TEST_F(NotesCapabilityTest, ActiveItRunsTheSummonGesture) {
  auto host = std::make_shared<test::RecordingHost>(platform().clock, "/captures");
  NotesCapability capability(platform());
  capability.activate(host);
  ASSERT_NE(capability.summoner(), nullptr);
  // The summoner's two and the notes' pointer watch.
  EXPECT_EQ(sim().desktop().eventTaps().taps().size(), 3u);

  sim().desktop().input().moveTo({700, 600});
  sim().desktop().input().flagsChanged(modifier::option);
  sim().scheduler().advance(0.5);
  EXPECT_TRUE(capability.summoner()->panel().model().visible);
  sim().desktop().input().flagsChanged(0);

  host->setCaptureUIVisible(true, "moxel.screenshots");
  sim().desktop().input().flagsChanged(modifier::option);
  sim().scheduler().advance(0.5);
  EXPECT_FALSE(capability.summoner()->panel().model().visible);
  sim().desktop().input().flagsChanged(0);
  sim().scheduler().advance(0.5);

  capability.deactivate();
  EXPECT_EQ(capability.summoner(), nullptr);
  EXPECT_TRUE(sim().desktop().eventTaps().taps().empty());
  sim().scheduler().advance(1);
  EXPECT_TRUE(sim().scheduler().pending().empty());
}

bool showsRow(const SettingsRows& rows, const std::string& title) {
  return std::any_of(rows.begin(), rows.end(),
                     [&](const SettingsRow& row) { return row.title == title; });
}

// The settings window shows the folder and the summon switch under the capability's switch,
// whether or not it is active.
TEST_F(NotesCapabilityTest, ItsSettingsAreTheFolderAndTheSummonSwitch) {
  NotesCapability capability(platform());
  const SettingsRows rows = capability.settingsView();
  EXPECT_TRUE(showsRow(rows, "Notes folder"));
  EXPECT_TRUE(showsRow(rows, "Hold ⌥ on empty space for a note"));
  auto host = std::make_shared<test::RecordingHost>(platform().clock, "/captures");
  capability.activate(host);
  EXPECT_TRUE(showsRow(capability.settingsView(), "Notes folder"));
  capability.deactivate();
}

// A host that carries given cards, remembers what it was told and keeps the drop zones.
class NotesHost final : public MoxelHost {
 public:
  using MoxelHost::carry;
  void carry(Image, double, Date, bool, std::optional<std::filesystem::path>) override {}
  void keptCopyFailed(Date) override {}
  void carryRecording(std::filesystem::path, Image, double, double) override {}
  void keepForRestore(std::vector<StashedCapture>) override {}
  std::vector<HeldScreenshot> carried() const override { return cards; }
  void delivered(const std::vector<Uuid>& ids, const std::string& hint) override {
    deliveries.push_back({ids, hint});
    std::erase_if(cards, [&](const HeldScreenshot& card) {
      return std::find(ids.begin(), ids.end(), card.id()) != ids.end();
    });
  }
  void setCaptureUIVisible(bool, const std::string&) override {}
  void setExclusive(bool, const std::string&) override {}
  bool isScreenBusy() const override { return false; }
  void setDropZone(std::optional<DropZone> zone, const std::string& owner) override {
    if (zone)
      zones.insert_or_assign(owner, *zone);
    else
      zones.erase(owner);
  }
  std::filesystem::path capturesFolder() const override { return "/captures"; }

  void refused(const std::string& hint) override { refusals.push_back(hint); }

  std::vector<HeldScreenshot> cards;
  std::vector<std::pair<std::vector<Uuid>, std::string>> deliveries;
  std::vector<std::string> refusals;
  std::map<std::string, DropZone> zones;
};

HeldScreenshot someCard(RandomSource& random, Date at) {
  return HeldScreenshot(random.uuid(), Image(8, 6, std::vector<std::uint32_t>(48, 0xFF2255AAu)), 1,
                        at, false, 0, std::nullopt, std::nullopt);
}

// The whole way of a note: summoned with ⌥ and a click, written in, given two cards by a
// double-click on its text, put away with the capability switched off, and back at the next
// activation where it was.
TEST_F(NotesCapabilityTest, ANoteIsSummonedFilledAndComesBackAfterReactivation) {
  auto host = std::make_shared<NotesHost>();
  NotesCapability capability(platform());
  capability.activate(host);
  ASSERT_NE(capability.notes(), nullptr);
  ASSERT_EQ(host->zones.count("moxel.notes"), 1u);
  EXPECT_EQ(host->zones.at("moxel.notes").hint, "double-click to add to note");

  auto& hands = sim().desktop().input();
  hands.moveTo({700, 600});
  hands.flagsChanged(modifier::option);
  sim().scheduler().advance(0.5);
  ASSERT_TRUE(capability.summoner()->panel().model().visible);
  hands.click({700, 600});
  sim().scheduler().advance(0.1);
  hands.flagsChanged(0);
  sim().scheduler().advance(0.5);
  ASSERT_EQ(capability.notes()->open().size(), 1u);
  NoteWindow& w = *capability.notes()->open().begin()->second;
  const Uuid id = w.noteID();
  // The card's first plate lies where the pill was clicked.
  EXPECT_EQ(w.window().frame(), (Rect{700 - 67, 900 - 600 - 251, 392, 312}));
  EXPECT_TRUE(w.window().isKey());

  hands.type("Hello");
  sim().scheduler().advance(0.1);
  EXPECT_EQ(w.model().text(), "Hello");

  const Rect frame = w.window().frame();
  const NoteWindow::Layout l = w.layout();
  // Right of the first line's end, where the cards go on a line of their own below it.
  const Point text{frame.x + l.text.x + 200, frame.maxY() - l.text.y - 10};
  const Point header{frame.x + l.header.x + 150, frame.maxY() - l.header.y - 16};
  EXPECT_TRUE(host->zones.at("moxel.notes").contains(text));
  EXPECT_FALSE(host->zones.at("moxel.notes").contains(header));

  host->cards = {someCard(platform().random, sim().clock().now()),
                 someCard(platform().random, sim().clock().now())};
  hands.doubleClick({text.x, 900 - text.y});
  sim().scheduler().advance(0.1);
  ASSERT_EQ(host->deliveries.size(), 1u);
  EXPECT_EQ(host->deliveries[0].second, "added 2 to note");
  EXPECT_THAT(w.model().text(), ::testing::StartsWith("Hello\n![screenshot](attachments/shot-"));

  capability.deactivate();
  EXPECT_TRUE(host->zones.empty());
  sim().scheduler().advance(1);
  NotesCapability again(platform());
  again.activate(host);
  ASSERT_EQ(again.notes()->open().size(), 1u);
  EXPECT_EQ(again.notes()->open().begin()->first, id);
  EXPECT_EQ(again.notes()->open().begin()->second->window().frame(), frame);
  EXPECT_THAT(again.notes()->open().begin()->second->model().text(),
              ::testing::StartsWith("Hello\n"));
  const MenuItems items = again.menuItems();
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0]->submenu[0]->title, "Hello");
  again.deactivate();
}

// Cards a note cannot take stay carried, and the companion and the log say so, as every refused
// delivery is said: on a full disk at once; with one of two taken, once that one has left.
TEST_F(NotesCapabilityTest, CardsANoteCannotTakeAreSaidWithTheirPathAndReason) {
  const std::filesystem::path attachments =
      sim().locations().homeFolder() / "Documents" / "Moxel Notes" / "attachments";
  const std::filesystem::path gone = sim().locations().homeFolder() / "Movies" / "gone.mov";
  const struct {
    const char* what;
    bool diskFull;
    std::size_t added;
    std::vector<std::string> refusals;
    std::string logged;
  } rows[] = {
      {"the disk is full", true, 0, {"couldn't add to note"}, ": No space left on device"},
      {"a movie that is gone",
       false,
       1,
       {"couldn't add 1"},
       gone.string() + ": No such file or directory"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    std::filesystem::remove_all(attachments.parent_path());
    sim().systemLog().clear();
    auto host = std::make_shared<NotesHost>();
    NotesCapability capability(platform());
    capability.activate(host);
    capability.notes()->create({700, 300}, NoteOrigin{});
    sim().scheduler().advance(0.5);
    NoteWindow& w = *capability.notes()->open().begin()->second;
    sim().desktop().input().type("Hello");
    sim().scheduler().advance(0.5);
    const Rect frame = w.window().frame();
    const NoteWindow::Layout l = w.layout();
    const Point text{frame.x + l.text.x + 200, frame.maxY() - l.text.y - 10};

    const HeldScreenshot picture = someCard(platform().random, sim().clock().now());
    const HeldScreenshot other = row.diskFull
                                     ? someCard(platform().random, sim().clock().now())
                                     : HeldScreenshot(platform().random.uuid(), picture.image(), 1,
                                                      sim().clock().now(), false, 0, gone, 2.0);
    host->cards = {other, picture};
    if (row.diskFull) sim().fileSystem().refuse(attachments, "No space left on device");
    sim().desktop().input().doubleClick({text.x, 900 - text.y});
    sim().scheduler().advance(0.1);
    EXPECT_EQ(host->deliveries.size(), row.added);
    EXPECT_EQ(host->cards.size(), 2 - row.added);
    if (row.added > 0) {
      EXPECT_TRUE(host->refusals.empty()) << "said before the card left";
    }
    sim().scheduler().advance(0.4 * double(row.added));
    EXPECT_EQ(host->refusals, row.refusals);
    const auto lines = logLines();
    const auto failed = std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
      return line.starts_with("attachment save failed: ") && line.ends_with(row.logged);
    });
    EXPECT_EQ(failed, row.diskFull ? 2 : 1) << ::testing::PrintToString(lines);
    if (row.diskFull) {
      EXPECT_EQ(w.model().text(), "Hello");
      sim().fileSystem().allow(attachments);
    }
    capability.deactivate();
  }
}

}  // namespace
}  // namespace moxel
