// The simulated applications as a paste meets them: what each does on command-V with text, an
// image or a file on the pasteboard, who reads what and when on virtual time, Right Arrow on a
// selection, a field that will not take images, and the element trees through which a paste is
// classified and watched.
#include "platform/sim/sim_apps.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/sim/sim_desktop_builder.h"
#include "support/sim_desktop_test.h"

namespace moxel {
namespace {

using sim::SimImagePaste;
using sim::SimPasteReading;

// Another application that copied something.
constexpr ProcessId kCopier = 777;
constexpr const char* kMovieURL = "file:///Users/me/Movies/Clip%201.mov";
// The object replacement character that stands for an attachment in a value.
const std::string kAttachment = "\xEF\xBF\xBC";

PasteboardItem textItem(std::string_view text) {
  return sim::SimPasteboard::textItem(text);
}

PasteboardItem imageItem() {
  PasteboardItem item;
  item.setData(pasteboard_type::png, {0x89, 'P', 'N', 'G'});
  item.setData(pasteboard_type::tiff, {'I', 'I', 42, 0});
  return item;
}

PasteboardItem fileItem() {
  PasteboardItem item;
  item.setString(pasteboard_type::fileURL, kMovieURL);
  return item;
}

// What a paste into a terminal offers: the path as text, the file, and the picture.
PasteboardItem terminalItem() {
  PasteboardItem item;
  item.setString(pasteboard_type::string, "/tmp/shot.png ");
  item.setString(pasteboard_type::fileURL, "file:///tmp/shot.png");
  item.setData(pasteboard_type::png, {0x89, 'P', 'N', 'G'});
  return item;
}

class SimAppsTest : public SimDesktopTest {
 protected:
  sim::SimApps& apps() { return sim().apps(); }
  sim::SimPasteboard& board() { return sim().pasteboard(); }
  Accessibility& ax() { return platform().accessibility; }

  void copy(std::vector<PasteboardItem> items) { board().writeAs(kCopier, std::move(items)); }
  void copy(PasteboardItem item) { copy(std::vector<PasteboardItem>{std::move(item)}); }

  // Down and up, straight to the process, as the paste does when its target is behind.
  void press(ProcessId pid, std::int64_t keyCode, ModifierFlags flags = 0) {
    platform().keyEvents.postToProcess(pid, {keyCode, flags, true});
    platform().keyEvents.postToProcess(pid, {keyCode, flags, false});
  }
  void pressPaste(ProcessId pid) {
    press(pid, key_code::v, modifier::command | modifier::deviceLeftCommand);
  }
  // Through the session, to whoever is in front.
  void type(std::int64_t keyCode, ModifierFlags flags = 0) {
    platform().keyEvents.postToSession({keyCode, flags, true});
    platform().keyEvents.postToSession({keyCode, flags, false});
  }

  std::vector<std::string> typesReadBy(ProcessId pid) {
    std::vector<std::string> types;
    for (const auto& read : board().readsBy(pid)) types.push_back(read.type);
    return types;
  }
  // The image elements right under an element, as the accessibility interface lists them.
  int imagesUnder(const AccessibilityElement& element) {
    const auto children = ax().elementListAttribute(element, "AXChildren");
    int count = 0;
    for (const auto& child : children.value.value_or(std::vector<AccessibilityElement>{})) {
      count += ax().stringAttribute(child, "AXRole").value == std::optional<std::string>("AXImage");
    }
    return count;
  }
  AccessibilityElement hit(Point p) {
    return ax()
        .elementAtPosition(ax().systemWideElement(), float(p.x), float(p.y))
        .value.value_or(AccessibilityElement{});
  }
  AccessibilityElement node(sim::SimNodeId id) {
    return sim().desktop().accessibility().element(id);
  }
  std::optional<std::string> role(const AccessibilityElement& element) {
    return ax().stringAttribute(element, "AXRole").value;
  }

