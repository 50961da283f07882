// The notes controller on the simulated desktop with virtual time: where new notes open, the
// order restored notes come back in, putting away blank and written notes, attachments that
// never replace a file, folder switches, and reopening a note's origin from a header that may
// say anything.
#include "capabilities/notes/notes_controller.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "kit/folders.h"
#include "support/files.h"
#include "support/sim_desktop_test.h"

namespace moxel {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::StartsWith;

// The primary display is 1440 × 900 with a 24-point menu bar: its visible frame in the window
// system's space is (0, 0, 1440, 876).

class NotesControllerTest : public SimDesktopTest {
 protected:
  NotesControllerTest() : log(platform().fileSystem, platform().clock, home()) {}

  fs::path home() { return sim().locations().homeFolder(); }
  fs::path folder() { return home() / "Documents" / "Moxel Notes"; }

  std::unique_ptr<NotesController> make() {
    auto made = std::make_unique<NotesController>(platform(), NoteStore::servicesOf(platform()),
                                                  folder(), log);
    made->newAttachmentId = [this] { return ids.at(nextId++); };
    return made;
  }

  // A stored note, written at once.
  Note stored(NotesController& notes, std::string text, bool isOpen, double minutesAgo,
              Rect frame = {200, 200, 392, 312}) {
    Note note;
    note.id = platform().random.uuid();
    note.text = std::move(text);
    note.createdAt = sim().clock().now() - std::chrono::hours(1);
    note.updatedAt = sim().clock().now() - std::chrono::seconds(static_cast<int>(minutesAgo * 60));
    note.frame = frame;
    note.isOpen = isOpen;
    notes.store().insert(note);
    notes.store().write(note.id);
    return note;
  }

  std::vector<std::string> logged() {
    std::vector<std::string> lines;
    std::istringstream text(platform().fileSystem.read(log.file()).value_or(""));
    for (std::string line; std::getline(text, line);)
      lines.push_back(line.substr(line.find(' ') + 1));
    return lines;
  }

  // Our windows on the screen, front to back.
  std::vector<WindowId> frontToBack() {
    std::vector<WindowId> found;
    for (const auto& w :
         platform().windowList.windows({}).value_or(std::vector<WindowDescription>{}))
      if (w.title == "Note") found.push_back(w.windowId);
    return found;
  }

  HeldScreenshot card(int width, int height, std::optional<fs::path> movie = std::nullopt) {
    // Arguments are evaluated in no set order, so the movie's length is decided before the
    // path is moved into the card.
    const std::optional<double> movieSeconds = movie ? std::optional<double>(3.0) : std::nullopt;
    return HeldScreenshot(
        platform().random.uuid(),
        Image(width, height, std::vector<std::uint32_t>(width * height, 0xFF336699u)), 2,
        sim().clock().now(), false, 0, std::move(movie), movieSeconds);
  }

  static Uuid idFrom(const std::string& text) { return *Uuid::parse(text); }

