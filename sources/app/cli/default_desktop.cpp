// The simulated applications behave as their real counterparts do toward the system: the
// editor and the terminal take pastes, the canvas takes images, the Finder's window is a folder
// to save into and the browser's page is a web terminal.
#include "app/cli/default_desktop.h"

#include <cstdio>
#include <filesystem>

namespace moxel::cli {

namespace {

DesktopPlace place(std::string name, Rect frame) {
  return {std::move(name), frame, {frame.midX(), frame.midY()}};
}

}  // namespace

DefaultDesktop buildDefaultDesktop(sim::SimPlatform& sim) {
  const std::filesystem::path folder = sim.locations().homeFolder() / "Documents";
  std::error_code ignored;  // a folder that cannot be made shows as an empty Finder window
  std::filesystem::create_directories(folder, ignored);
  const sim::SimDefaultDesktop desk = sim.apps().addDefaultDesktop(folder);
  const auto frameOf = [&sim](WindowId window) {
    const sim::SimWindow* found = sim.desktop().windowServer().find(window);
    return found ? found->bounds : Rect{};
  };
  return {desk,
          {
              place("text editor", frameOf(desk.editor->windowId())),
              place("terminal", frameOf(desk.terminal->windowId())),
              place("Finder folder", frameOf(desk.folderWindow)),
              place("canvas", frameOf(desk.canvas->windowId())),
              place("browser page", frameOf(desk.browser->windowId())),
              place("search field", desk.browser->searchFrame().value_or(Rect{})),
          }};
}

void describeDesktop(const std::vector<DesktopPlace>& places, std::ostream& out) {
  for (const DesktopPlace& place : places) {
    char line[160];
    std::snprintf(line, sizeof line, "desktop: %-14s at (%g, %g) %g x %g, target (%g, %g)",
                  place.name.c_str(), place.frame.x, place.frame.y, place.frame.width,
                  place.frame.height, place.target.x, place.target.y);
    out << line << '\n';
  }
}

}  // namespace moxel::cli