  void run() { sim().scheduler().runUntilIdle(); }
};

TEST_F(SimAppsTest, AnEditorPastesTextOrAnImageAsItsFieldAllows) {
  struct Row {
    const char* name;
    SimImagePaste images;
    PasteboardItem item;
    std::string value;
    std::vector<std::string> attachments;
    std::vector<std::string> reads;
  };
  const std::string png(pasteboard_type::png), text(pasteboard_type::string),
      file(pasteboard_type::fileURL);
  const Row rows[] = {
      {"text", SimImagePaste::attaches, textItem("there"), "hello there", {}, {text}},
      {"image", SimImagePaste::attaches, imageItem(), "hello " + kAttachment, {"image"}, {png}},
      {"image into a web page's box",
       SimImagePaste::readsAndIgnores,
       imageItem(),
       "hello world",
       {},
       {png}},
      {"image into a plain field", SimImagePaste::ignores, imageItem(), "hello world", {}, {}},
      {"file", SimImagePaste::attaches, fileItem(), "hello " + kAttachment, {"Clip 1.mov"}, {file}},
      {"file into a web page's box",
       SimImagePaste::readsAndIgnores,
       fileItem(),
       "hello world",
       {},
       {file}},
      {"file into a plain field", SimImagePaste::ignores, fileItem(), "hello world", {}, {}},
      {"picture with its path",
       SimImagePaste::attaches,
       terminalItem(),
       "hello " + kAttachment,
       {"image"},
       {png}},
      {"picture with its path into a plain field",
       SimImagePaste::ignores,
       terminalItem(),
       "hello /tmp/shot.png ",
       {},
       {text}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto& editor = apps().addTextEditor({.multiline = false,
                                         .text = "hello world",
                                         .selection = TextRange{6, 5},
                                         .images = row.images});
    copy(row.item);
    pressPaste(editor.pid());
    run();
    EXPECT_EQ(editor.text(), row.value);
    EXPECT_EQ(editor.attachments(), row.attachments);
    EXPECT_EQ(typesReadBy(editor.pid()), row.reads);
    // What a watcher of the field sees through the accessibility interface.
    const AccessibilityElement field = editor.fieldElement();
    EXPECT_EQ(ax().stringAttribute(field, "AXValue").value, row.value);
    const std::int64_t length = sim::SimApp::utf16Length(row.value);
    EXPECT_EQ(ax().numberAttribute(field, "AXNumberOfCharacters").value, double(length));
    const TextRange caret = row.value == "hello world" ? TextRange{6, 5} : TextRange{length, 0};
    EXPECT_EQ(ax().attributeValue(field, "AXSelectedTextRange").value, AccessibilityValue(caret));
    EXPECT_EQ(imagesUnder(field), int(row.attachments.size()));
    editor.quit();
  }
}

TEST_F(SimAppsTest, AnEditorWithNothingToReadLeavesThePasteboardAlone) {
  auto& editor = apps().addTextEditor({.text = "kept"});
  board().clearAs(kCopier);
  pressPaste(editor.pid());
  run();
  EXPECT_EQ(editor.text(), "kept");
  EXPECT_TRUE(board().readsBy(editor.pid()).empty());
}

// Our own promise on the pasteboard: the editor's read is what makes it produce the bytes.
class CountingProvider final : public PasteboardDataProvider {
 public:
  std::optional<Bytes> provideData(std::string_view type) override {
    asked.emplace_back(type);
    return Bytes{0x89, 'P', 'N', 'G'};
  }
  std::vector<std::string> asked;
};

TEST_F(SimAppsTest, APromiseIsProducedOnTheEditorsReadAndLoggedAsItsRead) {
  auto& editor = apps().addTextEditor({.reads = SimPasteReading::after(0.3)});
  auto provider = std::make_shared<CountingProvider>();
  PasteboardItem item;
  item.setDataProvider(provider, {std::string(pasteboard_type::png)});
  item.setData("org.nspasteboard.TransientType", {});
  std::vector<PasteboardItem> items;
  items.push_back(std::move(item));
  platform().pasteboard.write(std::move(items));
  const double start = platform().clock.monotonicSeconds();
  pressPaste(editor.pid());
  sim().scheduler().advance(0.29);
  EXPECT_TRUE(provider->asked.empty());
  run();
  EXPECT_EQ(provider->asked, (std::vector<std::string>{"public.png"}));
  const auto reads = board().readsBy(editor.pid());
  ASSERT_EQ(reads.size(), 1u);
  EXPECT_TRUE(reads[0].askedProvider);
  EXPECT_DOUBLE_EQ(reads[0].atSeconds, start + 0.3);
  EXPECT_EQ(editor.attachments().size(), 1u);
}

TEST_F(SimAppsTest, ArrowKeysCollapseASelectionOrMoveTheCaretByACharacter) {
  struct Row {
    const char* text;
    TextRange selection;
    std::int64_t key;
    TextRange after;
  };
  const Row rows[] = {
      {"hello", {1, 3}, key_code::rightArrow, {4, 0}},
      {"hello", {1, 3}, key_code::leftArrow, {1, 0}},
      {"hello", {2, 0}, key_code::rightArrow, {3, 0}},
      {"hello", {5, 0}, key_code::rightArrow, {5, 0}},
      {"hello", {0, 0}, key_code::leftArrow, {0, 0}},
      {"hello", {0, 5}, key_code::rightArrow, {5, 0}},
      // Two UTF-16 units, one character: the caret never stops inside it.
      {"a\xF0\x9F\x98\x80"
       "b",
       {1, 0},
       key_code::rightArrow,
       {3, 0}},
      {"a\xF0\x9F\x98\x80"
       "b",
       {3, 0},
       key_code::leftArrow,
       {1, 0}},
  };
  auto& editor = apps().addTextEditor({.frontmost = true});
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.text) + " key " + std::to_string(row.key));
    editor.setText(row.text, row.selection);
    type(row.key);
    run();
    EXPECT_EQ(editor.selection(), row.after);
    EXPECT_EQ(editor.text(), row.text);
  }
  // With shift it extends a selection, which this editor does not do: nothing changes.
  editor.setText("hello", TextRange{1, 3});
  type(key_code::rightArrow, modifier::shift);
  run();
  EXPECT_EQ(editor.selection(), (TextRange{1, 3}));
}

