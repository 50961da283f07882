// A simulated browser showing a terminal page: the page's terminal is drawn by a script library
// whose elements carry "xterm" class names, below the browser's web area, with a hidden text
// area of its own that holds the focus. Command-V hands the page whatever the pasteboard holds,
// as the browser does; the terminal types text at its prompt and ignores anything else. Asked
// by script for the address of its front window's active tab, it answers the page's address. The
// page may also carry a search box above the terminal that takes text and drops anything else,
// as a page's own text box does: the browser reads the image for it and the box stays as it was.
// Typed keys go to whichever of the two has the focus, the terminal until a click picks the box.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/sim/apps/sim_app.h"

namespace moxel::sim {

struct SimWebTerminalConfig {
  std::string bundleIdentifier = "com.google.Chrome";
  std::string name = "Google Chrome";
  Rect window{600, 440, 560, 400};
  std::string pageTitle = "Shell";
  std::string url = "https://shell.example.com/";
  // Whether the web area tells its address through accessibility; a browser that does not is
  // asked through its script interface, which always answers with the address.
  bool exposesAddress = true;
  // How long the browser takes to answer a script; past the script's deadline it has hung.
  double scriptDelaySeconds = 0;
  std::string prompt = "$ ";
  SimPasteReading reads{};
  bool frontmost = false;
  // The search box's placeholder; absent: the page has no search box.
  std::optional<std::string> searchPlaceholder{};
};

class SimWebTerminal final : public SimApp {
 public:
  SimWebTerminal(SimAppServices services, SimWebTerminalConfig config);
  ~SimWebTerminal() override;

  SimNodeId webArea() const { return webArea_; }
  // The terminal's outer element, classed "terminal xterm".
  SimNodeId terminal() const { return terminal_; }
  // The hidden text area that takes the keys.
  SimNodeId input() const { return input_; }
  // The row that shows the prompt and the current line.
  SimNodeId promptRow() const { return rows_.back(); }
  Rect terminalFrame() const { return frame_; }
  // The search box, when the page has one.
  std::optional<SimNodeId> searchField() const { return search_; }
  std::optional<Rect> searchFrame() const { return searchFrame_; }
  std::string searchText() const;

  const std::string& line() const { return line_; }
  const std::vector<std::string>& commands() const { return commands_; }

 private:
  void keyDown(const InputEvent& event) override;
  void mouseDown(const InputEvent& event, WindowId window) override;
  void enter();
  void paste();
  void addToSearch(std::string_view text);
  void pasteIntoSearch();
  void addRow();
  void refresh();

  SimWebTerminalConfig config_;
  Rect frame_;
  SimNodeId webArea_ = 0;
  SimNodeId terminal_ = 0;
  SimNodeId input_ = 0;
  SimNodeId rowsGroup_ = 0;
  std::optional<SimNodeId> search_;
  std::optional<Rect> searchFrame_;
  std::vector<SimNodeId> rows_;
  std::string line_;
  std::vector<std::string> commands_;
};

}  // namespace moxel::sim