  NoteLog log;
  std::vector<Uuid> ids;
  std::size_t nextId = 0;
};

// The card's first plate lies on the click; near the edges the card, not the transparent
// margin, stays on the visible screen; off every screen the main one is used.
TEST_F(NotesControllerTest, NewNotesOpenUnderTheSummonAndStayOnTheScreen) {
  const struct {
    Point click;
    Rect frame;
  } cases[] = {
      {{700, 400}, {633, 149, 392, 312}},
      {{10, 870}, {-44, 608, 392, 312}},
      {{1435, 5}, {1092, -44, 392, 312}},
      {{5000, 5000}, {1092, 608, 392, 312}},
  };
  auto notes = make();
  for (const auto& c : cases) {
    notes->create(c.click, NoteOrigin{});
    sim().scheduler().advance(0);
    const auto opened =
        std::find_if(notes->open().begin(), notes->open().end(),
                     [&](const auto& e) { return notes->store().note(e.first)->frame == c.frame; });
    ASSERT_NE(opened, notes->open().end()) << c.click.x << "," << c.click.y;
    EXPECT_EQ(opened->second->window().frame(), c.frame);
    EXPECT_TRUE(opened->second->window().isVisible());
  }
  EXPECT_EQ(logged().front(),
            "note created from desktop (Desktop) frame=(633.0, 149.0, 392.0, 312.0)");
  // The last note made has the keyboard.
  const auto key = sim().windows().keyWindow();
  ASSERT_TRUE(key.has_value());
  EXPECT_EQ(frontToBack().front(), *key);
}

TEST_F(NotesControllerTest, RestoreShowsTheMostRecentlyEditedNoteOnTop) {
  auto notes = make();
  const Note older = stored(*notes, "older", true, 30);
  const Note newest = stored(*notes, "newest", true, 1);
  const Note middle = stored(*notes, "middle", true, 10);
  stored(*notes, "closed", false, 0);
  notes->restore();
  sim().scheduler().advance(0);
  ASSERT_EQ(notes->open().size(), 3u);
  EXPECT_THAT(frontToBack(), ElementsAre(notes->window(newest.id)->window().windowId(),
                                         notes->window(middle.id)->window().windowId(),
                                         notes->window(older.id)->window().windowId()));
  // Restored notes take no keyboard.
  EXPECT_FALSE(sim().windows().keyWindow().has_value());
}

// A display that has gone leaves a stored frame off every screen: the note comes back on one.
TEST_F(NotesControllerTest, AStoredFrameOffEveryScreenComesBackOnTheScreen) {
  auto notes = make();
  const Note far = stored(*notes, "far", true, 1, {4000, -3000, 392, 312});
  notes->restore();
  const Rect frame = notes->window(far.id)->window().frame();
  const Rect card = frame.insetBy(noteCardMargin, noteCardMargin);
  EXPECT_GE(card.x, 0);
  EXPECT_LE(card.maxX(), 1440);
  EXPECT_GE(card.y, 0);
  EXPECT_LE(card.maxY(), 876);
  EXPECT_EQ(notes->store().note(far.id)->frame, frame);
}

TEST_F(NotesControllerTest, PuttingAwayKeepsWrittenNotesAndDropsBlankOnes) {
  const struct {
    std::string text;
    bool kept;
  } cases[] = {{"", false}, {"  \n\t\n ", false}, {"x", true}, {"\n  a note\n", true}};
  auto notes = make();
  for (const auto& c : cases) {
    const Note note = stored(*notes, c.text, true, 1);
    notes->restore();
    ASSERT_NE(notes->window(note.id), nullptr);
    notes->putAway(note.id);
    sim().scheduler().advance(1);
    EXPECT_EQ(notes->window(note.id), nullptr);
    const Note* left = notes->store().note(note.id);
    EXPECT_EQ(left != nullptr, c.kept) << c.text;
    if (left) {
      EXPECT_FALSE(left->isOpen);
    }
  }
}

// Two screenshots and a recording become three files under fresh names and three lines in card
// order; a name already taken is passed over, the file there is left as it was.
TEST_F(NotesControllerTest, CarriedCardsBecomeAttachmentsThatNeverReplaceAFile) {
  const fs::path movie = home() / "Movies" / "take.mov";
  fs::create_directories(movie.parent_path());
  std::ofstream(movie, std::ios::binary) << "movie bytes";
  const fs::path taken = folder() / "attachments" / "shot-aaaaaaaa.png";
  fs::create_directories(taken.parent_path());
  std::ofstream(taken, std::ios::binary) << "someone else's";
  ids = {idFrom("AAAAAAAA-0000-4000-8000-000000000000"),
         idFrom("BBBBBBBB-0000-4000-8000-000000000000"),
         idFrom("CCCCCCCC-0000-4000-8000-000000000000"),
         idFrom("DDDDDDDD-0000-4000-8000-000000000000")};
  auto notes = make();
  const std::vector<HeldScreenshot> cards{card(40, 30), card(20, 10), card(8, 8, movie)};
  std::vector<Uuid> reported;
  notes->carriedScreenshots = [&] { return cards; };
  notes->onScreenshotsTaken = [&](const std::vector<Uuid>& got) { reported = got; };

  const auto lines = notes->attachCarriedScreenshots();
  ASSERT_TRUE(lines.has_value());
  EXPECT_EQ(*lines,
            "![screenshot](attachments/shot-bbbbbbbb.png)\n"
            "![screenshot](attachments/shot-cccccccc.png)\n"
            "[recording](attachments/recording-dddddddd.mov)");
  EXPECT_THAT(reported, ElementsAre(cards[0].id(), cards[1].id(), cards[2].id()));
  EXPECT_EQ(platform().fileSystem.read(taken), "someone else's");
  EXPECT_EQ(platform().fileSystem.read(folder() / "attachments" / "recording-dddddddd.mov"),
            "movie bytes");
  const auto png = platform().fileSystem.read(folder() / "attachments" / "shot-bbbbbbbb.png");
  ASSERT_TRUE(png.has_value());
  const auto decoded = platform().imageCodec.decode(Bytes(png->begin(), png->end()));
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(decoded->image.width(), 40);
}

// Cards added to a note, the run killed part way through an attachment's write: before its name
// is claimed, right after, and in the middle of its bytes. The next start finishes a whole file
// under its name (or beside what took the name meanwhile), clears away the rest, says each, and
// leaves nothing hidden; nothing the user sees is removed.
TEST_F(NotesControllerTest, AttachmentWritesAKillCutShortAreFinishedOrClearedAtTheNextStart) {
  using Step = sim::SimKillPoint::Step;
  const fs::path movie = home() / "Movies" / "take.mov";
  fs::create_directories(movie.parent_path());
  std::ofstream(movie, std::ios::binary) << "movie bytes";
  const fs::path attachments = folder() / "attachments";
  const auto secondNameGoes = [](const sim::SimKillPoint::Event& e) {
    return e.step == Step::other && e.path.filename().string().starts_with(".shot-aaaaaaaa.png.");
  };
  struct Row {
    const char* what;
    bool isMovie;
    sim::SimKillPoint::Trigger killAt;
    // Put at the attachment's name between the kill and the next start.
    std::optional<std::string> meanwhile;
    // The visible files of the folder afterwards: the attachment's, and its bytes when it is a
    // movie (a picture's are checked by decoding).
    std::map<std::string, std::string> files;
    std::string logged;
  };
  const std::string shot = "shot-aaaaaaaa.png";
  const std::vector<Row> rows{
      {"a picture, before its name is claimed",
       false,
       sim::SimKillPoint::nth(Step::link, 1, shot),
       std::nullopt,
       {{shot, ""}},
       "attachment recovered from an unfinished write: " + (attachments / shot).string()},
      {"a picture, right after its name is claimed",
       false,
       secondNameGoes,
       std::nullopt,
       {{shot, ""}},
       "second name left by a finished attachment write removed: "},
      {"a picture, in the middle of its bytes",
       false,
       sim::SimKillPoint::nth(Step::write, 1, shot),
       std::nullopt,
       {},
       "unfinished attachment write removed: "},
      {"a picture, and another file took its name meanwhile",
       false,
       sim::SimKillPoint::nth(Step::link, 1, shot),
       "someone else's",
       {{shot, "someone else's"}, {"shot-aaaaaaaa 2.png", ""}},
       "attachment recovered from an unfinished write: " +
           (attachments / "shot-aaaaaaaa 2.png").string()},
      {"a movie, before its name is claimed",
       true,
       sim::SimKillPoint::nth(Step::link, 1, "recording-aaaaaaaa.mov"),
       std::nullopt,
       {{"recording-aaaaaaaa.mov", "movie bytes"}},
       "attachment recovered from an unfinished write: " +
           (attachments / "recording-aaaaaaaa.mov").string()},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    fs::remove_all(folder());
    ids = {idFrom("AAAAAAAA-0000-4000-8000-000000000000"),
           idFrom("BBBBBBBB-0000-4000-8000-000000000000")};
    nextId = 0;
    auto notes = make();
    const std::vector<HeldScreenshot> cards{row.isMovie ? card(8, 8, movie) : card(40, 30)};
    notes->carriedScreenshots = [&] { return cards; };
    sim().killPoint().arm(row.killAt);
    notes->attachCarriedScreenshots();
    ASSERT_TRUE(sim().killPoint().killed());
    if (row.meanwhile) std::ofstream(attachments / shot, std::ios::binary) << *row.meanwhile;

    notes.reset();
    sim().killPoint() = sim::SimKillPoint();
    sim().systemLog().clear();
    notes = make();
    std::map<std::string, std::string> files;
    for (const auto& name : namesIn(attachments)) {
      const auto bytes = platform().fileSystem.read(attachments / name).value_or("");
      const auto picture = platform().imageCodec.decode(Bytes(bytes.begin(), bytes.end()));
      files[name] = picture && picture->image.width() == 40 ? "" : bytes;
    }
    EXPECT_EQ(files, row.files);
    const auto lines = logLines();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [&](const std::string& line) { return line.starts_with(row.logged); }),
              1)
        << ::testing::PrintToString(lines);
  }
}

