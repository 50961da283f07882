// What the screens draw of other applications' windows as a Mac would: only the window the user
// works in shows its buttons in colour, and a text line longer than its window goes on in the
// rows below, broken between words.
#include "platform/sim/render/sim_screen_painter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/sim/desktop/sim_desktop_builder.h"
#include "support/sim_desktop_test.h"

namespace moxel {
namespace {

constexpr std::uint32_t kCloseRed = 0xFFFF5F57;
constexpr std::uint32_t kInactiveGrey = 0xFFD1D1D1;

class SimScreenPainterTest : public SimDesktopTest {
 protected:
  // The screen's pixel at a global point of the primary display (scale 2).
  std::uint32_t shown(Point p) {
    return sim().framebuffer().screenImage(1)->pixel(int(p.x * 2), int(p.y * 2));
  }
  // The middle of a window's close button.
  static Point closeButton(const Rect& window) { return {window.x + 14, window.y + 14}; }

  sim::SimDesktopBuilder desk{sim().desktop()};
};

TEST_F(SimScreenPainterTest, OnlyTheFrontApplicationsFrontWindowShowsItsButtonsInColour) {
  const Rect editorFront{40, 60, 400, 300}, editorBehind{80, 420, 400, 300};
  const Rect terminalWindow{600, 60, 400, 300}, panelWindow{600, 420, 300, 200};
  const auto editor = desk.app("com.example.Editor", "Editor");
  editor.window(editorBehind, "Old.txt");
  editor.window(editorFront, "New.txt");
  const auto terminal = desk.app("com.example.Terminal", "Terminal");
  terminal.window(terminalWindow, "zsh");
  // A window without a title (a panel of the same application) is never the key window.
  terminal.window(panelWindow);
  const auto own = desk.own();
  struct Row {
    const char* name;
    std::optional<ProcessId> front;
    std::vector<std::uint32_t> buttons;  // of editorFront, editorBehind, terminalWindow
  };
  const Row rows[] = {
      {"the editor in front", editor.pid(), {kCloseRed, kInactiveGrey, kInactiveGrey}},
      {"the terminal in front", terminal.pid(), {kInactiveGrey, kInactiveGrey, kCloseRed}},
      {"this application in front, whose panels never take the keys",
       own.pid(),
       {kInactiveGrey, kInactiveGrey, kInactiveGrey}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    sim().desktop().applications().bringToFront(*row.front);
    std::vector<std::uint32_t> buttons;
    for (const Rect& window : {editorFront, editorBehind, terminalWindow})
      buttons.push_back(shown(closeButton(window)));
    EXPECT_EQ(buttons, row.buttons);
  }
}

TEST(SimScreenPainterWrapTest, TextIsBrokenBetweenWordsToFitItsWidth) {
  struct Row {
    const char* name;
    std::string text;
    double width;
    int maxLines;
    std::vector<std::string> lines;
  };
  const Row rows[] = {
      {"short enough", "ls -la", 300, 0, {"ls -la"}},
      {"nothing", "", 300, 0, {""}},
      {"between words, spaces left at the break",
       "user@mac ~ % echo one two three four five six",
       130,
       0,
       {"user@mac ~ %", "echo one two three", "four five six"}},
      {"a path with spaces",
       "'/Users/me/Pictures/Moxel Dazuvu/Screenshot at 2.00.10 PM.png'",
       260,
       0,
       {"'/Users/me/Pictures/Moxel", "Dazuvu/Screenshot at 2.00.10 PM.png'"}},
      {"a word wider than a line, broken where the line ends",
       "abcdefghijklmnopqrstuvwxyz",
       80,
       0,
       {"abcdefghijkl", "mnopqrstuv", "wxyz"}},
      {"at most two lines, the second ending in an ellipsis",
       "Screen Recording 2026-01-05 at 14.00.38.mov",
       90,
       2,
       {"Screen", "Recording\u2026"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(sim::SimScreenPainter::wrappedText(row.text, row.width, row.maxLines), row.lines);
  }
}

TEST_F(SimScreenPainterTest, ALineLongerThanItsWindowGoesOnInTheRowBelow) {
  const auto terminal = desk.app("com.example.Terminal", "Terminal").frontmost();
  const WindowId window = terminal.window({100, 100, 300, 200}, "zsh").windowId();
  const auto textInRow = [&](int row) {
    // Any dark pixel in the row's band: text on the white window.
    const Image screen = *sim().framebuffer().screenImage(1);
    for (int y = (100 + 28 + 18 * row + 4) * 2; y < (100 + 28 + 18 * (row + 1) + 4) * 2; ++y) {
      for (int x = 110 * 2; x < 390 * 2; ++x) {
        if ((screen.pixel(x, y) & 0xFF) < 0x80) return true;
      }
    }
    return false;
  };
  sim().desktop().windowServer().setAppearance(window, {.fill = 0xFFFFFF, .lines = {"short"}});
  EXPECT_TRUE(textInRow(0));
  EXPECT_FALSE(textInRow(1));
  sim().desktop().windowServer().setAppearance(
      window, {.fill = 0xFFFFFF,
               .lines = {"user@mac ~ % '/Users/me/Pictures/Moxel Dazuvu/Screenshot.png'"}});
  EXPECT_TRUE(textInRow(0));
  EXPECT_TRUE(textInRow(1));
  EXPECT_FALSE(textInRow(2));
}

}  // namespace
}  // namespace moxel