TEST_F(SimAppsTest, RightArrowBeforeThePasteKeepsTheSelectedText) {
  auto& editor = apps().addTextEditor({.text = "hello world", .selection = TextRange{6, 5}});
  copy(textItem("!"));
  press(editor.pid(), key_code::rightArrow);
  pressPaste(editor.pid());
  run();
  EXPECT_EQ(editor.text(), "hello world!");

  editor.setText("hello world", TextRange{6, 5});
  pressPaste(editor.pid());
  run();
  EXPECT_EQ(editor.text(), "hello !") << "without it the paste replaces the selection";
}

TEST_F(SimAppsTest, ApplicationsReadOnTheirOwnScheduleAndTakeWhatIsThereThen) {
  struct Row {
    const char* name;
    SimPasteReading reads;
    // When the editor's value changes after command-V; absent: never.
    std::optional<double> readAt;
  };
  const Row rows[] = {
      {"at once", SimPasteReading::immediately(), 0},
      {"late", SimPasteReading::after(2.5), 2.5},
      {"never", SimPasteReading::never(), std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto& editor = apps().addTextEditor({.reads = row.reads});
    copy(textItem("card"));
    const double start = platform().clock.monotonicSeconds();
    pressPaste(editor.pid());
    sim().scheduler().advance(0);
    if (row.readAt && *row.readAt > 0) {
      sim().scheduler().advanceTo(start + *row.readAt - 0.01);
      EXPECT_EQ(editor.text(), "");
      EXPECT_TRUE(board().readsBy(editor.pid()).empty());
    }
    sim().scheduler().advanceTo(start + 10);
    if (row.readAt) {
      EXPECT_EQ(editor.text(), "card");
      ASSERT_EQ(board().readsBy(editor.pid()).size(), 1u);
      EXPECT_DOUBLE_EQ(board().readsBy(editor.pid())[0].atSeconds, start + *row.readAt);
    } else {
      EXPECT_EQ(editor.text(), "");
      EXPECT_TRUE(board().readsBy(editor.pid()).empty());
    }
    editor.quit();
  }

  // A late reader pastes whatever the pasteboard holds when it gets round to it, such as the
  // user's clipboard put back meanwhile.
  auto& slow = apps().addTextEditor({.reads = SimPasteReading::after(3)});
  copy(textItem("card"));
  pressPaste(slow.pid());
  sim().scheduler().advance(2);
  copy(textItem("the user's clipboard"));
  run();
  EXPECT_EQ(slow.text(), "the user's clipboard");
}

TEST_F(SimAppsTest, AnApplicationThatQuitsBeforeItsLateReadReadsNothing) {
  auto& editor = apps().addTextEditor({.reads = SimPasteReading::after(1)});
  copy(textItem("card"));
  pressPaste(editor.pid());
  sim().scheduler().advance(0.5);
  editor.quit();
  run();
  EXPECT_TRUE(board().readsBy(editor.pid()).empty());
}

TEST_F(SimAppsTest, FieldsAreBuiltAsTheClassifierAndTheProbeReadThem) {
  auto& area = apps().addTextEditor({.window = {20, 40, 400, 300}, .frontmost = true});
  auto& line = apps().addTextEditor({.window = {440, 40, 400, 300}, .multiline = false});
  const Point areaPoint{220, 200};
  const Point linePoint{line.fieldFrame().midX(), line.fieldFrame().midY()};

  EXPECT_EQ(hit(areaPoint), area.fieldElement());
  EXPECT_EQ(role(hit(areaPoint)), "AXTextArea");
  EXPECT_EQ(role(ax().elementAttribute(area.fieldElement(), "AXParent").value.value()),
            "AXScrollArea");
  EXPECT_EQ(hit(linePoint), line.fieldElement());
  EXPECT_EQ(role(hit(linePoint)), "AXTextField");
  const auto group = ax().elementAttribute(line.fieldElement(), "AXParent").value.value();
  EXPECT_EQ(role(group), "AXGroup");
  EXPECT_EQ(role(ax().elementAttribute(group, "AXParent").value.value()), "AXWindow");

  for (const auto* editor : {&area, &line}) {
    const AccessibilityElement field = editor->fieldElement();
    const auto names = ax().attributeNames(field).value.value();
    EXPECT_NE(std::find(names.begin(), names.end(), "AXSelectedTextRange"), names.end());
    EXPECT_EQ(ax().isAttributeSettable(field, "AXValue").value, true);
    EXPECT_EQ(
        ax().elementAttribute(ax().applicationElement(editor->pid()), "AXFocusedUIElement").value,
        field);
  }

  // An image pasted into the one-line field is counted inside the group around it.
  copy(imageItem());
  pressPaste(line.pid());
  run();
  EXPECT_EQ(imagesUnder(line.fieldElement()), 1);
  EXPECT_EQ(line.text(), kAttachment);
}

TEST_F(SimAppsTest, ATerminalTypesPastedTextAtItsPromptAndReadsNothingElse) {
  auto& shell = apps().addTerminal({.prompt = "% "});
  shell.type("ls ");
  copy(textItem("'/tmp/a b.png' "));
  pressPaste(shell.pid());
  run();
  EXPECT_EQ(shell.line(), "ls '/tmp/a b.png' ");
  EXPECT_EQ(ax().stringAttribute(shell.viewElement(), "AXValue").value, "% ls '/tmp/a b.png' ");
  EXPECT_EQ(ax().isAttributeSettable(shell.viewElement(), "AXValue").value, false);

  for (PasteboardItem item : {imageItem(), fileItem()}) {
    copy(std::move(item));
    pressPaste(shell.pid());
    run();
  }
  EXPECT_EQ(typesReadBy(shell.pid()), (std::vector<std::string>{"public.utf8-plain-text"}));
  EXPECT_EQ(shell.line(), "ls '/tmp/a b.png' ");

  press(shell.pid(), key_code::returnKey);
  run();
  EXPECT_EQ(shell.commands(), (std::vector<std::string>{"ls '/tmp/a b.png' "}));
  EXPECT_EQ(shell.line(), "");
  EXPECT_EQ(shell.screen(), "% ls '/tmp/a b.png' \n% ");
}

TEST_F(SimAppsTest, ATerminalViewCanReportNoRoleAtAll) {
  auto& shell = apps().addTerminal(
      {.bundleIdentifier = "net.kovidgoyal.kitty", .name = "kitty", .role = std::nullopt});
  const Point inside{shell.viewFrame().midX(), shell.viewFrame().midY()};
  const AccessibilityElement view = hit(inside);
  EXPECT_EQ(view, shell.viewElement());
  EXPECT_EQ(ax().attributeValue(view, "AXRole").status, AccessibilityStatus::attributeUnsupported);
  copy(textItem("echo hi"));
  pressPaste(shell.pid());
  run();
  EXPECT_EQ(shell.line(), "echo hi");
}

TEST_F(SimAppsTest, ATerminalCopiesItsSelectionAsItsOwnWrite) {
  auto& shell = apps().addTerminal({.reads = SimPasteReading::after(0.1),
                                    .selection = "ls -la",
                                    .copiesSelectionAfterReadSeconds = 0.2});
  copy(textItem("/tmp/shot.png "));
  const PasteboardChangeCount before = board().changeCount();
  const double start = platform().clock.monotonicSeconds();
  pressPaste(shell.pid());
  sim().scheduler().advanceTo(start + 0.29);
  EXPECT_EQ(board().changeCount(), before);
  sim().scheduler().advanceTo(start + 0.3);
  EXPECT_EQ(board().changeCount(), before + 1);
  EXPECT_EQ(board().lastWriter(), shell.pid());
  EXPECT_EQ(board().storedData(pasteboard_type::string), Bytes({'l', 's', ' ', '-', 'l', 'a'}));

  shell.select("pwd");
  press(shell.pid(), key_code::c, modifier::command);
  run();
  EXPECT_EQ(board().changeCount(), before + 2);
  EXPECT_EQ(board().storedData(pasteboard_type::string), Bytes({'p', 'w', 'd'}));
}

TEST_F(SimAppsTest, AWebPageTerminalLiesBelowTheWebAreaAndTypesOnlyText) {
  auto& page = apps().addWebTerminal({.url = "https://shell.example.com/session/4"});
  const Point inside{page.terminalFrame().x + 20, page.terminalFrame().y + 5};
  // From the element hit, up through the page: an "xterm" class comes before the web area.
  AccessibilityElement at = hit(inside);
  EXPECT_EQ(at, node(page.promptRow()));
  std::vector<std::string> path;
  bool xtermBeforeWebArea = false;
  for (int i = 0; i < 8 && at; ++i) {
    const std::string nodeRole = role(at).value_or("");
    path.push_back(nodeRole);
    if (nodeRole == "AXWebArea") break;
    for (const auto& name : ax().stringListAttribute(at, "AXDOMClassList")
                                .value.value_or(std::vector<std::string>{})) {
      xtermBeforeWebArea |= name.rfind("xterm", 0) == 0;
    }
    at = ax().elementAttribute(at, "AXParent").value.value_or(AccessibilityElement{});
  }
  EXPECT_EQ(path, (std::vector<std::string>{"AXStaticText", "AXGroup", "AXGroup", "AXGroup",
                                            "AXWebArea"}));
  EXPECT_TRUE(xtermBeforeWebArea);
  const auto webArea = node(page.webArea());
  EXPECT_EQ(ax().attributeValue(webArea, "AXURL").value,
            AccessibilityValue(AccessibilityURL{"https://shell.example.com/session/4"}));
  EXPECT_EQ(ax().elementAttribute(ax().applicationElement(page.pid()), "AXFocusedUIElement").value,
            node(page.input()));

  copy(textItem("echo hi"));
  pressPaste(page.pid());
  run();
  EXPECT_EQ(page.line(), "echo hi");
  EXPECT_EQ(ax().stringAttribute(node(page.promptRow()), "AXValue").value, "$ echo hi");

  // The browser hands the page the picture as well; the terminal does nothing with it.
  copy(imageItem());
  pressPaste(page.pid());
  run();
  EXPECT_EQ(typesReadBy(page.pid()),
            (std::vector<std::string>{"public.utf8-plain-text", "public.png"}));
  EXPECT_EQ(page.line(), "echo hi");
}

TEST_F(SimAppsTest, ACanvasPlacesWhatThePasteboardHolds) {
  auto& canvas = apps().addCanvas();
  const Point middle{canvas.boardFrame().midX(), canvas.boardFrame().midY()};
  EXPECT_EQ(role(hit(middle)), "AXLayoutArea");

  using Item = sim::SimCanvas::Item;
  struct Row {
    const char* name;
    PasteboardItem item;
    Item placed;
  };
  const Row rows[] = {
      {"image", imageItem(), {"AXImage", "image"}},
      {"picture with its path", terminalItem(), {"AXImage", "image"}},
      {"text", textItem("a note"), {"AXStaticText", "a note"}},
      {"file", fileItem(), {"AXGroup", "Clip 1.mov"}},
  };
  std::vector<Item> expected;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    copy(row.item);
    pressPaste(canvas.pid());
    run();
    expected.push_back(row.placed);
    EXPECT_EQ(canvas.items(), expected);
  }
  EXPECT_EQ(canvas.images(), 2);
  EXPECT_EQ(imagesUnder(node(canvas.board())), 2);
  // The second image lies a little away from the first instead of exactly on it.
  const auto children = sim().desktop().accessibility().children(canvas.board());
  EXPECT_NE(sim().desktop().accessibility().storedValue(children[0], "AXPosition"),
            sim().desktop().accessibility().storedValue(children[1], "AXPosition"));
}

