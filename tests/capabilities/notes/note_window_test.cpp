// A note window played with scripted hands on the simulated desktop: the strips move it, the
// grip resizes it down to its minimum, typing reaches the note, Return continues a list, a
// double-click adds the carried cards, and only pictures inside the attachments folder show.
#include "capabilities/notes/note_window.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "capabilities/notes/note_placement.h"
#include "capabilities/notes/notes_controller.h"
#include "core/key_codes.h"
#include "core/notes/note_file.h"
#include "core/text/utf8.h"
#include "kit/folders.h"
#include "kit/ui/theme.h"
#include "platform/key_events.h"
#include "support/files.h"
#include "support/sim_desktop_test.h"

namespace moxel {
namespace {

namespace fs = std::filesystem;
using ::testing::AllOf;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

constexpr double kScreenHeight = 900;

class NoteWindowTest : public SimDesktopTest {
 protected:
  NoteWindowTest()
      : log(platform().fileSystem, platform().clock, sim().locations().homeFolder()),
        notes(platform(), NoteStore::servicesOf(platform()), folder(), log) {}

  fs::path folder() { return sim().locations().homeFolder() / "Documents" / "Moxel Notes"; }

  // A note open at `frame` with `text`; its window.
  NoteWindow& open(std::string text, Rect frame = {300, 200, 392, 312}) {
    Note note;
    note.id = platform().random.uuid();
    note.text = std::move(text);
    note.createdAt = note.updatedAt = sim().clock().now();
    note.frame = frame;
    note.isOpen = true;
    notes.store().insert(note);
    notes.store().write(note.id);
    notes.restore();
    sim().scheduler().advance(0);
    id = note.id;
    return *notes.window(note.id);
  }

  // A point given in the window's own points (top-left origin), on the screen.
  Point onScreen(const NoteWindow& w, Point local) {
    const Rect frame = w.window().frame();
    return {frame.x + local.x, kScreenHeight - frame.maxY() + local.y};
  }
  Point center(Rect r) { return {r.x + r.width / 2, r.y + r.height / 2}; }
  // Where, in the window's points, the first line's caret stands after `before` in the body face.
  double afterPlainText(const NoteWindow& w, const char* before) {
    const TextStyle body{noteTextAttributes(MarkdownStyler::base()).font};
    return w.layout().text.x +
           sim().panels().textMeasurer().measure(before, body, std::nullopt).width;
  }

  sim::SimInput& hands() { return sim().desktop().input(); }
  void run() { sim().scheduler().advance(0.1); }

  void writePicture(const fs::path& path, int width, int height) {
    const auto png = platform().imageCodec.encodePNG(
        Image(width, height, std::vector<std::uint32_t>(width * height, 0xFF884422u)), 1);
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(png->data()),
               static_cast<std::streamsize>(png->size()));
  }

  // The first shape under the node tagged `tag`: the card's plate under "note.card".
  static const LaidOutView* shapeUnder(const LaidOutView* node) {
    if (!node) return nullptr;
    if (node->view->as<View::ShapeView>()) return node;
    for (const LaidOutView& child : node->children)
      if (const LaidOutView* found = shapeUnder(&child)) return found;
    return nullptr;
  }
  // The plate as the window shows it now, and as the body would draw it this instant.
  std::optional<Rect> shownPlate(const NoteWindow& w) {
    const LaidOutView* content = sim().panels().laidOutContent(w.window().windowId());
    const LaidOutView* plate = content ? shapeUnder(content->find("note.card")) : nullptr;
    if (!plate) return std::nullopt;
    return plate->frame;
  }
  Rect plateNow(const NoteWindow& w) {
    const LaidOutView tree =
        layoutView(w.body(), w.window().frame().size(), sim().panels().textMeasurer());
    const LaidOutView* plate = shapeUnder(tree.find("note.card"));
    return plate ? plate->frame : Rect{};
  }

