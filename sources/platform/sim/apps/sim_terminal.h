// A simulated terminal. What is typed goes on the line at the prompt, and Return leaves the line
// on the screen as a command line under which a new prompt waits: nothing is ever run on this
// machine. Command-V types the pasteboard's text at the prompt, where it waits for Return as a
// shell's line editor keeps a bracketed paste; anything but text it leaves unread. Its text view
// reports the role real terminals give it (a text area whose value the user cannot set), or no
// role at all, as some terminals' views do. It also writes the pasteboard itself: command-C, or a
// copy of its selection right after a paste, is somebody else's write as far as the paste is
// concerned.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/sim/apps/sim_app.h"

namespace moxel::sim {

struct SimTerminalConfig {
  std::string bundleIdentifier = "com.apple.Terminal";
  std::string name = "Terminal";
  Rect window{600, 80, 560, 340};
  std::string windowTitle = "user — -zsh — 80×24";
  // Absent: the view reports no role and no value.
  std::optional<std::string> role = "AXTextArea";
  std::string prompt = "user@mac ~ % ";
  SimPasteReading reads{};
  // The text selected in the terminal: what a copy takes.
  std::string selection{};
  // After each paste it read, the terminal copies its selection to the pasteboard this long
  // after the read (a copy-on-select terminal whose selection the paste touched).
  std::optional<double> copiesSelectionAfterReadSeconds{};
  bool frontmost = false;
};

class SimTerminal final : public SimApp {
 public:
  SimTerminal(SimAppServices services, SimTerminalConfig config);

  // The text view under the pointer and in focus.
  SimNodeId view() const { return view_; }
  AccessibilityElement viewElement() const { return ax_.element(view_); }
  Rect viewFrame() const { return frame_; }

  // What stands after the prompt, not yet run.
  const std::string& line() const { return line_; }
  // The lines run with Return, oldest first.
  const std::vector<std::string>& commands() const { return commands_; }
  // Every line shown: each run line behind its prompt, then the prompt with the current line.
  std::string screen() const;
  // The user types at the prompt.
  void type(std::string_view text);
  void select(std::string text) { config_.selection = std::move(text); }
  // Writes the selection to the pasteboard as this application's own item (command-C).
  void copySelection();

 private:
  void keyDown(const InputEvent& event) override;
  // Return: the line becomes a command line and a new prompt follows.
  void enter();
  void paste();
  void refresh();

  SimTerminalConfig config_;
  Rect frame_;
  SimNodeId view_ = 0;
  std::string line_;
  std::vector<std::string> commands_;
};

}  // namespace moxel::sim
