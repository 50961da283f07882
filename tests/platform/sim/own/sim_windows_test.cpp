// Our own windows hear the user through the desktop's event path: presses go to the window
// under the pointer and stay with it for the gesture, keys and typed text go to the key window,
// the input method's composition arrives marked before it is committed, and a window closed or
// destroyed from inside its own callback hears nothing more.
#include "platform/sim/own/sim_windows.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/text/utf8.h"
#include "platform/key_events.h"
#include "support/sim_desktop_test.h"

namespace moxel {
namespace {

std::string at(Point p) {
  return "(" + std::to_string(int(p.x)) + "," + std::to_string(int(p.y)) + ")";
}

// Writes down what reaches it, one line per call; hooks let a test act from inside a call.
class LoggingDelegate final : public WindowDelegate {
 public:
  std::vector<std::string> log;
  bool handlesKeys = false;
  bool allowsClose = true;
  // The pointer's moves are written down only where a test asks for them.
  bool logsMoves = false;
  std::function<void()> onPointerDown;
  std::function<void()> onKeyDown;

  void pointerDown(const PointerEvent& e) override {
    log.push_back("down" + at(e.location) + "x" + std::to_string(e.clickCount));
    if (onPointerDown) onPointerDown();
  }
  void pointerDragged(const PointerEvent& e) override { log.push_back("drag" + at(e.location)); }
  void pointerUp(const PointerEvent& e) override { log.push_back("up" + at(e.location)); }
  void pointerEntered(const PointerEvent& e) override {
    if (logsMoves) log.push_back("enter" + at(e.location));
  }
  void pointerMoved(const PointerEvent& e) override {
    if (logsMoves) log.push_back("move" + at(e.location));
  }
  void pointerExited() override {
    if (logsMoves) log.push_back("exit");
  }
  void scrolled(const ScrollEvent& e) override {
    log.push_back("scroll" + at(e.location) + std::to_string(int(e.deltaY)));
  }
  bool keyDown(const KeyPress& k) override {
    log.push_back("key " + std::to_string(k.keyCode) + " '" + k.characters + "'");
    if (onKeyDown) onKeyDown();
    return handlesKeys;
  }
  void keyUp(const KeyPress&) override { log.push_back("keyUp"); }
  void insertText(std::string_view text) override { log.push_back("insert " + std::string(text)); }
  void setMarkedText(std::string_view text, Utf16Range selected) override {
    log.push_back("marked " + std::string(text) + " @" + std::to_string(selected.location));
  }
  bool shouldClose() override {
    log.push_back("shouldClose");
    return allowsClose;
  }
  void closed() override { log.push_back("closed"); }
  void becameKey() override { log.push_back("becameKey"); }
  void resignedKey() override { log.push_back("resignedKey"); }
  void frameChanged(Rect f) override { log.push_back("frame " + std::to_string(int(f.width))); }