  NoteLog log;
  NotesController notes;
  Uuid id;
};

// The note's parts reach the kit window's gestures: the header and footer strips move the
// window, the grip resizes it with the top-left corner held and never below 278 × 208, and the
// store keeps every frame.
TEST_F(NoteWindowTest, TheStripsMoveAndTheGripResizesAndTheStoreKeepsTheFrame) {
  const struct {
    const char* part;
    double fromLeft;  // where along the part the press lands; its middle when negative
    Point by;
    Rect frame;
  } cases[] = {
      {"header", 150, {40, 30}, {340, 170, 392, 312}},
      {"footer", 120, {-10, -10}, {290, 210, 392, 312}},
      {"grip", -1, {100, 50}, {300, 150, 492, 362}},
      {"grip", -1, {-1000, -1000}, {300, 304, 278, 208}},
      {"grip", -1, {0, 0}, {300, 200, 392, 312}},
  };
  for (const auto& c : cases) {
    NoteWindow& w = open("text", {300, 200, 392, 312});
    const NoteWindow::Layout l = w.layout();
    const std::string part = c.part;
    const Rect rect = part == "header" ? l.header : part == "footer" ? l.footer : l.grip;
    const Point from =
        onScreen(w, {c.fromLeft < 0 ? center(rect).x : rect.x + c.fromLeft, center(rect).y});
    hands().drag(from, {from.x + c.by.x, from.y + c.by.y});
    run();
    EXPECT_EQ(w.window().frame(), c.frame) << c.part << " " << c.by.x;
    EXPECT_EQ(notes.store().note(id)->frame, c.frame) << c.part << " " << c.by.x;
    notes.putAway(id);
    run();
  }
}

// A note taller than its window scrolls under the wheel, never past either end of the text.
TEST_F(NoteWindowTest, ALongNoteScrollsUnderTheWheelWithinItsEnds) {
  std::string text;
  for (int i = 1; i <= 40; ++i) text += "line " + std::to_string(i) + (i < 40 ? "\n" : "");
  NoteWindow& w = open(text);
  const double visible = w.layout().text.height;
  const double content = w.textContentHeight();
  ASSERT_GT(content, 3 * visible);
  const double end = content - visible;
  hands().moveTo(onScreen(w, center(w.layout().text)));
  run();
  const struct {
    double deltaY;
    double offset;
  } steps[] = {
      {-100, 100},  // the content moves up: further into the text
      {-50, 150},  {+30, 120}, {+1000, 0}, {-100000, end}, {-10, end}, {+40, end - 40},
  };
  for (const auto& step : steps) {
    hands().scroll(0, step.deltaY);
    run();
    EXPECT_NEAR(w.scrollOffset(), step.offset, 1e-9) << step.deltaY;
  }
  // Outside the text (on the header) the wheel scrolls nothing.
  hands().moveTo(onScreen(w, center(w.layout().header)));
  hands().scroll(0, 100);
  run();
  EXPECT_NEAR(w.scrollOffset(), end - 40, 1e-9);
  // A short note does not scroll at all.
  NoteWindow& shortNote = open("one line", {800, 200, 392, 312});
  EXPECT_LT(shortNote.textContentHeight(), shortNote.layout().text.height);
  hands().moveTo(onScreen(shortNote, center(shortNote.layout().text)));
  hands().scroll(0, -100);
  run();
  EXPECT_EQ(shortNote.scrollOffset(), 0);
}

// A click in a scrolled note puts the caret under the pointer, in the line shown there; typing
// and moving the caret after scrolling it out of sight bring it back into view.
TEST_F(NoteWindowTest, TheCaretLandsUnderTheClickAndStaysInSightWhenScrolled) {
  std::string text;
  for (int i = 1; i <= 40; ++i) text += "line " + std::to_string(i) + (i < 40 ? "\n" : "");
  NoteWindow& w = open(text);
  const NoteWindow::Layout l = w.layout();
  const auto caret = [&]() -> std::optional<Rect> {
    const LaidOutView* content = sim().panels().laidOutContent(w.window().windowId());
    const LaidOutView* found = content ? content->find("note.caret") : nullptr;
    if (!found) return std::nullopt;
    return found->frame;
  };
  const auto lineOfCaret = [&] {
    const std::string& t = w.model().text();
    const auto at = static_cast<std::size_t>(w.editor().textView().selection().location);
    return 1 + std::count(t.begin(), t.begin() + static_cast<std::ptrdiff_t>(at), '\n');
  };
  hands().moveTo(onScreen(w, center(l.text)));
  hands().scroll(0, -300);
  run();
  ASSERT_NEAR(w.scrollOffset(), 300, 1e-9);
  const double clickY = l.text.y + 40;
  hands().click(onScreen(w, {l.text.x + 200, clickY}));
  run();
  ASSERT_TRUE(caret());
  // Between two lines a click counts for the line above, as far as the gap between them.
  EXPECT_LE(caret()->y, clickY);
  EXPECT_GE(caret()->maxY() + markdownParagraphSpacing + markdownLineSpacing, clickY);
  const auto clickedLine = lineOfCaret();
  EXPECT_GT(clickedLine, 10);
  // The caret is at the end of the line it landed in.
  EXPECT_EQ(w.editor().textView().selection().location,
            static_cast<std::int32_t>(text.find("line " + std::to_string(clickedLine)) + 5 +
                                      std::to_string(clickedLine).size()));

  // Scrolled away, the caret is out of sight; typing brings it back into view.
  hands().scroll(0, +1000);
  run();
  EXPECT_EQ(w.scrollOffset(), 0);
  hands().type("!");
  run();
  ASSERT_TRUE(caret());
  EXPECT_GE(caret()->y, l.text.y);
  EXPECT_LE(caret()->maxY(), l.text.maxY() + 1e-9);
  EXPECT_GT(w.scrollOffset(), 0);

  // At the end of the text, Return keeps the caret at the bottom of the view as the text grows.
  hands().scroll(0, -100000);
  run();
  hands().click(onScreen(w, {l.text.x + 200, l.text.maxY() - 2}));
  run();
  const double atEnd = w.scrollOffset();
  for (int i = 0; i < 3; ++i) hands().keyDown(key_code::returnKey);
  run();
  EXPECT_GT(w.scrollOffset(), atEnd);
  ASSERT_TRUE(caret());
  EXPECT_GE(caret()->y, l.text.y);
  EXPECT_LE(caret()->maxY(), l.text.maxY() + 1e-9);
  // Scrolled back to the top, an arrow key moves the caret and the view follows it.
  hands().scroll(0, +100000);
  run();
  EXPECT_EQ(w.scrollOffset(), 0);
  hands().keyDown(key_code::leftArrow);
  run();
  EXPECT_GT(w.scrollOffset(), 0);
  ASSERT_TRUE(caret());
  EXPECT_GE(caret()->y, l.text.y);
  EXPECT_LE(caret()->maxY(), l.text.maxY() + 1e-9);
}

TEST_F(NoteWindowTest, TypingReachesTheNoteAndReturnContinuesTheList) {
  NoteWindow& w = open("");
  hands().click(onScreen(w, center(w.layout().text)));
  run();
  hands().type("# Plan");
  hands().keyDown(key_code::returnKey);
  hands().type("- milk");
  hands().keyDown(key_code::returnKey);
  hands().type("eggs");
  run();
  EXPECT_EQ(w.model().text(), "# Plan\n- milk\n- eggs");
  EXPECT_EQ(notes.store().note(id)->text, "# Plan\n- milk\n- eggs");
  EXPECT_THAT(w.describe(), Contains("| - eggs"));

  hands().keyDown(6, modifier::command);  // ⌘Z takes the last typing back
  run();
  EXPECT_THAT(w.model().text(), ::testing::StartsWith("# Plan\n- milk"));
  EXPECT_THAT(w.model().text(), Not(HasSubstr("eggs")));
}

// A window keeps the layout of each line of its text from change to change. After every edit,
// undo, picture and resize, the text it shows, and where its lines wrap, is what a note opened
// afresh on the same text and size shows.
TEST_F(NoteWindowTest, TheShownTextFollowsEveryEditUndoPictureAndResize) {
  writePicture(folder() / "attachments" / "shot.png", 200, 100);
  NoteWindow& w =
      open("# Plan\nfirst words of a line long enough to wrap in a note this narrow\n- milk\nlast");
  const Uuid editing = id;
  // Each piece of text shown, with its place inside the text area.
  const auto shownText = [&](const NoteWindow& window) {
    std::vector<std::pair<std::string, Rect>> pieces;
    const LaidOutView* content = sim().panels().laidOutContent(window.window().windowId());
    const LaidOutView* area = content ? content->find("note.text") : nullptr;
    if (!area) return pieces;
    const std::function<void(const LaidOutView&)> walk = [&](const LaidOutView& node) {
      if (const auto* text = node.view->as<View::Text>()) {
        pieces.push_back({text->string,
                          {node.frame.x - area->frame.x, node.frame.y - area->frame.y,
                           node.frame.width, node.frame.height}});
      }
      for (const LaidOutView& child : node.children) walk(child);
    };
    walk(*area);
    return pieces;
  };
  const auto expectAsFresh = [&](const std::string& step) {
    run();
    const Rect frame = w.window().frame();
    NoteWindow& fresh = open(w.model().text(), {frame.x + 500, frame.y, frame.width, frame.height});
    run();
    EXPECT_EQ(fresh.window().frame().size(), frame.size()) << step;
    EXPECT_FALSE(shownText(w).empty()) << step;
    EXPECT_EQ(shownText(w), shownText(fresh)) << step;
    EXPECT_EQ(w.textContentHeight(), fresh.textContentHeight()) << step;
    EXPECT_EQ(w.describe().size(), fresh.describe().size()) << step;
    notes.deleteNote(id);
    run();
    id = editing;
  };
  expectAsFresh("opened");

  // At the end of the wrapped line: more words wrap it again.
  const Rect text = w.layout().text;
  hands().click(onScreen(w, {text.x + 2, text.y + 1}));
  run();
  hands().keyDown(key_code::downArrow);
  hands().keyDown(key_code::downArrow);
  hands().type(" and then a few more words");
  expectAsFresh("typed at a line's end");
  // A new line, styled as it is typed; then the closing marker taken away again.
  hands().keyDown(key_code::returnKey);
  hands().type("some **bold** words");
  expectAsFresh("typed a styled line");
  for (int i = 0; i < 8; ++i) hands().keyDown(key_code::deleteKey);
  expectAsFresh("deleted a marker");
  hands().keyDown(6, modifier::command);  // ⌘Z
  expectAsFresh("undone");
  // Deleting at a line's start joins it to the line above.
  hands().click(onScreen(w, {text.x + 2, text.y + 1}));
  run();
  hands().keyDown(key_code::downArrow);
  hands().keyDown(key_code::rightArrow);
  hands().keyDown(key_code::deleteKey);
  expectAsFresh("joined two lines");
  // A picture takes room from the text; the grip makes the note narrower, then wider.
  hands().type("![s](attachments/shot.png)");
  expectAsFresh("added a picture");
  const Point grip = onScreen(w, center(w.layout().grip));
  hands().drag(grip, {grip.x - 60, grip.y + 40});
  expectAsFresh("narrower");
  const Point moved = onScreen(w, center(w.layout().grip));
  hands().drag(moved, {moved.x + 150, moved.y});
  expectAsFresh("wider");
}

// A note far longer than its window lays out only the lines it shows and measures the rest
// between frames, and an edit lays out and looks for pictures only on the lines it touched. After
// each edit of a table, once every line is measured, the window draws the same pixels at the
// same place in the text as a note opened afresh on the same text, and the note, the store and
// the saved file hold the same bytes as the text the window shows.
TEST_F(NoteWindowTest, ALongNoteEditedLineByLineDrawsAndSavesWhatAFreshOneDoes) {
  writePicture(folder() / "attachments" / "shot.png", 200, 100);
  std::string text = "# Long note\n";
  for (int i = 0; i < 160; ++i) {
    text += i % 4 == 0   ? "- item " + std::to_string(i) + " with **bold** and `code` \xC3\xA9\n"
            : i % 4 == 1 ? "> a quote that runs on long enough to wrap in a note this narrow, " +
                               std::to_string(i) + "\n"
            : i % 4 == 2 ? "plain \xF0\x9F\x91\x8B words " + std::to_string(i) + "\n"
                         : "\n";
  }
  NoteWindow& w = open(text);
  const Uuid editing = id;
  ASSERT_FALSE(w.allLinesMeasured());
  const auto settle = [&](NoteWindow& window) {
    for (int i = 0; i < 4000 && !window.allLinesMeasured(); ++i)
      sim().scheduler().advance(NoteTextLines::kMeasureSliceSeconds);
    EXPECT_TRUE(window.allLinesMeasured());
  };
  settle(w);
  // Scrolled to the middle, where the edits happen.
  const Rect area = w.layout().text;
  hands().moveTo(onScreen(w, center(area)));
  hands().scroll(0, -2500);
  run();
  const std::u16string& shown = w.editor().text();
  const auto at = [&](std::u16string_view what) {
    return static_cast<std::int32_t>(shown.find(what));
  };
  const auto pixels = [&](const NoteWindow& window) {
    return sim().framebuffer().windowImage(window.window().windowId(), 2);
  };

  const struct {
    const char* step;
    std::function<void()> edit;
  } edits[] = {
      {"typed in a line",
       [&] {
         w.editor().textView().insertText(u"x", {at(u"item 80") + 4, 0});
       }},
      {"joined three lines",
       [&] {
         w.editor().textView().insertText(u"", {at(u"item 84") - 2, 130});
       }},
      {"pasted lines",
       [&] {
         w.editor().textView().insertText(u"## New\n**bold** \U0001F44B\n- [x] done\n",
                                          {at(u"item 100"), 0});
       }},
      {"added a picture",
       [&] {
         w.editor().textView().insertText(u"![s](attachments/shot.png)\n", {at(u"item 120"), 0});
       }},
      {"took the picture away",
       [&] {
         w.editor().textView().insertText(u"", {at(u"![s]"), 27});
       }},
      {"retitled",
       [&] {
         w.editor().textView().insertText(u"Renamed", {2, 4});
       }},
      {"undone", [&] { w.editor().textView().undo(); }},
      {"undone again", [&] { w.editor().textView().undo(); }},
      {"typed at the end",
       [&] {
         w.editor().textView().insertText(u"\nthe end",
                                          {static_cast<std::int32_t>(shown.size()), 0});
       }},
      {"deleted at the start",
       [&] {
         w.editor().textView().insertText(u"", {0, 2});
       }},
  };
  const Point away{5, 5};
  for (const auto& e : edits) {
    e.edit();
    const std::string bytes = toUtf8(w.editor().text());
    ASSERT_EQ(w.model().text(), bytes) << e.step;
    ASSERT_EQ(notes.store().note(editing)->text, bytes) << e.step;
    settle(w);
    // An undo selects again what the edit had replaced, and a fresh note selects nothing, so the
    // edited note lets its selection go before the two are compared.
    const StyledRange chosen = w.editor().textView().selection();
    w.editor().textView().setSelection({chosen.end(), 0});
    w.refresh();
    // The same note opened afresh beside it, with the same dates, scrolled to the same place.
    const Rect frame = w.window().frame();
    const double offset = w.scrollOffset();
    Note copy = w.model().note();
    copy.id = platform().random.uuid();
    copy.frame = {frame.x + 420, frame.y, frame.width, frame.height};
    copy.isOpen = true;
    notes.store().insert(copy);
    notes.restore();
    run();
    NoteWindow& fresh = *notes.window(copy.id);
    settle(fresh);
    hands().moveTo(onScreen(fresh, center(area)));
    hands().scroll(0, -offset);
    hands().moveTo(away);
    run();
    EXPECT_EQ(fresh.scrollOffset(), offset) << e.step;
    EXPECT_EQ(w.textContentHeight(), fresh.textContentHeight()) << e.step;
    EXPECT_EQ(w.describe(), fresh.describe()) << e.step;
    const auto edited = pixels(w), afresh = pixels(fresh);
    ASSERT_TRUE(edited && afresh) << e.step;
    EXPECT_TRUE(samePixels(*edited, *afresh)) << e.step;
    notes.deleteNote(copy.id);
    run();
  }
  // The typed text reaches the disk once typing rests, whole.
  sim().scheduler().advance(1);
  const auto file = notes.store().files().find(editing);
  ASSERT_NE(file, notes.store().files().end());
  EXPECT_EQ(NoteFile::parse(readFile(file->second)).body, toUtf8(w.editor().text()));
}

// The text is drawn in the faces the styler asks for: a code span in the monospaced face a
// point and a half smaller, italic and quoted text slanted by their own amounts, the rest
// upright in the body face.
TEST_F(NoteWindowTest, CodeIsDrawnMonospacedAndItalicAndQuotedTextSlanted) {
  NoteWindow& w = open("run `make` and *then* rest\n> quoted words");
  std::map<std::string, Font> drawn;
  const LaidOutView* content = sim().panels().laidOutContent(w.window().windowId());
  const LaidOutView* area = content ? content->find("note.text") : nullptr;
  ASSERT_NE(area, nullptr);
  const std::function<void(const LaidOutView&)> walk = [&](const LaidOutView& node) {
    if (const auto* text = node.view->as<View::Text>()) drawn[text->string] = text->style.font;
    for (const LaidOutView& child : node.children) walk(child);
  };
  walk(*area);
  const struct {
    const char* piece;
    bool monospaced;
    double obliqueness;
    double size;
  } cases[] = {
      {"run ", false, 0, 14},    {"make", true, 0, 12.5},           {" and ", false, 0, 14},
      {"then", false, 0.14, 14}, {"quoted words", false, 0.12, 14},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(drawn.contains(c.piece)) << c.piece;
    EXPECT_EQ(drawn[c.piece].monospaced, c.monospaced) << c.piece;
    EXPECT_DOUBLE_EQ(drawn[c.piece].obliqueness, c.obliqueness) << c.piece;
    EXPECT_DOUBLE_EQ(drawn[c.piece].size, c.size) << c.piece;
  }
}

// A long line wraps to the note's width; a click on its second part lands there, and a click
// below the text puts the caret at its end.
TEST_F(NoteWindowTest, ClicksLandWhereTheWrappedTextIsDrawn) {
  NoteWindow& w = open("first words of a line long enough to wrap in a note this narrow\nlast");
  const Rect text = w.layout().text;
  hands().click(onScreen(w, {text.x + 1, text.y + 20 + 2}));
  run();
  hands().type("X");
  run();
  const std::size_t at = w.model().text().find('X');
  ASSERT_NE(at, std::string::npos);
  EXPECT_GT(at, 10u);
  EXPECT_LT(at, w.model().text().find('\n'));

  hands().click(onScreen(w, {text.x + 5, text.maxY() - 2}));
  run();
  hands().type("!");
  run();
  EXPECT_EQ(w.model().text().back(), '!');
}

// A drag in the text selects from where it began to the pointer, either way, and the selection
// is drawn behind the text; a click afterwards puts a plain caret back.
TEST_F(NoteWindowTest, DraggingInTheTextSelectsFromWhereItBegan) {
  NoteWindow& w = open("alpha beta gamma\nsecond line");
  const Rect text = w.layout().text;
  const auto x = [&](const char* before) { return afterPlainText(w, before); };
  const double firstLine = text.y + 8;
  const struct {
    Point from, to;
    StyledRange selected;
  } cases[] = {
      {{x("") + 0.5, firstLine}, {x("alpha beta"), firstLine}, {0, 10}},
      {{x("alpha beta") + 0.5, firstLine}, {x("alpha ") + 0.5, firstLine}, {6, 4}},
      {{x("alpha ") + 0.5, firstLine}, {x("sec"), firstLine + 20}, {6, 14}},
  };
  const auto selectionShown = [&] {
    const LaidOutView* content = sim().panels().laidOutContent(w.window().windowId());
    return content ? content->findAll("note.selection").size() : 0u;
  };
  for (const auto& c : cases) {
    // Apart in time, so no press counts as a second click of the one before.
    sim().scheduler().advance(1);
    hands().drag(onScreen(w, c.from), onScreen(w, c.to));
    run();
    EXPECT_EQ(w.editor().textView().selection(), c.selected) << c.selected.location;
    EXPECT_GT(selectionShown(), 0u) << c.selected.location;
  }
  EXPECT_EQ(selectionShown(), 2u) << "a selection over a line break is drawn on both lines";
  sim().scheduler().advance(1);
  hands().click(onScreen(w, {x("alpha") + 0.5, firstLine}));
  run();
  EXPECT_EQ(w.editor().textView().selection(), (StyledRange{5, 0}));
  EXPECT_EQ(selectionShown(), 0u);
  EXPECT_EQ(w.model().text(), "alpha beta gamma\nsecond line");
}

// Carrying nothing, a double-click selects the word under the pointer, also on the trailing half
// of a word's last letter; on a space it selects the space. The text stays as it was.
TEST_F(NoteWindowTest, ADoubleClickWithNothingToAddSelectsTheWord) {
  NoteWindow& w = open("alpha beta gamma");
  const Rect text = w.layout().text;
  const auto x = [&](const char* before) { return afterPlainText(w, before); };
  const struct {
    double x;
    StyledRange word;
  } cases[] = {
      {x("") + 1, {0, 5}},
      {x("alpha") - 1, {0, 5}},
      {x("alpha") + 1, {5, 1}},
      {x("alpha be"), {6, 4}},
      {x("alpha beta gamma") - 1, {11, 5}},
  };
  for (const auto& c : cases) {
    sim().scheduler().advance(1);
    hands().doubleClick(onScreen(w, {c.x, text.y + 8}));
    run();
    EXPECT_EQ(w.editor().textView().selection(), c.word) << c.x - text.x;
  }
  EXPECT_EQ(w.model().text(), "alpha beta gamma");
}

TEST_F(NoteWindowTest, ADoubleClickInTheTextAddsTheCarriedCards) {
  NoteWindow& w = open("Shots:");
  std::vector<HeldScreenshot> cards{HeldScreenshot(
      platform().random.uuid(), Image(20, 10, std::vector<std::uint32_t>(200, 0xFF000000u)), 1,
      sim().clock().now(), false, 0, std::nullopt, std::nullopt)};
  notes.carriedScreenshots = [&] { return cards; };
  std::vector<Uuid> taken;
  notes.onScreenshotsTaken = [&](const std::vector<Uuid>& ids) { taken = ids; };

  // The header is no place to add: a double-click there adds nothing.
  hands().doubleClick(onScreen(w, {w.layout().header.x + 150, center(w.layout().header).y}));
  run();
  EXPECT_EQ(w.model().text(), "Shots:");
  EXPECT_TRUE(notes.textContainsPoint({w.window().frame().x + center(w.layout().text).x,
                                       w.window().frame().maxY() - center(w.layout().text).y}));
  EXPECT_FALSE(notes.textContainsPoint({w.window().frame().x + w.layout().header.x + 150,
                                        w.window().frame().maxY() - center(w.layout().header).y}));

  hands().doubleClick(onScreen(w, center(w.layout().text)));
  run();
  ASSERT_EQ(taken.size(), 1u);
  EXPECT_THAT(
      w.model().text(),
      ::testing::MatchesRegex("Shots:\n!\\[screenshot\\]\\(attachments/shot-[0-9a-f]{8}\\.png\\)"));
  EXPECT_THAT(w.describe(), Contains(::testing::StartsWith("thumbnail shot-")));
}

// The thumbnails a window is described with are the ones it draws: a picture whose file comes
// only after the window was drawn is told once the window draws it, at its next refresh.
TEST_F(NoteWindowTest, TheToldThumbnailsAreTheDrawnOnes) {
  writePicture(folder() / "attachments" / "wide.png", 100, 10);
  NoteWindow& w = open("![a](attachments/wide.png)\n![b](attachments/late.png)");
  const auto told = [&] {
    std::vector<std::string> thumbnails;
    for (const std::string& line : w.describe())
      if (line.starts_with("thumbnail ")) thumbnails.push_back(line);
    return thumbnails;
  };
  const auto drawn = [&] {
    const LaidOutView* content = sim().panels().laidOutContent(w.window().windowId());
    return content ? content->findAll("note.thumbnail").size() : 0u;
  };
  EXPECT_THAT(told(), ElementsAre("thumbnail wide.png 270x27"));
  EXPECT_EQ(drawn(), 1u);

  writePicture(folder() / "attachments" / "late.png", 10, 20);
  run();
  EXPECT_THAT(told(), ElementsAre("thumbnail wide.png 270x27"));
  EXPECT_EQ(drawn(), 1u);

  hands().moveTo(onScreen(w, center(w.layout().header)));
  run();
  EXPECT_THAT(told(), ElementsAre("thumbnail wide.png 270x27", "thumbnail late.png 32x64"));
  EXPECT_EQ(drawn(), 2u);
}

// Only pictures inside the notes folder's attachments folder are shown or opened: a link out of
// it, however written, shows nothing and opens nothing.
TEST_F(NoteWindowTest, OnlyPicturesInsideTheAttachmentsFolderShow) {
  writePicture(folder() / "attachments" / "wide.png", 100, 10);
  writePicture(folder() / "attachments" / "tall.png", 10, 20);
  const fs::path secret = sim().locations().homeFolder() / "Pictures" / "secret.png";
  writePicture(secret, 10, 10);
  fs::create_symlink(secret, folder() / "attachments" / "link.png");
  NoteWindow& w = open(
      "![a](attachments/wide.png) ![b](attachments/tall.png)\n"
      "![x](../../Pictures/secret.png)\n"
      "![y](attachments/../../../Pictures/secret.png)\n"
      "![z](" +
      secret.string() +
      ")\n"
      "![l](attachments/link.png)\n"
      "![g](attachments/gone.png)\n"
      "![w](https://example.com/a.png)");
  const auto lines = w.describe();
  EXPECT_THAT(lines, Contains("thumbnail wide.png 270x27"));
  EXPECT_THAT(lines, Contains("thumbnail tall.png 32x64"));
  EXPECT_THAT(lines, Not(Contains(AllOf(StartsWith("thumbnail"), HasSubstr("secret")))));
  EXPECT_THAT(lines, Not(Contains(AllOf(StartsWith("thumbnail"), HasSubstr("link.png")))));
  ASSERT_EQ(w.layout().pictures.size(), 2u);

  // A double-click on a thumbnail opens that file, and only such a file.
  hands().doubleClick(onScreen(w, center(w.layout().pictures[0].first)));
  run();
  EXPECT_THAT(sim().workspace().openedURLs(),
              ElementsAre(folderURL(folder() / "attachments" / "wide.png")));
}

TEST_F(NoteWindowTest, TheLabelSaysCreatedUntilTheFirstEditAndKeepsTime) {
  NoteWindow& w = open("");
  EXPECT_EQ(w.describe().back(), "label \"Created just now\"");
  sim().scheduler().advance(120);
  EXPECT_EQ(w.describe().back(), "label \"Created 2 minutes ago\"");
  w.model().setText("typed", sim().clock().now());
  EXPECT_EQ(w.describe().back(), "label \"Edited just now\"");
}

// The footer's label is shown afresh every 30 s without any edit.
TEST_F(NoteWindowTest, TheShownLabelMovesOnWithoutAnEdit) {
  NoteWindow& w = open("");
  const auto shownLabel = [&] {
    const LaidOutView* content = sim().panels().laidOutContent(w.window().windowId());
    const LaidOutView* label = content ? content->find("note.edited") : nullptr;
    const auto* text = label ? label->view->as<View::Text>() : nullptr;
    return text ? text->string : std::string("(none)");
  };
  EXPECT_EQ(shownLabel(), "Created just now");
  sim().scheduler().advance(59);
  EXPECT_EQ(shownLabel(), "Created just now");
  sim().scheduler().advance(31);
  EXPECT_EQ(shownLabel(), "Created 1 minute ago");
}

TEST_F(NoteWindowTest, SettingTheSameTextChangesNothing) {
  NoteWindow& w = open("same");
  int told = 0;
  w.model().onChange = [&](const Note&, const TextSplice&) { ++told; };
  const Date before = w.model().note().updatedAt;
  sim().scheduler().advance(5);
  w.model().setText("same", sim().clock().now());
  w.model().replaceText({1, 2, "am"}, sim().clock().now());
  w.model().replaceText({3, 5, "x"}, sim().clock().now());  // past the end: refused
  EXPECT_EQ(told, 0);
  EXPECT_EQ(w.model().note().updatedAt, before);
  w.model().setText("other", sim().clock().now());
  EXPECT_EQ(told, 1);
  EXPECT_EQ(w.model().note().updatedAt, sim().clock().now());
  w.model().replaceText({1, 0, "n"}, sim().clock().now());
  EXPECT_EQ(told, 2);
  EXPECT_EQ(w.model().text(), "onther");
}

// A watcher of the window looks at it again only when its count of changes moved: the count
// moves with what the window tells (its text, its thumbnails, its label as drawn) and stays while
// the pointer, the wheel or a refresh only change how it shows.
TEST_F(NoteWindowTest, TheCountOfChangesMovesWithWhatTheWindowTells) {
  std::string text = "![a](attachments/late.png)";
  for (int i = 1; i <= 40; ++i) text += "\nline " + std::to_string(i);
  NoteWindow& w = open(text);
  const struct {
    const char* step;
    std::function<void()> act;
    bool tells;
  } steps[] = {
      {"the pointer comes over the text",
       [&] {
         hands().moveTo(onScreen(w, center(w.layout().text)));
         run();
       },
       false},
      {"the wheel scrolls the text",
       [&] {
         hands().scroll(0, -100);
         run();
       },
       false},
      {"a picture arrives and is drawn at the next refresh",
       [&] {
         writePicture(folder() / "attachments" / "late.png", 10, 20);
         sim().scheduler().advance(NoteWindow::kLabelRefreshSeconds);
       },
       true},
      {"a key typed",
       [&] {
         hands().click(onScreen(w, center(w.layout().text)));
         hands().type("x");
         run();
       },
       true},
      // The label already says "Edited": only the text tells this one.
      {"another key typed",
       [&] {
         hands().type("y");
         run();
       },
       true},
      {"the label drawn again the same",
       [&] { sim().scheduler().advance(NoteWindow::kLabelRefreshSeconds); }, false},
      {"the label drawn a minute on",
       [&] { sim().scheduler().advance(2 * NoteWindow::kLabelRefreshSeconds); }, true},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.step);
    const std::uint64_t changes = w.shownChanges();
    const std::vector<std::string> told = w.describe();
    step.act();
    EXPECT_EQ(w.shownChanges() != changes, step.tells);
    EXPECT_EQ(w.describe() != told, step.tells);
  }
  EXPECT_THAT(w.describe(), Contains("thumbnail late.png 32x64"));
  EXPECT_EQ(w.describe().back(), "label \"Edited 1 minute ago\"");
}

