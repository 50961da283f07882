// A scenario of user actions for the run command: plain text, one action a line, each at a
// moment of virtual time. The whole text is read before anything runs, so a mistake on line 40
// is reported before line 1 has done anything; reading needs no platform at all.
//
//   # comments run from # to the end of the line
//   at 1.5 move 400 300        "at" places an action at that second from the start
//   wait 0.5                   moves on by that long
//   click 400 300              every other line is one action, of a kind `lineKinds()` lists
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/geometry.h"
#include "kit/permission.h"
#include "platform/event_tap.h"

namespace moxel::cli {

struct MoveAction {
  Point to;
};
struct ClickAction {
  Point at;
  int count = 1;
};
struct DragAction {
  Point from;
  Point to;
};
struct ScrollAction {
  double deltaX = 0;
  double deltaY = 0;
  ModifierFlags flags = 0;
};
struct KeyAction {
  std::int64_t keyCode = 0;
  ModifierFlags flags = 0;
  // As written, for the transcript.
  std::string spelled;
};
// A modifier key pressed and held, or released, on its own.
struct ModifierAction {
  ModifierFlags flags = 0;
  bool pressed = true;
  // As written, for the transcript.
  std::string spelled;
};
// Text typed into whatever has the keyboard, a key a character; each line feed presses Return.
struct TypeAction {
  std::string text;
};
// A permission granted, or withdrawn, in System Settings; a withdrawal at 0 comes before the
// launch.
struct GrantAction {
  Permission permission = Permission::accessibility;
  bool granted = true;
};
struct MenuAction {
  // One title per menu level, the status menu's first.
  std::vector<std::string> titles;
  // Opens the menu and the submenus the titles name and leaves them open, to be seen, until
  // the next line that is not a snapshot; nothing is chosen.
  bool staysOpen = false;
};
struct SnapshotAction {
  std::string name;
};
// A hand shaking the pointer sideways around a point: strokes of kSwing points, one sample
// every kSampleSeconds, kSamples in all, which is one short shake. It takes its time, so the
// lines after it go on from where it ends.
struct ShakeAction {
  static constexpr int kSamples = 36;
  static constexpr double kSampleSeconds = 1.0 / 64;
  static constexpr double kSwing = 100;
  static constexpr double kSeconds = kSamples * kSampleSeconds;

  Point around;
  // The pointer's place at each sample, in order.
  static Point sample(Point around, int index);
};

// The title of the button to press in the next alert that shows; an alert with no answer
// waiting takes its default button.
struct AnswerAction {
  std::string button;
};
// What the user does in the next folder panel that opens: picks a folder of the simulated home,
// or cancels. A panel with no answer waiting is cancelled.
struct ChooseFolderAction {
  // The folder's path inside the home ("Pictures/Shots"; empty for the home itself); absent:
  // the panel is cancelled.
  std::optional<std::string> inHome;
};
struct ReduceMotionAction {
  bool on = false;
};
// The system's light or dark appearance, as the user switches it in System Settings.
struct AppearanceAction {
  bool dark = false;
};
// The application is started from a downloaded copy in the home's Downloads folder that
// carries the quarantine mark, so it offers to move itself into Applications. Played, with the
// answers before it, before the application launches.
struct StartFromDownloadsAction {};

using ScenarioAction = std::variant<MoveAction, ClickAction, DragAction, ScrollAction, KeyAction,
                                    ModifierAction, TypeAction, GrantAction, MenuAction,
                                    SnapshotAction, ShakeAction, AnswerAction, ReduceMotionAction,
                                    StartFromDownloadsAction, AppearanceAction, ChooseFolderAction>;

struct ScenarioStep {
  int line = 0;
  // Seconds from the start of the run.
  double atSeconds = 0;
  ScenarioAction action;
};

// Whether the step can be played before the application launches: an answer or the start from
// the Downloads folder, at 0.
bool isPlayedBeforeLaunch(const ScenarioStep& step);

struct Scenario {
  std::vector<ScenarioStep> steps;
  // Where the timeline ends: the last step, or later when the scenario ends with a wait.
  double endSeconds = 0;
};

struct ScenarioError {
  int line = 0;
  std::string message;
  friend bool operator==(const ScenarioError&, const ScenarioError&) = default;
};

// Either the scenario or every mistake found in it, by line.
struct ScenarioReading {
  std::optional<Scenario> scenario;
  std::vector<ScenarioError> errors;
};

ScenarioReading readScenario(std::string_view text);

class LineReader;

// One kind of scenario line: the word it starts with, how it is written (as the help and the
// mistakes show it) and how the words after that one become its action. `at` and `wait` place
// lines in time rather than act, so they have no reading of their own.
struct LineKind {
  std::string_view name;
  std::string_view form;
  ScenarioAction (*read)(LineReader& words) = nullptr;
};

// Every kind of line, in the order the help lists them.
std::span<const LineKind> lineKinds();

// The modifier flag of a modifier's name ("cmd", "shift", "alt", "option", "ctrl"); absent when
// unknown.
std::optional<ModifierFlags> modifierNamed(std::string_view name);

}  // namespace moxel::cli
