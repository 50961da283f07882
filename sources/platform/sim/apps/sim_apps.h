// The other applications of the simulated desktop, set up in a line each: an editor, a terminal,
// a browser with a terminal page, a canvas, the Finder's folder windows and a clipboard manager.
// They live as long as the desktop, receive the keys that reach their process and the clicks in
// their windows (a click brings the clicked application and window to the front, as on the real
// system), and read the pasteboard as their own process, so its log shows who read what.
//
//   auto& editor = sim().apps().addTextEditor({.text = "hello", .frontmost = true});
//   auto& shell = sim().apps().addTerminal({.reads = SimPasteReading::after(0.5)});
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/sim/apps/sim_app.h"
#include "platform/sim/apps/sim_canvas.h"
#include "platform/sim/apps/sim_finder.h"
#include "platform/sim/apps/sim_terminal.h"
#include "platform/sim/apps/sim_text_editor.h"
#include "platform/sim/apps/sim_web_terminal.h"
#include "platform/sim/desktop/sim_pasteboard.h"

namespace moxel::sim {

// One of each, side by side on a 1440 × 900 display, the editor in front.
struct SimDefaultDesktop {
  SimTextEditor* editor = nullptr;
  SimTerminal* terminal = nullptr;
  SimFinder* finder = nullptr;
  WindowId folderWindow = 0;
  SimCanvas* canvas = nullptr;
  SimWebTerminal* browser = nullptr;
};

class SimApps {
 public:
  explicit SimApps(SimAppServices services);
  ~SimApps();
  SimApps(const SimApps&) = delete;
  SimApps& operator=(const SimApps&) = delete;

  SimTextEditor& addTextEditor(SimTextEditorConfig config = {});
  SimTerminal& addTerminal(SimTerminalConfig config = {});
  SimWebTerminal& addWebTerminal(SimWebTerminalConfig config = {});
  SimCanvas& addCanvas(SimCanvasConfig config = {});
  // The Finder, launched with its desktop on first use.
  SimFinder& finder();
  // A clipboard manager in a process of its own (an accessory application without windows);
  // the pid in `config` is that process's.
  SimClipboardManager& addClipboardManager(SimClipboardManagerConfig config = {},
                                           std::string bundleIdentifier = "org.p0deje.Maccy",
                                           std::string name = "Maccy");
  // The desktop the application is shown on when it runs on its own: every kind of target once,
  // the Finder's window on `folder`, and a search box on the browser's page that takes no
  // pictures.
  SimDefaultDesktop addDefaultDesktop(const std::filesystem::path& folder);

  // The application that owns the window, when it is one of these.
  SimApp* owner(WindowId window) const;

 private:
  template <typename App, typename... Args>
  App& adopt(Args&&... args);
  void mouseDown(const InputEvent& event);

  SimAppServices services_;
  std::uint64_t receiverId_ = 0;
  std::vector<std::unique_ptr<SimApp>> apps_;
  SimFinder* finder_ = nullptr;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace moxel::sim