// The two header buttons show only while the pointer is over the note.
TEST_F(NoteWindowTest, TheHeaderButtonsShowWhileThePointerIsOverTheNote) {
  NoteWindow& w = open("text");
  const auto buttonsShown = [&] {
    const LaidOutView* content = sim().panels().laidOutContent(w.window().windowId());
    return content && content->find("note.putAway") && content->find("note.delete");
  };
  EXPECT_FALSE(buttonsShown());
  hands().moveTo(onScreen(w, center(w.layout().text)));
  run();
  EXPECT_TRUE(buttonsShown());
  hands().moveTo(onScreen(w, {5, 5}));  // the transparent margin is not the note
  run();
  EXPECT_FALSE(buttonsShown());
}

// A note that opens under the resting pointer, as a new note does under the pill just clicked,
// shows its buttons at once; one that opens elsewhere does not.
TEST_F(NoteWindowTest, TheHeaderButtonsShowWhenANoteOpensUnderThePointer) {
  const auto buttonsShown = [&](const NoteWindow& w) {
    const LaidOutView* content = sim().panels().laidOutContent(w.window().windowId());
    return content && content->find("note.putAway") && content->find("note.delete");
  };
  hands().moveTo({700, 300});
  run();
  notes.create(platform().displays.windowSystemFromGlobal(Point{700, 300}), NoteOrigin{});
  sim().scheduler().advance(0);
  ASSERT_EQ(notes.open().size(), 1u);
  const NoteWindow& created = *notes.open().begin()->second;
  EXPECT_TRUE(created.hovering());
  EXPECT_TRUE(buttonsShown(created));

  NoteWindow& away = open("elsewhere", {100, 100, 392, 312});
  EXPECT_FALSE(away.hovering());
  EXPECT_FALSE(buttonsShown(away));
}