TEST_F(NotesControllerTest, CarryingNothingChangesNothing) {
  auto notes = make();
  bool told = false;
  notes->onScreenshotsTaken = [&](const std::vector<Uuid>&) { told = true; };
  EXPECT_FALSE(notes->attachCarriedScreenshots().has_value());
  EXPECT_FALSE(told);
  EXPECT_FALSE(fs::exists(folder() / "attachments"));
}

// A card whose file cannot be written stays carried: it is left out of the lines and the ids,
// and the log and the host are told.
TEST_F(NotesControllerTest, ACardThatCannotBeWrittenIsLeftOut) {
  ids = {idFrom("AAAAAAAA-0000-4000-8000-000000000000"),
         idFrom("BBBBBBBB-0000-4000-8000-000000000000")};
  auto notes = make();
  const std::vector<HeldScreenshot> cards{card(4, 4, home() / "gone.mov"), card(4, 4)};
  std::vector<Uuid> reported;
  std::vector<std::pair<std::size_t, std::size_t>> refused;
  notes->carriedScreenshots = [&] { return cards; };
  notes->onScreenshotsTaken = [&](const std::vector<Uuid>& got) { reported = got; };
  notes->onScreenshotsRefused = [&](std::size_t notTaken, std::size_t taken) {
    refused.emplace_back(notTaken, taken);
  };
  EXPECT_EQ(notes->attachCarriedScreenshots(), "![screenshot](attachments/shot-bbbbbbbb.png)");
  EXPECT_THAT(reported, ElementsAre(cards[1].id()));
  EXPECT_THAT(refused, ElementsAre(std::make_pair(std::size_t{1}, std::size_t{1})));
  EXPECT_THAT(logLines(), ElementsAre("attachment save failed: " + (home() / "gone.mov").string() +
                                      ": No such file or directory"));
}

