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

struct InvocationRow {
  std::vector<std::string> arguments;
  Mode mode;
  Destination destination;
  bool interactive;
  std::optional<Rect> explicitRect;
  std::optional<WindowId> windowId;
  Origin origin;
};

std::ostream& operator<<(std::ostream& out, const InvocationRow& row) {
  out << "[";
  for (std::size_t i = 0; i < row.arguments.size(); ++i) {
    out << (i ? ", " : "") << '"' << row.arguments[i] << '"';
  }
  return out << "]";
}

class ScreencaptureInvocationTable : public ::testing::TestWithParam<InvocationRow> {};

TEST_P(ScreencaptureInvocationTable, ParsesTheArguments) {
  const InvocationRow& row = GetParam();
  const ScreencaptureInvocation invocation(row.arguments);
  EXPECT_EQ(rawValue(invocation.mode), rawValue(row.mode));
  EXPECT_EQ(rawValue(invocation.destination), rawValue(row.destination));
  EXPECT_EQ(invocation.interactive, row.interactive);
  EXPECT_EQ(invocation.explicitRect, row.explicitRect);
  EXPECT_EQ(invocation.windowId, row.windowId);
  EXPECT_EQ(rawValue(invocation.origin), rawValue(row.origin));
}

constexpr auto kScreen = Mode::screen;
constexpr auto kSelection = Mode::selection;
constexpr auto kWindow = Mode::window;
constexpr auto kPanel = Mode::interactive;
constexpr auto kFile = Destination::file;
constexpr auto kClipboard = Destination::clipboard;
constexpr auto kHotkey = Origin::hotkey;
constexpr auto kCli = Origin::cli;
constexpr auto kUnknown = Origin::unknown;
constexpr std::nullopt_t kNone = std::nullopt;

// Started by the system's keyboard shortcuts: the "-z" source names the shortcut.
INSTANTIATE_TEST_SUITE_P(
    HotKeys, ScreencaptureInvocationTable,
    ::testing::Values(
        InvocationRow{{"-z", "keyboard.screen"}, kScreen, kFile, false, kNone, kNone, kHotkey},
        InvocationRow{
            {"-z", "keyboard.screen.clipboard"}, kScreen, kClipboard, false, kNone, kNone, kHotkey},
        InvocationRow{{"-z", "keyboard.selection.clipboard"},
                      kSelection,
                      kClipboard,
                      false,
                      kNone,
                      kNone,
                      kHotkey},
        InvocationRow{
            {"-i", "-z", "keyboard.selection"}, kSelection, kFile, true, kNone, kNone, kHotkey},
        // The source never makes a run interactive; the flags do.
        InvocationRow{{"-z", "keyboard.interactive"}, kPanel, kFile, false, kNone, kNone, kHotkey},
        InvocationRow{
            {"-U", "-z", "keyboard.interactive"}, kPanel, kFile, true, kNone, kNone, kHotkey},
        // A mode from the source stands against the flags.
        InvocationRow{{"-z", "keyboard.screen", "-i"}, kScreen, kFile, true, kNone, kNone, kHotkey},
        InvocationRow{
            {"-z", "keyboard.selection", "-w"}, kSelection, kFile, false, kNone, kNone, kHotkey},
        // A keyboard source the parser does not know still counts as a hot key.
        InvocationRow{
            {"-z", "keyboard.touchbar", "-i"}, kSelection, kFile, true, kNone, kNone, kHotkey},
        // Anything else is no hot key.
        InvocationRow{{"-z", "mouse.selection"}, kScreen, kFile, false, kNone, kNone, kCli},
        InvocationRow{{"-z", "Keyboard.screen"}, kScreen, kFile, false, kNone, kNone, kCli},
        InvocationRow{{"-z", "keyboard"}, kScreen, kFile, false, kNone, kNone, kCli},
        // A later "-z" changes the mode but never takes back the clipboard.
        InvocationRow{{"-z", "keyboard.selection.clipboard", "-z", "keyboard.screen"},
                      kScreen,
                      kClipboard,
                      false,
                      kNone,
                      kNone,
                      kHotkey},
        // "-z" with nothing after it is only the flag letter z.
        InvocationRow{{"-z"}, kScreen, kFile, false, kNone, kNone, kCli}));