TEST_F(SimAppsTest, ADoubleClickOnTheBoardOpensATextBoxThatEscapeCloses) {
  auto& canvas = apps().addCanvas({.doubleClickOpensTextBox = true, .frontmost = true});
  const Point spot{canvas.boardFrame().x + 100, canvas.boardFrame().y + 100};
  sim().desktop().input().doubleClick(spot);
  run();
  ASSERT_TRUE(canvas.textBox());
  const AccessibilityElement box = node(*canvas.textBox());
  EXPECT_EQ(hit(spot), box);
  EXPECT_EQ(
      ax().elementAttribute(ax().applicationElement(canvas.pid()), "AXFocusedUIElement").value,
      box);

  // An image goes nowhere while the box is edited: it takes text only and reads nothing else.
  copy(imageItem());
  type(key_code::v, modifier::command);
  run();
  EXPECT_TRUE(board().readsBy(canvas.pid()).empty());
  EXPECT_EQ(canvas.images(), 0);

  type(key_code::escape);
  run();
  EXPECT_FALSE(canvas.textBox());
  EXPECT_EQ(ax().attributeValue(box, "AXRole").status, AccessibilityStatus::invalidElement);
  EXPECT_EQ(role(hit(spot)), "AXLayoutArea");
  type(key_code::v, modifier::command);
  run();
  EXPECT_EQ(canvas.images(), 1);
}