TEST_F(NotesControllerTest, SwitchingTheFolderAndBackReopensTheSameNotes) {
  auto notes = make();
  const Note a = stored(*notes, "first", true, 2, {100, 100, 400, 320});
  const Note b = stored(*notes, "second", true, 1, {600, 300, 392, 312});
  notes->restore();
  ASSERT_EQ(notes->open().size(), 2u);

  const fs::path other = home() / "Elsewhere";
  notes->switchFolder(other);
  sim().scheduler().advance(1);
  EXPECT_THAT(notes->open(), IsEmpty());
  EXPECT_EQ(notes->store().folder(), other);

  notes->switchFolder(folder());
  sim().scheduler().advance(1);
  ASSERT_EQ(notes->open().size(), 2u);
  EXPECT_EQ(notes->window(a.id)->window().frame(), (Rect{100, 100, 400, 320}));
  EXPECT_EQ(notes->window(b.id)->window().frame(), (Rect{600, 300, 392, 312}));
}

TEST_F(NotesControllerTest, TheMenuListsRecentNotesAndTheFolder) {
  auto notes = make();
  MenuItems items = notes->menuItems();
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0]->title, "Recent Notes");
  ASSERT_EQ(items[0]->submenu.size(), 1u);
  EXPECT_EQ(items[0]->submenu[0]->title, "No notes yet \u2014 hold \u2325 on empty space");
  EXPECT_FALSE(items[0]->submenu[0]->enabled);
  EXPECT_EQ(items[1]->title, "Open Notes Folder");

  const Note older = stored(*notes, "Groceries\nmilk", false, 90);
  stored(*notes, "Plans", true, 1);
  items = notes->menuItems();
  const auto& sub = items[0]->submenu;
  ASSERT_EQ(sub.size(), 4u);
  EXPECT_EQ(sub[0]->title, "Plans");
  EXPECT_TRUE(sub[0]->checked);
  EXPECT_EQ(sub[2]->title, "Groceries");
  EXPECT_FALSE(sub[2]->checked);
  EXPECT_EQ(sub[2]->subtitle, "Desktop \u00b7 1 hour ago");
  EXPECT_EQ(sub[3]->title, "Delete \u201cGroceries\u201d");
  EXPECT_TRUE(sub[3]->isAlternate);

  sub[2]->action();
  ASSERT_NE(notes->window(older.id), nullptr);
  EXPECT_TRUE(notes->store().note(older.id)->isOpen);
  sub[3]->action();
  sim().scheduler().advance(1);
  EXPECT_EQ(notes->window(older.id), nullptr);
  EXPECT_EQ(notes->store().note(older.id), nullptr);

  items[1]->action();
  EXPECT_THAT(sim().workspace().openedURLs(), ElementsAre(folderURL(folder())));
}