// Flags as a command line gives them, alone and combined in one argument.
INSTANTIATE_TEST_SUITE_P(
    Flags, ScreencaptureInvocationTable,
    ::testing::Values(
        InvocationRow{{}, kScreen, kFile, false, kNone, kNone, kUnknown},
        InvocationRow{{"/tmp/shot.png"}, kScreen, kFile, false, kNone, kNone, kCli},
        InvocationRow{{"-x", "/tmp/shot.png"}, kScreen, kFile, false, kNone, kNone, kCli},
        InvocationRow{{"-c"}, kScreen, kClipboard, false, kNone, kNone, kCli},
        InvocationRow{{"-i"}, kSelection, kFile, true, kNone, kNone, kCli},
        InvocationRow{{"-i", "-c"}, kSelection, kClipboard, true, kNone, kNone, kCli},
        InvocationRow{{"-ic"}, kSelection, kClipboard, true, kNone, kNone, kCli},
        InvocationRow{{"-ci", "/tmp/a.png"}, kSelection, kClipboard, true, kNone, kNone, kCli},
        InvocationRow{{"-w"}, kWindow, kFile, false, kNone, kNone, kCli},
        InvocationRow{{"-iw"}, kWindow, kFile, true, kNone, kNone, kCli},
        InvocationRow{{"-i", "-w"}, kWindow, kFile, true, kNone, kNone, kCli},
        InvocationRow{{"-wi", "-c"}, kWindow, kClipboard, true, kNone, kNone, kCli},
        InvocationRow{{"-U"}, kPanel, kFile, true, kNone, kNone, kCli},
        InvocationRow{{"-Uc"}, kPanel, kClipboard, true, kNone, kNone, kCli},
        // The panel flag comes first, whatever else is given.
        InvocationRow{{"-U", "-w"}, kPanel, kFile, true, kNone, kNone, kCli},
        InvocationRow{{"-iU"}, kPanel, kFile, true, kNone, kNone, kCli},
        // Case matters: "-I", "-W", "-C", "-u" are other flags.
        InvocationRow{{"-IWCu"}, kScreen, kFile, false, kNone, kNone, kCli},
        // "--" starts a long option, whose letters are no flags; a lone "-" has none.
        InvocationRow{{"--icw"}, kScreen, kFile, false, kNone, kNone, kCli},
        InvocationRow{{"-"}, kScreen, kFile, false, kNone, kNone, kCli},
        InvocationRow{{"", "-"}, kScreen, kFile, false, kNone, kNone, kCli}));