// The put-away button closes the window from inside its own press.
TEST_F(NoteWindowTest, ThePutAwayButtonClosesTheWindowFromItsOwnPress) {
  NoteWindow& w = open("keep me");
  const Point button = onScreen(w, center(w.layout().putAwayButton));
  hands().click(button);
  run();
  EXPECT_EQ(notes.window(id), nullptr);
  ASSERT_NE(notes.store().note(id), nullptr);
  EXPECT_FALSE(notes.store().note(id)->isOpen);
}

// A new note's plate opens from the pill's size, each side on its own spring, pinned to the
// card's top-left corner, and the window draws it afresh until it is at rest; a restored note is
// at full size at once.
TEST_F(NoteWindowTest, ANewNotesCardGrowsInFromThePill) {
  notes.create({400, 400}, NoteOrigin{});
  ASSERT_EQ(notes.open().size(), 1u);
  NoteWindow& w = *notes.open().begin()->second;
  const Rect card = w.layout().card;
  const double start = sim().clock().monotonicSeconds();
  EXPECT_TRUE(w.isGrowing());
  for (const double at : {0.0, 0.05, 0.1, 0.25, 0.4}) {
    sim().scheduler().advance(start + at - sim().clock().monotonicSeconds());
    const NotePlate expected = notePlateAt(card.size(), at);
    const Rect plate = plateNow(w);
    EXPECT_EQ(plate.x, card.x) << at;
    EXPECT_EQ(plate.y, card.y) << at;
    EXPECT_NEAR(plate.width, expected.size.width, 0.01) << at;
    EXPECT_NEAR(plate.height, expected.size.height, 0.01) << at;
  }
  sim().scheduler().advance(1);
  EXPECT_FALSE(w.isGrowing());
  EXPECT_EQ(shownPlate(w), card);

  NoteWindow& restored = open("written");
  EXPECT_FALSE(restored.isGrowing());
  EXPECT_EQ(shownPlate(restored), restored.layout().card);
}