TEST_F(SimAppsTest, AClickElsewhereKeepsWhatTheTextBoxHeld) {
  auto& canvas = apps().addCanvas({.doubleClickOpensTextBox = true, .frontmost = true});
  const Rect board = canvas.boardFrame();
  sim().desktop().input().doubleClick({board.x + 50, board.y + 50});
  run();
  copy(textItem("idea"));
  type(key_code::v, modifier::command);
  run();
  sim().scheduler().advance(1);
  sim().desktop().input().click({board.x + 300, board.y + 250});
  run();
  EXPECT_FALSE(canvas.textBox());
  EXPECT_EQ(canvas.items(), (std::vector<sim::SimCanvas::Item>{{"AXStaticText", "idea"}}));
}

TEST_F(SimAppsTest, AClickBringsTheApplicationAndTheWindowToTheFront) {
  auto& behind = apps().addTextEditor({.window = {100, 100, 400, 300}});
  auto& front = apps().addTextEditor({.window = {300, 200, 400, 300}, .frontmost = true});
  // Where the two overlap, the later window lies on top.
  const Point overlap{350, 250};
  EXPECT_EQ(hit(overlap), front.fieldElement());
  sim().desktop().input().click({150, 150});
  run();
  EXPECT_EQ(platform().runningApplications.frontmostApplication()->pid, behind.pid());
  EXPECT_EQ(hit(overlap), behind.fieldElement());

  // Windows of applications the fixture built by hand are left as they are.
  sim::SimDesktopBuilder desk(sim().desktop());
  const auto other = desk.app("com.example.Other", "Other");
  other.window({800, 600, 200, 100}, "Other");
  sim().desktop().input().click({850, 650});
  run();
  EXPECT_EQ(platform().runningApplications.frontmostApplication()->pid, behind.pid());
}

