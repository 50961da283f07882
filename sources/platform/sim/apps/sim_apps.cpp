// Clicks reach the applications the way keys do: through the event taps first, then, on the
// main queue, to the application whose window took the press. Keys go through the desktop's key
// events, which the applications register with when they launch.
#include "platform/sim/apps/sim_apps.h"

#include <utility>

#include "platform/sim/desktop/sim_desktop.h"
#include "platform/sim/render/sim_framebuffer.h"

namespace moxel::sim {

namespace {

bool isMouseDown(EventType type) {
  return type == EventType::leftMouseDown || type == EventType::rightMouseDown ||
         type == EventType::otherMouseDown;
}

}  // namespace

SimApps::SimApps(SimAppServices services) : services_(services) {
  receiverId_ =
      services_.desktop.eventTaps().addApplicationReceiver([this](const InputEvent& event) {
        if (isMouseDown(event.type)) mouseDown(event);
      });
  services_.framebuffer.setBeforeDrawing([this] {
    for (const auto& app : apps_) {
      if (app->isRunning()) app->prepareToDraw();
    }
  });
}

SimApps::~SimApps() {
  *alive_ = false;
  services_.framebuffer.setBeforeDrawing({});
  services_.desktop.eventTaps().removeApplicationReceiver(receiverId_);
}

template <typename App, typename... Args>
App& SimApps::adopt(Args&&... args) {
  auto app = std::make_unique<App>(services_, std::forward<Args>(args)...);
  App& made = *app;
  apps_.push_back(std::move(app));
  return made;
}

SimTextEditor& SimApps::addTextEditor(SimTextEditorConfig config) {
  return adopt<SimTextEditor>(std::move(config));
}

SimTerminal& SimApps::addTerminal(SimTerminalConfig config) {
  return adopt<SimTerminal>(std::move(config));
}

SimWebTerminal& SimApps::addWebTerminal(SimWebTerminalConfig config) {
  return adopt<SimWebTerminal>(std::move(config));
}

SimCanvas& SimApps::addCanvas(SimCanvasConfig config) {
  return adopt<SimCanvas>(std::move(config));
}

SimFinder& SimApps::finder() {
  if (!finder_) finder_ = &adopt<SimFinder>();
  return *finder_;
}

SimClipboardManager& SimApps::addClipboardManager(SimClipboardManagerConfig config,
                                                  std::string bundleIdentifier, std::string name) {
  RunningApplication application;
  application.bundleIdentifier = std::move(bundleIdentifier);
  application.localizedName = std::move(name);
  application.activationPolicy = ActivationPolicy::accessory;
  config.pid = services_.desktop.launch(std::move(application));
  return services_.pasteboard.addClipboardManager(std::move(config));
}

SimDefaultDesktop SimApps::addDefaultDesktop(const std::filesystem::path& folder) {
  SimDefaultDesktop desk;
  desk.finder = &finder();
  // Narrower than the others, so the desktop's first column of icons, at its right edge, shows.
  desk.folderWindow = desk.finder->openFolder(folder, {960, 40, 360, 400}).window;
  desk.terminal = &addTerminal({.window = {490, 40, 460, 400}});
  desk.canvas = &addCanvas({.window = {20, 460, 460, 420}});
  desk.browser = &addWebTerminal({.window = {490, 460, 460, 420}, .searchPlaceholder = "Search"});
  desk.editor =
      &addTextEditor({.window = {20, 40, 460, 400}, .text = "Notes\n", .frontmost = true});
  return desk;
}

SimApp* SimApps::owner(WindowId window) const {
  for (const auto& app : apps_) {
    if (app->owns(window)) return app.get();
  }
  return nullptr;
}

void SimApps::mouseDown(const InputEvent& event) {
  // The window server picks the window under the press when it hands the event on.
  const auto window = services_.desktop.windowServer().windowTakingPointerAt(event.location);
  if (!window || !owner(*window)) return;
  services_.scheduler.mainQueue().async([this, alive = alive_, event, window = *window] {
    if (!*alive) return;
    SimApp* app = owner(window);
    if (!app || !app->isRunning()) return;
    // A click activates the application and raises the window it lands in; the desktop stays
    // behind everything.
    services_.desktop.applications().bringToFront(app->pid());
    const SimWindow* clicked = services_.desktop.windowServer().find(window);
    if (clicked && clicked->layer > window_layer::highestDesktopElement) {
      services_.desktop.windowServer().orderFront(window);
    }
    app->receiveMouseDown(event, window);
  });
}

}  // namespace moxel::sim