  // What arrived since the last look, key-window notices left out unless asked for.
  std::vector<std::string> take(bool withFocus = false) {
    std::vector<std::string> out;
    for (auto& line : log) {
      if (withFocus || (line != "becameKey" && line != "resignedKey")) out.push_back(line);
    }
    log.clear();
    return out;
  }
};

using Lines = std::vector<std::string>;

class SimWindowsTest : public SimDesktopTest {
 protected:
  // A window whose content's top-left corner lies at `globalTopLeft` on the primary display.
  std::unique_ptr<Window> open(LoggingDelegate& delegate, Point globalTopLeft,
                               WindowConfig config = {}) {
    const Rect global{globalTopLeft.x, globalTopLeft.y, 200, 100};
    config.frame = platform().displays.windowSystemFromGlobal(global);
    auto window = platform().windows.makeWindow(config, delegate);
    window->show();
    run();
    return window;
  }
  sim::SimInput& input() { return sim().desktop().input(); }
  void run() { sim().scheduler().runUntilIdle(); }
};

TEST_F(SimWindowsTest, APressGoesToTheWindowUnderThePointerAndTheGestureStaysWithIt) {
  LoggingDelegate left, right;
  auto a = open(left, {100, 100});
  auto b = open(right, {400, 100});

  input().doubleClick({110, 120});
  input().drag({420, 150}, {700, 600}, 2);  // leaves the window and the display's middle
  input().scroll(0, -30);
  run();

  EXPECT_EQ(left.take(), (Lines{"down(10,20)x1", "up(10,20)", "down(10,20)x2", "up(10,20)"}));
  EXPECT_EQ(right.take(),
            (Lines{"down(20,50)x1", "drag(160,275)", "drag(300,500)", "up(300,500)"}));
  input().moveTo({450, 150});
  input().scroll(0, -30);
  run();
  EXPECT_EQ(right.take(), (Lines{"scroll(50,50)-30"}));
  EXPECT_TRUE(left.take().empty());
}

TEST_F(SimWindowsTest, MovesGoToTheWindowUnderThePointerWithEntersAndExits) {
  LoggingDelegate left, right;
  left.logsMoves = right.logsMoves = true;
  auto a = open(left, {100, 100});
  auto b = open(right, {400, 100});
  left.take();
  right.take();

  const struct {
    Point to;
    Lines left;
    Lines right;
  } moves[] = {
      {{110, 120}, {"enter(10,20)", "move(10,20)"}, {}},       {{120, 130}, {"move(20,30)"}, {}},
      {{420, 150}, {"exit"}, {"enter(20,50)", "move(20,50)"}}, {{800, 800}, {}, {"exit"}},
      {{420, 150}, {}, {"enter(20,50)", "move(20,50)"}},
  };
  for (const auto& move : moves) {
    input().moveTo(move.to);
    run();
    EXPECT_EQ(left.take(), move.left) << at(move.to);
    EXPECT_EQ(right.take(), move.right) << at(move.to);
  }
  // A window that goes away under the pointer hears its exit at the next move.
  b->orderOut();
  input().moveTo({421, 150});
  run();
  EXPECT_EQ(right.take(), (Lines{"exit"}));
}

TEST_F(SimWindowsTest, AWindowFollowsTheSystemsAppearanceUnlessItForcesItsOwn) {
  LoggingDelegate plainDelegate, lightDelegate;
  auto plain = open(plainDelegate, {100, 100});
  auto light = open(lightDelegate, {400, 100}, WindowConfig{.appearance = Appearance::light});
  EXPECT_EQ(platform().windows.systemAppearance(), Appearance::light);
  sim().desktop().windowServer().setSystemAppearance(Appearance::dark);
  EXPECT_EQ(platform().windows.systemAppearance(), Appearance::dark);
  EXPECT_EQ(plain->effectiveAppearance(), Appearance::dark);
  EXPECT_EQ(light->effectiveAppearance(), Appearance::light);
}

TEST_F(SimWindowsTest, AnotherApplicationsWindowInFrontTakesThePressAndASwallowedPressGoesNowhere) {
  LoggingDelegate delegate;
  auto window = open(delegate, {100, 100});
  auto& editor = sim().apps().addTextEditor({.window = {150, 100, 200, 200}, .frontmost = true});
  sim().desktop().windowServer().orderFront(editor.windowId());
  input().click({160, 150});
  run();
  EXPECT_TRUE(delegate.take().empty());

  auto tap = platform().eventTaps.createTap(
      {.kind = TapKind::active, .mask = eventMaskBit(EventType::leftMouseDown)},
      platform().scheduler.mainQueue(), [](const InputEvent&) { return TapVerdict::swallow; });
  input().click({110, 110});
  run();
  EXPECT_TRUE(delegate.take().empty()) << "a release without its press goes nowhere";
}

TEST_F(SimWindowsTest, KeysAndTypedTextGoToTheKeyWindowOnly) {
  LoggingDelegate first, second;
  auto a = open(first, {100, 100});
  auto b = open(second, {400, 100});
  EXPECT_FALSE(a->isKey());
  EXPECT_TRUE(b->isKey());
  EXPECT_EQ(sim().windows().keyWindow(), b->windowId());
  EXPECT_EQ(first.take(true), (Lines{"becameKey", "resignedKey"}));

  input().type("h\xC3\xA9");
  input().keyDown(key_code::c, modifier::command);
  run();
  EXPECT_EQ(second.take(), (Lines{"key 0 'h'", "insert h", "keyUp", "key 0 '\xC3\xA9'",
                                  "insert \xC3\xA9", "keyUp", "key 8 ''"}));

  // A click moves the keyboard; a delegate that handles a key types nothing.
  input().click({150, 150});
  first.handlesKeys = true;
  input().type("x");
  run();
  EXPECT_EQ(first.take(true),
            (Lines{"becameKey", "down(50,50)x1", "up(50,50)", "key 0 'x'", "keyUp"}));
  EXPECT_EQ(second.take(true), (Lines{"resignedKey"}));
}

TEST_F(SimWindowsTest, CompositionArrivesMarkedThenCommitted) {
  LoggingDelegate delegate;
  auto window = open(delegate, {100, 100});
  input().compose("\xE3\x81\xAB", {1, 0});                // に
  input().compose("\xE3\x81\xAB\xE3\x81\xBB", {2, 0});    // にほ
  input().commitComposition("\xE6\x97\xA5\xE6\x9C\xAC");  // 日本
  input().compose("k", {1, 0});
  input().compose("", {0, 0});  // the user cancelled it
  input().type("!");
  run();
  EXPECT_EQ(delegate.take(),
            (Lines{"marked \xE3\x81\xAB @1", "keyUp", "marked \xE3\x81\xAB\xE3\x81\xBB @2", "keyUp",
                   "insert \xE6\x97\xA5\xE6\x9C\xAC", "keyUp", "marked k @1", "keyUp", "marked  @0",
                   "keyUp", "key 0 '!'", "insert !", "keyUp"}));
}

TEST_F(SimWindowsTest, ANonActivatingWindowTakesTheKeyboardWhileAnotherApplicationStaysInFront) {
  auto& editor = sim().apps().addTextEditor({.window = {600, 500, 300, 200}, .frontmost = true});
  LoggingDelegate delegate;
  auto window = open(delegate, {100, 100}, {.nonActivating = true});
  input().type("a");
  run();
  EXPECT_EQ(delegate.take(), (Lines{"key 0 'a'", "insert a", "keyUp"}));
  EXPECT_EQ(platform().runningApplications.frontmostApplication()->pid, editor.pid());
  EXPECT_TRUE(sim().desktop().keyEvents().deliveriesTo(editor.pid()).empty());

  // Once it is off the screen the keys go back to the application in front.
  window->orderOut();
  input().type("b");
  run();
  EXPECT_TRUE(delegate.take().empty());
  EXPECT_EQ(sim().desktop().keyEvents().deliveriesTo(editor.pid()).size(), 2u);
}

// A press in another application's window makes that window key: ours gives the keyboard up and
// the keys go to the application the user clicked; a press back in ours takes the keyboard again.
TEST_F(SimWindowsTest, AClickInAnotherApplicationsWindowTakesTheKeyboardFromOurs) {
  auto& editor = sim().apps().addTextEditor({.window = {600, 500, 300, 200}, .frontmost = true});
  LoggingDelegate delegate;
  auto window = open(delegate, {100, 100}, {.nonActivating = true});
  ASSERT_TRUE(window->isKey());
  delegate.take(true);

  input().click({700, 600});
  run();
  input().type("z");
  run();
  EXPECT_FALSE(window->isKey());
  EXPECT_EQ(delegate.take(true), (Lines{"resignedKey"}));
  EXPECT_EQ(sim().desktop().keyEvents().deliveriesTo(editor.pid()).size(), 2u);

  input().click({150, 150});
  input().type("y");
  run();
  EXPECT_TRUE(window->isKey());
  EXPECT_EQ(delegate.take(true),
            (Lines{"becameKey", "down(50,50)x1", "up(50,50)", "key 0 'y'", "insert y", "keyUp"}));
  EXPECT_EQ(sim().desktop().keyEvents().deliveriesTo(editor.pid()).size(), 2u);
}

TEST_F(SimWindowsTest, ClosingAsksTheDelegateAndTakesTheWindowAway) {
  LoggingDelegate delegate;
  auto window = open(delegate, {100, 100});
  const WindowId id = window->windowId();
  delegate.allowsClose = false;
  sim().windows().clickCloseButton(id);
  run();
  EXPECT_EQ(delegate.take(), (Lines{"shouldClose"}));
  EXPECT_FALSE(window->isClosed());

  delegate.allowsClose = true;
  sim().windows().clickCloseButton(id);
  run();
  EXPECT_EQ(delegate.take(true), (Lines{"shouldClose", "closed"})) << "nothing after closing";
  EXPECT_TRUE(window->isClosed());
  EXPECT_FALSE(platform().windowList.window(id));
  EXPECT_FALSE(window->makeKey());
  window->close();
  input().click({110, 110});
  run();
  EXPECT_TRUE(delegate.take(true).empty());
}

TEST_F(SimWindowsTest, AWindowClosedOrDestroyedFromInsideItsOwnCallbackHearsNothingMore) {
  LoggingDelegate closing, destroying;
  auto a = open(closing, {100, 100});
  auto b = open(destroying, {400, 100});
  closing.onPointerDown = [&] { a->close(); };
  destroying.onKeyDown = [&] { b.reset(); };

  input().drag({110, 110}, {120, 120}, 1);
  input().click({410, 110});
  input().type("xy");
  run();
  EXPECT_EQ(closing.take(), (Lines{"down(10,10)x1", "closed"}));
  EXPECT_EQ(destroying.take(), (Lines{"down(10,10)x1", "up(10,10)", "key 0 'x'"}));
  EXPECT_FALSE(b);
  EXPECT_FALSE(sim().windows().keyWindow());
}

TEST_F(SimWindowsTest, ANewFrameIsToldAfterwards) {
  LoggingDelegate delegate;
  auto window = open(delegate, {100, 100}, {.title = "Settings"});
  EXPECT_EQ(platform().windowList.window(window->windowId())->title, "Settings");
  window->setFrame({10, 10, 320, 240});
  EXPECT_TRUE(delegate.take().empty());
  run();
  EXPECT_EQ(delegate.take(), (Lines{"frame 320"}));
}

}  // namespace
}  // namespace moxel