// The origin chip shows the desktop's symbol for a desktop note, the icon of the installed
// application for one made in an application or on a web page, and the globe when that
// application is not installed or has no icon.
TEST_F(NoteWindowTest, TheOriginChipShowsTheApplicationsIcon) {
  sim().workspace().installApplication("com.example.Editor", "/Applications/Editor.app",
                                       Image(2, 2, std::vector<std::uint32_t>(4, 0xFF445566u)));
  sim().workspace().installApplication("com.example.Plain", "/Applications/Plain.app");
  using K = NoteOrigin::Kind;
  const struct {
    K kind;
    std::optional<std::string> bundleID;
    std::string shows;
  } cases[] = {
      {K::desktop, {}, "note.origin.desktop"},
      {K::desktop, "com.example.Editor", "note.origin.desktop"},
      {K::app, "com.example.Editor", "note.origin.icon"},
      {K::web, "com.example.Editor", "note.origin.icon"},
      {K::app, "com.example.Missing", "note.origin.globe"},
      {K::app, "com.example.Plain", "note.origin.globe"},
      {K::web, {}, "note.origin.globe"},
  };
  for (const auto& c : cases) {
    Note note;
    note.id = platform().random.uuid();
    note.text = "from somewhere";
    note.createdAt = note.updatedAt = sim().clock().now();
    note.frame = {300, 200, 392, 312};
    note.isOpen = true;
    note.origin.kind = c.kind;
    note.origin.appName = "Editor";
    note.origin.bundleID = c.bundleID;
    notes.store().insert(note);
    notes.restore();
    run();
    NoteWindow* w = notes.window(note.id);
    ASSERT_NE(w, nullptr);
    const LaidOutView* content = sim().panels().laidOutContent(w->window().windowId());
    ASSERT_NE(content, nullptr);
    const LaidOutView* chip = content->find("note.origin");
    ASSERT_NE(chip, nullptr);
    for (const char* tag : {"note.origin.desktop", "note.origin.icon", "note.origin.globe"})
      EXPECT_EQ(chip->find(tag) != nullptr, c.shows == tag) << c.bundleID.value_or("none") << tag;
    if (const LaidOutView* icon = chip->find("note.origin.icon")) {
      EXPECT_EQ(icon->frame.size(), (Size{14, 14}));
    }
    notes.deleteNote(note.id);
  }
}

