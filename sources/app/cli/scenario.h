// A scenario of user actions for the run command: plain text, one action a line, each at a
// moment of virtual time. The whole text is read before anything runs, so a mistake on line 40
// is reported before line 1 has done anything; reading needs no platform at all.
//
//   # comments run from # to the end of the line
//   at 1.5 move 400 300        "at" places an action at that second from the start
//   wait 0.5                   moves on by that long
//   click 400 300
//   double-click 400 300
//   drag 100 100 to 300 200
//   scroll 0 -40 alt           modifiers: cmd, shift, alt (option), ctrl
//   key cmd+shift+4
//   press alt                  holds a modifier down until its release line
//   release alt
//   type "# Title\nmore"      types the text; \n presses Return, \" types a quote
//   grant accessibility        or screen-recording
//   menu "Restore Last Screenshot"
//   menu "Notes" "Open Notes Folder"    one title per submenu level
//   open-menu ["Notes"]        opens the status menu (and submenus) and leaves it open
//   shake 600 500              shakes the pointer back and forth around that point
//   snapshot desktop           writes desktop.png
//   answer "Quit"              the next alert is answered with that button
//   choose-folder "~/Pictures"  the next folder panel picks that folder of the home, or
//   choose-folder cancel       is cancelled
//   reduce-motion on           or off: the system's reduce-motion setting
//   appearance dark            or light: the system's appearance
//   start-from-downloads       the application starts from a quarantined copy in ~/Downloads;
//                              only before every other line but answers, at 0
#pragma once

#include <cstdint>
#include <optional>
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
struct GrantAction {
  Permission permission = Permission::accessibility;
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

// How a line of each kind is written, in the order the help lists them.
struct ActionForm {
  std::string_view action;
  std::string_view form;
};
const std::vector<ActionForm>& actionForms();

// The modifier flag of a modifier's name ("cmd", "shift", "alt", "option", "ctrl"); absent when
// unknown.
std::optional<ModifierFlags> modifierNamed(std::string_view name);

}  // namespace moxel::cli
