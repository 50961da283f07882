// The other simulated targets as a paste meets them: a terminal, a browser's terminal page, a
// canvas and the Finder's folder windows; clicks that bring an application forward, a clipboard
// manager of its own, and the default desktop with every kind of target.
#include "platform/sim/apps/sim_apps.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/sim/desktop/sim_desktop_builder.h"
#include "sim_apps_fixture.h"

namespace moxel::sim_apps_test {
namespace {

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
}  // namespace moxel::sim_apps_test