// Resting on a part of the note for a moment shows what it says of itself: the buttons what
// they do, the chip where the note was made, the edited label both of its dates on two lines.
TEST_F(NoteWindowTest, ThePartsOfTheNoteShowTheirTooltips) {
  Note note;
  note.id = platform().random.uuid();
  note.text = "from the editor";
  note.createdAt = note.updatedAt = sim().clock().now();
  note.frame = {300, 200, 392, 312};
  note.isOpen = true;
  note.origin.kind = NoteOrigin::Kind::app;
  note.origin.appName = "Editor";
  note.origin.windowTitle = "Trip plan.txt";
  notes.store().insert(note);
  notes.restore();
  run();
  NoteWindow& w = *notes.window(note.id);
  const NoteWindow::Layout l = w.layout();
  const auto restOn = [&](const std::function<Point()>& where) {
    // The pointer comes over the note first, which shows the header's buttons.
    hands().moveTo(onScreen(w, center(l.text)));
    run();
    hands().moveTo(onScreen(w, where()));
    sim().scheduler().advance(1.5);
    return sim().windows().shownToolTip();
  };
  const auto label = [&] {
    const LaidOutView* content = sim().panels().laidOutContent(w.window().windowId());
    const LaidOutView* found = content ? content->find(NoteWindow::kEditedTag) : nullptr;
    return found ? center(found->restingFrame) : Point{};
  };
  EXPECT_EQ(restOn([&] { return center(l.putAwayButton); }),
            "Put away (find it again in the menu bar)");
  EXPECT_EQ(restOn([&] { return center(l.deleteButton); }), "Delete note");
  EXPECT_EQ(restOn([&] { return center(l.chip); }), "Editor\nTrip plan.txt");
  EXPECT_EQ(restOn(label), "Created Jan 5, 2026, 2:00\u202FPM\nEdited Jan 5, 2026, 2:00\u202FPM");
  // Two hours later an edit moves the second date only.
  sim().scheduler().advance(2 * 3600);
  w.editor().textView().insertText(u"!", {0, 0});
  run();
  EXPECT_EQ(restOn(label), "Created Jan 5, 2026, 2:00\u202FPM\nEdited Jan 5, 2026, 4:00\u202FPM");
}