// A place's label comes from outside (a file name, a window title, a page's host): its control
// characters are written into the notes log as escapes, so a line break in a file's name
// cannot forge a line of the log, nor an escape sequence act on a terminal showing it.
TEST_F(NotesControllerTest, ControlCharactersOfALabelAreEscapedInTheLog) {
  const struct {
    std::string url;
    std::string label;
  } cases[] = {
      {"file:///Users/me/a%0A2026-01-05T14:00:00Z%20note%20created%20from%20web.txt",
       "a\\n2026-01-05T14:00:00Z note created from web.txt"},
      {"file:///Users/me/b%0D%0Ac.txt", "b\\r\\nc.txt"},
      {"file:///Users/me/%1B%5B2Jbell%07.txt", "\\x1B[2Jbell\\x07.txt"},
      {"file:///Users/me/caf%C3%A9%09tab.txt", "café\\ttab.txt"},
  };
  for (const auto& c : cases) {
    fs::remove(log.file());
    auto notes = make();
    NoteOrigin origin;
    origin.kind = NoteOrigin::Kind::app;
    origin.appName = "Editor";
    origin.url = c.url;
    notes->create({700, 400}, origin);
    const std::string written = platform().fileSystem.read(log.file()).value_or("");
    EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 1) << c.url;
    ASSERT_EQ(logged().size(), 1u) << c.url;
    EXPECT_THAT(logged().front(), StartsWith("note created from app (" + c.label + ") frame="));
  }
}

// A note file another program saved with carriage returns and line feeds shows its first
// line as its title in the menu, with no line end left in it.
TEST_F(NotesControllerTest, ANoteFileWithCarriageReturnsShowsItsTitleInTheMenu) {
  auto notes = make();
  fs::create_directories(folder());
  std::ofstream(folder() / "Trip.md", std::ios::binary)
      << "---\r\nid: 6F9619FF-8B86-D011-B42D-00C04FC964FF\r\nkind: desktop\r\n---\r\n\r\n"
         "# Trip plan\r\n- tickets\r\n";
  notes->store().refresh({});
  const MenuItems items = notes->menuItems();
  ASSERT_EQ(items[0]->submenu.size(), 2u);
  EXPECT_EQ(items[0]->submenu[0]->title, "Trip plan");
  EXPECT_EQ(items[0]->submenu[1]->title, "Delete \u201cTrip plan\u201d");
}

// Each note item shows where the note was made: the desktop's symbol, or the icon of the
// application it came from; nothing when that application is not installed or has no icon. The
// delete alternate shows the trash.
TEST_F(NotesControllerTest, MenuItemsShowTheOriginsApplicationIcon) {
  const Image editorIcon(2, 2, std::vector<std::uint32_t>(4, 0xFF112233u));
  sim().workspace().installApplication("com.example.Editor", "/Applications/Editor.app",
                                       editorIcon);
  sim().workspace().installApplication("com.example.Plain", "/Applications/Plain.app");
  using K = NoteOrigin::Kind;
  const struct {
    K kind;
    std::optional<std::string> bundleID;
    bool icon;
    std::string symbol;
  } cases[] = {
      {K::desktop, {}, false, "desktopcomputer"}, {K::app, "com.example.Editor", true, ""},
      {K::web, "com.example.Editor", true, ""},   {K::app, "com.example.Missing", false, ""},
      {K::app, "com.example.Plain", false, ""},   {K::web, {}, false, ""},
  };
  for (const auto& c : cases) {
    auto notes = make();
    Note note = stored(*notes, "Plans", false, 1);
    notes->store().update(note.id, [&](Note& n) {
      n.origin.kind = c.kind;
      n.origin.bundleID = c.bundleID;
    });
    const MenuItems items = notes->menuItems();
    const auto& sub = items[0]->submenu;
    ASSERT_EQ(sub.size(), 2u);
    EXPECT_EQ(sub[0]->image.has_value(), c.icon) << c.bundleID.value_or("none");
    if (c.icon && sub[0]->image) {
      EXPECT_TRUE(sub[0]->image->sharesPixelsWith(editorIcon));
    }
    EXPECT_EQ(sub[0]->symbolName, c.symbol);
    EXPECT_EQ(sub[1]->symbolName, "trash");
    EXPECT_FALSE(sub[1]->image);
    notes->deleteNote(note.id);
  }
}