TEST_F(SimAppsTest, TheScriptedFinderFollowsTheFrontFolderWindow) {
  auto& finder = apps().finder();
  const auto desktopFolder = sim().appleScript().finder().insertionLocation;
  const auto& documents = finder.openFolder("/Users/me/Documents", {100, 100, 500, 400});
  const WindowId documentsWindow = documents.window;
  const auto& pictures = finder.openFolder("/Users/me/Pictures", {200, 150, 500, 400});
  const WindowId picturesWindow = pictures.window;
  EXPECT_EQ(sim().appleScript().finder().frontWindowTarget, "/Users/me/Pictures");

  // The file list is a drop spot below a scroll area; the toolbar is window chrome.
  EXPECT_EQ(role(hit({550, 400})), "AXOutline");
  EXPECT_EQ(role(ax().elementAttribute(hit({550, 400}), "AXParent").value.value()), "AXScrollArea");
  EXPECT_EQ(role(hit({550, 170})), "AXToolbar");

  sim().desktop().input().click({120, 300});
  run();
  EXPECT_EQ(sim().appleScript().finder().frontWindowTarget, "/Users/me/Documents");
  EXPECT_EQ(sim().appleScript().finder().insertionLocation, "/Users/me/Documents");
  EXPECT_EQ(platform().runningApplications.frontmostApplication()->bundleIdentifier,
            "com.apple.finder");

  finder.closeFolder(documentsWindow);
  EXPECT_EQ(sim().appleScript().finder().frontWindowTarget, "/Users/me/Pictures");
  finder.closeFolder(picturesWindow);
  EXPECT_FALSE(sim().appleScript().finder().frontWindowTarget);
  EXPECT_EQ(sim().appleScript().finder().insertionLocation, desktopFolder);
  // What is left is the desktop, behind everything.
  EXPECT_EQ(role(hit({550, 400})), "AXScrollArea");
  EXPECT_EQ(&apps().finder(), &finder) << "one Finder, however often it is asked for";
}