// "-R" rectangles and "-l" window numbers.
INSTANTIATE_TEST_SUITE_P(
    Values, ScreencaptureInvocationTable,
    ::testing::Values(
        InvocationRow{
            {"-R", "10,20,300,200"}, kSelection, kFile, false, Rect{10, 20, 300, 200}, kNone, kCli},
        InvocationRow{{"-R", "10,20,,300,200"},
                      kSelection,
                      kFile,
                      false,
                      Rect{10, 20, 300, 200},
                      kNone,
                      kCli},
        InvocationRow{{"-R", ",10,20,300,200,"},
                      kSelection,
                      kFile,
                      false,
                      Rect{10, 20, 300, 200},
                      kNone,
                      kCli},
        InvocationRow{{"-R", "1,2,x,3,4"}, kSelection, kFile, false, Rect{1, 2, 3, 4}, kNone, kCli},
        InvocationRow{{"-R", "-5.5,+2,1e2,0x10"},
                      kSelection,
                      kFile,
                      false,
                      Rect{-5.5, 2, 100, 16},
                      kNone,
                      kCli},
        InvocationRow{{"-R", "10,20,300"}, kScreen, kFile, false, kNone, kNone, kCli},
        InvocationRow{{"-R", "1,2,3,4,5"}, kScreen, kFile, false, kNone, kNone, kCli},
        InvocationRow{{"-R", " 1,2,3,4"}, kScreen, kFile, false, kNone, kNone, kCli},
        InvocationRow{{"-R", "1,2,3,4px"}, kScreen, kFile, false, kNone, kNone, kCli},
        InvocationRow{{"-R", "1,2,3,4", "-R", "bad"},
                      kSelection,
                      kFile,
                      false,
                      Rect{1, 2, 3, 4},
                      kNone,
                      kCli},
        InvocationRow{{"-R", "1,2,3,4", "-R", "5,6,7,8"},
                      kSelection,
                      kFile,
                      false,
                      Rect{5, 6, 7, 8},
                      kNone,
                      kCli},
        // Infinities and not-a-number are no coordinates: the pieces are skipped.
        InvocationRow{{"-R", "nan,0,10,10"}, kScreen, kFile, false, kNone, kNone, kCli},
        InvocationRow{{"-R", "0,inf,10,10"}, kScreen, kFile, false, kNone, kNone, kCli},
        InvocationRow{{"-R", "0,0,1e999,10"}, kScreen, kFile, false, kNone, kNone, kCli},
        InvocationRow{
            {"-R", "nan,0,0,10,10"}, kSelection, kFile, false, Rect{0, 0, 10, 10}, kNone, kCli},
        InvocationRow{{"-R"}, kScreen, kFile, false, kNone, kNone, kCli},
        InvocationRow{
            {"-R", "1,2,3,4", "-i"}, kSelection, kFile, true, Rect{1, 2, 3, 4}, kNone, kCli},
        // A window flag outranks a rectangle, a rectangle outranks a window number.
        InvocationRow{
            {"-R", "1,2,3,4", "-w"}, kWindow, kFile, false, Rect{1, 2, 3, 4}, kNone, kCli},
        InvocationRow{
            {"-l", "7", "-R", "1,2,3,4"}, kSelection, kFile, false, Rect{1, 2, 3, 4}, 7u, kCli},
        InvocationRow{{"-l", "123"}, kWindow, kFile, false, kNone, 123u, kCli},
        InvocationRow{{"-l", "123", "-c"}, kWindow, kClipboard, false, kNone, 123u, kCli},
        InvocationRow{{"-l", "+9"}, kWindow, kFile, false, kNone, 9u, kCli},
        InvocationRow{{"-l", "0"}, kWindow, kFile, false, kNone, 0u, kCli},
        InvocationRow{{"-l", "4294967295"}, kWindow, kFile, false, kNone, 4294967295u, kCli},
        InvocationRow{{"-l", "4294967296"}, kScreen, kFile, false, kNone, kNone, kCli},
        InvocationRow{{"-l", "-1"}, kScreen, kFile, false, kNone, kNone, kCli},
        InvocationRow{{"-l", ""}, kScreen, kFile, false, kNone, kNone, kCli},
        InvocationRow{{"-l", "12a"}, kScreen, kFile, false, kNone, kNone, kCli},
        // A number that does not parse withdraws an earlier one.
        InvocationRow{{"-l", "42", "-l", "word"}, kScreen, kFile, false, kNone, kNone, kCli},
        InvocationRow{{"-l"}, kScreen, kFile, false, kNone, kNone, kCli},
        // An option's value is consumed, never read as flags.
        InvocationRow{{"-l", "-i"}, kScreen, kFile, false, kNone, kNone, kCli},
        InvocationRow{{"-R", "-c"}, kScreen, kFile, false, kNone, kNone, kCli}));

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