// The origin comes from the note file's header, which any program can write: only web pages
// and existing plain documents are opened; an application, an executable or a script is shown
// in the Finder, and any other address opens nothing.
TEST_F(NotesControllerTest, ReopeningAnOriginOpensOnlyPagesAndPlainDocuments) {
  const fs::path documents = home() / "Documents";
  fs::create_directories(documents / "Tool.app" / "Contents");
  std::ofstream(documents / "report.txt") << "text";
  std::ofstream(documents / "evil.command") << "rm -rf ~";
  std::ofstream(documents / "payload") << "#!/bin/sh";
  fs::permissions(documents / "payload", fs::perms::owner_exec, fs::perm_options::add);
  fs::create_symlink(documents / "Tool.app", documents / "innocent.txt");
  const std::string editor = "/Applications/Editor.app";
  const std::string browser = "/Applications/Browser.app";
  sim().workspace().installApplication("com.example.Editor", editor);
  sim().workspace().installApplication("com.example.Browser", browser);
  const std::string docs = "file://" + documents.string();

  using Request = sim::SimWorkspace::Request;
  using K = NoteOrigin::Kind;
  const struct {
    K kind;
    std::optional<std::string> bundleID;
    std::optional<std::string> url;
    std::vector<Request> expected;
  } cases[] = {
      {K::desktop, {}, {}, {{"open", {folderURL(home() / "Desktop")}, ""}}},
      {K::app,
       "com.example.Editor",
       docs + "/report.txt",
       {{"open-with", {docs + "/report.txt"}, editor}}},
      {K::app, "com.example.Editor", "https://example.com/page", {{"launch", {}, editor}}},
      {K::app,
       "com.example.Editor",
       docs + "/Tool.app",
       {{"reveal", {(documents / "Tool.app").string()}, ""}}},
      {K::app,
       "com.example.Editor",
       docs + "/evil.command",
       {{"reveal", {(documents / "evil.command").string()}, ""}}},
      {K::app,
       "com.example.Editor",
       docs + "/payload",
       {{"reveal", {(documents / "payload").string()}, ""}}},
      {K::app,
       "com.example.Editor",
       docs + "/innocent.txt",
       {{"reveal", {(documents / "innocent.txt").string()}, ""}}},
      {K::app, "com.example.Editor", docs + "/missing.txt", {}},
      {K::app, "com.example.Missing", docs + "/report.txt", {}},
      {K::web,
       "com.example.Browser",
       "https://example.com/a",
       {{"open-with", {"https://example.com/a"}, browser}}},
      {K::web, {}, "http://example.com", {{"open", {"http://example.com"}, ""}}},
      {K::web, "com.example.Browser", "javascript:alert(1)", {}},
      {K::web, {}, "x-apple.systempreferences:com.apple.preference.security", {}},
      {K::web, {}, "ssh://example.com", {}},
      {K::web, {}, "smb://server/share", {}},
      {K::web, {}, "file:///Applications/Calculator.app", {}},
      {K::web,
       "com.example.Browser",
       docs + "/evil.command",
       {{"reveal", {(documents / "evil.command").string()}, ""}}},
      {K::web, {}, std::nullopt, {}},
  };
  auto notes = make();
  for (const auto& c : cases) {
    Note note;
    note.id = platform().random.uuid();
    note.text = "a note";
    note.origin.kind = c.kind;
    note.origin.bundleID = c.bundleID;
    note.origin.url = c.url;
    notes->store().insert(note);
    const std::size_t before = sim().workspace().requests().size();
    notes->openOrigin(note.id);
    const std::vector<Request> made(
        sim().workspace().requests().begin() + static_cast<std::ptrdiff_t>(before),
        sim().workspace().requests().end());
    EXPECT_EQ(made, c.expected) << c.url.value_or("(none)");
  }
}

}  // namespace
}  // namespace moxel