// While the pointer is over the note both header buttons show, muted; the one under the pointer
// shows its circle and full colour.
TEST_F(NoteWindowTest, AHeaderButtonLightsOnlyUnderThePointer) {
  NoteWindow& w = open("text");
  const NoteWindow::Layout l = w.layout();
  // Whether the button shows its circle, and the colour of its symbol.
  const auto look = [&](const char* tag) -> std::pair<bool, std::optional<Color>> {
    const LaidOutView* content = sim().panels().laidOutContent(w.window().windowId());
    const LaidOutView* button = content ? content->find(tag) : nullptr;
    if (!button) return {false, std::nullopt};
    bool circle = false;
    std::optional<Color> ink;
    const std::function<void(const LaidOutView&)> visit = [&](const LaidOutView& node) {
      if (const auto* s = node.view->as<View::ShapeView>()) {
        if (s->shape == Shape::circle()) {
          circle = true;
        } else if (!ink) {
          for (const Paint& paint : s->fills)
            if (const auto* color = std::get_if<Color>(&paint)) ink = *color;
          for (const Stroke& stroke : s->strokes)
            if (const auto* color = std::get_if<Color>(&stroke.paint)) ink = *color;
        }
      }
      for (const LaidOutView& child : node.children) visit(child);
    };
    visit(*button);
    return {circle, ink};
  };
  const std::pair<bool, std::optional<Color>> lit{true, Theme::text}, muted{false, Theme::muted};
  hands().moveTo(onScreen(w, center(l.text)));
  run();
  EXPECT_EQ(look(NoteWindow::kDeleteTag), muted);
  EXPECT_EQ(look(NoteWindow::kPutAwayTag), muted);
  hands().moveTo(onScreen(w, center(l.putAwayButton)));
  run();
  EXPECT_EQ(look(NoteWindow::kDeleteTag), muted);
  EXPECT_EQ(look(NoteWindow::kPutAwayTag), lit);
  hands().moveTo(onScreen(w, center(l.deleteButton)));
  run();
  EXPECT_EQ(look(NoteWindow::kDeleteTag), lit);
  EXPECT_EQ(look(NoteWindow::kPutAwayTag), muted);
  hands().moveTo(onScreen(w, center(l.header)));
  run();
  EXPECT_EQ(look(NoteWindow::kDeleteTag), muted);
}

