// The screenshot tool's argument lists and what each makes the monitor expect. A wrong row here
// means following input for a run that takes none, grabbing at the wrong moment, or missing a
// hot-key run altogether.
#include "screenshot-monitor/screencapture_invocation.h"

#include <gtest/gtest.h>

#include <limits>
#include <ostream>
#include <string>
#include <vector>

namespace moxel {
namespace {

using Mode = ScreencaptureInvocation::Mode;
using Destination = ScreencaptureInvocation::Destination;
using Origin = ScreencaptureInvocation::Origin;

struct Row {
  std::vector<std::string> arguments;
  Mode mode;
  Destination destination;
  bool interactive;
  std::optional<Rect> explicitRect;
  std::optional<WindowId> windowId;
  Origin origin;
};

std::ostream& operator<<(std::ostream& out, const Row& row) {
  out << "[";
  for (std::size_t i = 0; i < row.arguments.size(); ++i) {
    out << (i ? ", " : "") << '"' << row.arguments[i] << '"';
  }
  return out << "]";
}

class ScreencaptureInvocationTable : public ::testing::TestWithParam<Row> {};

TEST_P(ScreencaptureInvocationTable, ParsesTheArguments) {
  const Row& row = GetParam();
  const ScreencaptureInvocation invocation(row.arguments);
  EXPECT_EQ(rawValue(invocation.mode), rawValue(row.mode));
  EXPECT_EQ(rawValue(invocation.destination), rawValue(row.destination));
  EXPECT_EQ(invocation.interactive, row.interactive);
  EXPECT_EQ(invocation.explicitRect, row.explicitRect);
  EXPECT_EQ(invocation.windowId, row.windowId);
  EXPECT_EQ(rawValue(invocation.origin), rawValue(row.origin));
}

constexpr auto screen = Mode::screen;
constexpr auto selection = Mode::selection;
constexpr auto window = Mode::window;
constexpr auto panel = Mode::interactive;
constexpr auto file = Destination::file;
constexpr auto clipboard = Destination::clipboard;
constexpr auto hotkey = Origin::hotkey;
constexpr auto cli = Origin::cli;
constexpr auto unknown = Origin::unknown;
constexpr std::nullopt_t none = std::nullopt;

// Started by the system's keyboard shortcuts: the "-z" source names the shortcut.
INSTANTIATE_TEST_SUITE_P(
    HotKeys, ScreencaptureInvocationTable,
    ::testing::Values(
        Row{{"-z", "keyboard.screen"}, screen, file, false, none, none, hotkey},
        Row{{"-z", "keyboard.screen.clipboard"}, screen, clipboard, false, none, none, hotkey},
        Row{{"-z", "keyboard.selection.clipboard"},
            selection,
            clipboard,
            false,
            none,
            none,
            hotkey},
        Row{{"-i", "-z", "keyboard.selection"}, selection, file, true, none, none, hotkey},
        // The source never makes a run interactive; the flags do.
        Row{{"-z", "keyboard.interactive"}, panel, file, false, none, none, hotkey},
        Row{{"-U", "-z", "keyboard.interactive"}, panel, file, true, none, none, hotkey},
        // A mode from the source stands against the flags.
        Row{{"-z", "keyboard.screen", "-i"}, screen, file, true, none, none, hotkey},
        Row{{"-z", "keyboard.selection", "-w"}, selection, file, false, none, none, hotkey},
        // A keyboard source the parser does not know still counts as a hot key.
        Row{{"-z", "keyboard.touchbar", "-i"}, selection, file, true, none, none, hotkey},
        // Anything else is no hot key.
        Row{{"-z", "mouse.selection"}, screen, file, false, none, none, cli},
        Row{{"-z", "Keyboard.screen"}, screen, file, false, none, none, cli},
        Row{{"-z", "keyboard"}, screen, file, false, none, none, cli},
        // A later "-z" changes the mode but never takes back the clipboard.
        Row{{"-z", "keyboard.selection.clipboard", "-z", "keyboard.screen"},
            screen,
            clipboard,
            false,
            none,
            none,
            hotkey},
        // "-z" with nothing after it is only the flag letter z.
        Row{{"-z"}, screen, file, false, none, none, cli}));

// Flags as a command line gives them, alone and combined in one argument.
INSTANTIATE_TEST_SUITE_P(
    Flags, ScreencaptureInvocationTable,
    ::testing::Values(Row{{}, screen, file, false, none, none, unknown},
                      Row{{"/tmp/shot.png"}, screen, file, false, none, none, cli},
                      Row{{"-x", "/tmp/shot.png"}, screen, file, false, none, none, cli},
                      Row{{"-c"}, screen, clipboard, false, none, none, cli},
                      Row{{"-i"}, selection, file, true, none, none, cli},
                      Row{{"-i", "-c"}, selection, clipboard, true, none, none, cli},
                      Row{{"-ic"}, selection, clipboard, true, none, none, cli},
                      Row{{"-ci", "/tmp/a.png"}, selection, clipboard, true, none, none, cli},
                      Row{{"-w"}, window, file, false, none, none, cli},
                      Row{{"-iw"}, window, file, true, none, none, cli},
                      Row{{"-i", "-w"}, window, file, true, none, none, cli},
                      Row{{"-wi", "-c"}, window, clipboard, true, none, none, cli},
                      Row{{"-U"}, panel, file, true, none, none, cli},
                      Row{{"-Uc"}, panel, clipboard, true, none, none, cli},
                      // The panel flag comes first, whatever else is given.
                      Row{{"-U", "-w"}, panel, file, true, none, none, cli},
                      Row{{"-iU"}, panel, file, true, none, none, cli},
                      // Case matters: "-I", "-W", "-C", "-u" are other flags.
                      Row{{"-IWCu"}, screen, file, false, none, none, cli},
                      // "--" starts a long option, whose letters are no flags; a lone "-" has none.
                      Row{{"--icw"}, screen, file, false, none, none, cli},
                      Row{{"-"}, screen, file, false, none, none, cli},
                      Row{{"", "-"}, screen, file, false, none, none, cli}));

// "-R" rectangles and "-l" window numbers.
INSTANTIATE_TEST_SUITE_P(
    Values, ScreencaptureInvocationTable,
    ::testing::Values(
        Row{{"-R", "10,20,300,200"}, selection, file, false, Rect{10, 20, 300, 200}, none, cli},
        Row{{"-R", "10,20,,300,200"}, selection, file, false, Rect{10, 20, 300, 200}, none, cli},
        Row{{"-R", ",10,20,300,200,"}, selection, file, false, Rect{10, 20, 300, 200}, none, cli},
        Row{{"-R", "1,2,x,3,4"}, selection, file, false, Rect{1, 2, 3, 4}, none, cli},
        Row{{"-R", "-5.5,+2,1e2,0x10"}, selection, file, false, Rect{-5.5, 2, 100, 16}, none, cli},
        Row{{"-R", "10,20,300"}, screen, file, false, none, none, cli},
        Row{{"-R", "1,2,3,4,5"}, screen, file, false, none, none, cli},
        Row{{"-R", " 1,2,3,4"}, screen, file, false, none, none, cli},
        Row{{"-R", "1,2,3,4px"}, screen, file, false, none, none, cli},
        Row{{"-R", "1,2,3,4", "-R", "bad"}, selection, file, false, Rect{1, 2, 3, 4}, none, cli},
        Row{{"-R", "1,2,3,4", "-R", "5,6,7,8"},
            selection,
            file,
            false,
            Rect{5, 6, 7, 8},
            none,
            cli},
        // Infinities and not-a-number are no coordinates: the pieces are skipped.
        Row{{"-R", "nan,0,10,10"}, screen, file, false, none, none, cli},
        Row{{"-R", "0,inf,10,10"}, screen, file, false, none, none, cli},
        Row{{"-R", "0,0,1e999,10"}, screen, file, false, none, none, cli},
        Row{{"-R", "nan,0,0,10,10"}, selection, file, false, Rect{0, 0, 10, 10}, none, cli},
        Row{{"-R"}, screen, file, false, none, none, cli},
        Row{{"-R", "1,2,3,4", "-i"}, selection, file, true, Rect{1, 2, 3, 4}, none, cli},
        // A window flag outranks a rectangle, a rectangle outranks a window number.
        Row{{"-R", "1,2,3,4", "-w"}, window, file, false, Rect{1, 2, 3, 4}, none, cli},
        Row{{"-l", "7", "-R", "1,2,3,4"}, selection, file, false, Rect{1, 2, 3, 4}, 7u, cli},
        Row{{"-l", "123"}, window, file, false, none, 123u, cli},
        Row{{"-l", "123", "-c"}, window, clipboard, false, none, 123u, cli},
        Row{{"-l", "+9"}, window, file, false, none, 9u, cli},
        Row{{"-l", "0"}, window, file, false, none, 0u, cli},
        Row{{"-l", "4294967295"}, window, file, false, none, 4294967295u, cli},
        Row{{"-l", "4294967296"}, screen, file, false, none, none, cli},
        Row{{"-l", "-1"}, screen, file, false, none, none, cli},
        Row{{"-l", ""}, screen, file, false, none, none, cli},
        Row{{"-l", "12a"}, screen, file, false, none, none, cli},
        // A number that does not parse withdraws an earlier one.
        Row{{"-l", "42", "-l", "word"}, screen, file, false, none, none, cli},
        Row{{"-l"}, screen, file, false, none, none, cli},
        // An option's value is consumed, never read as flags.
        Row{{"-l", "-i"}, screen, file, false, none, none, cli},
        Row{{"-R", "-c"}, screen, file, false, none, none, cli}));

TEST(ScreencaptureInvocationTest, ModeAndDestinationAreNeverLeftUnknown) {
  const std::vector<std::vector<std::string>> samples = {
      {}, {"-z"}, {"-R"}, {"-l"}, {"--"}, {"-z", "keyboard."}, {"\xff\xfe"}};
  for (const auto& arguments : samples) {
    const ScreencaptureInvocation invocation(arguments);
    EXPECT_NE(invocation.mode, Mode::unknown);
    EXPECT_NE(invocation.destination, Destination::unknown);
  }
}

}  // namespace
}  // namespace moxel