TEST_F(SimAppsTest, AClipboardManagerRunsAsAnApplicationOfItsOwnAndWritesBack) {
  auto& manager = apps().addClipboardManager({.pollIntervalSeconds = 0.5});
  copy(textItem("copied"));
  sim().scheduler().advance(0.5);
  manager.stop();
  run();
  const auto writer = board().lastWriter();
  ASSERT_TRUE(writer);
  const auto app = platform().runningApplications.application(*writer);
  ASSERT_TRUE(app);
  EXPECT_EQ(app->bundleIdentifier, "org.p0deje.Maccy");
  EXPECT_EQ(app->activationPolicy, ActivationPolicy::accessory);
  EXPECT_EQ(manager.rewrites(), 1);
}

TEST_F(SimAppsTest, TheDefaultDesktopHasEveryKindOfTargetSideBySide) {
  const auto folder = sim().locations().desktopFolder().parent_path() / "Documents";
  const sim::SimDefaultDesktop desk = apps().addDefaultDesktop(folder);
  EXPECT_EQ(platform().runningApplications.frontmostApplication()->pid, desk.editor->pid());
  EXPECT_EQ(sim().appleScript().finder().frontWindowTarget, folder);
  const std::vector<std::pair<const sim::SimApp*, Point>> centres = {
      {desk.editor, {desk.editor->fieldFrame().midX(), desk.editor->fieldFrame().midY()}},
      {desk.terminal, {desk.terminal->viewFrame().midX(), desk.terminal->viewFrame().midY()}},
      {desk.canvas, {desk.canvas->boardFrame().midX(), desk.canvas->boardFrame().midY()}},
      {desk.browser, {desk.browser->terminalFrame().midX(), desk.browser->terminalFrame().midY()}},
      {desk.finder, {1190, 240}},
  };
  for (const auto& [app, point] : centres) {
    SCOPED_TRACE(app->bundleIdentifier());
    EXPECT_EQ(ax().processId(hit(point)).value, app->pid());
  }
}

}  // namespace
}  // namespace moxel