// Once a note has the keyboard, a click in another application's window takes it away: what is
// typed then, and a paste, go to that application and the note and its file stay as they were,
// until a click back in the note takes the keyboard again.
TEST_F(NoteWindowTest, AClickInAnotherApplicationTakesTheKeyboardFromTheNote) {
  auto& editor = sim().apps().addTextEditor({.window = {900, 100, 300, 200}, .frontmost = true});
  NoteWindow& w = open("note");
  const Point inText = onScreen(w, center(w.layout().text));
  hands().click(inText);
  run();
  hands().type("ab");
  sim().scheduler().advance(1);
  ASSERT_EQ(w.model().text(), "noteab");
  const auto file = notes.store().files().find(id);
  ASSERT_NE(file, notes.store().files().end());
  const std::string saved = readFile(file->second);

  hands().click({1000, 150});
  run();
  hands().type("zz");
  hands().keyDown(key_code::v, modifier::command);
  sim().scheduler().advance(1);
  EXPECT_FALSE(w.window().isKey());
  EXPECT_EQ(w.model().text(), "noteab");
  EXPECT_EQ(readFile(file->second), saved);
  EXPECT_THAT(editor.text(), HasSubstr("zz"));

  hands().click(inText);
  run();
  hands().type("c");
  run();
  EXPECT_TRUE(w.window().isKey());
  EXPECT_EQ(w.model().text(), "noteabc");
}

}  // namespace
}  // namespace moxel
