// The fixture of the delivery tests: the application launched on the simulated desktop with no
// capabilities, so that only the host reacts to the pointer, with cards to carry, the user's
// own clipboard, and a look at the hints the companion shows and the router's log lines.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/hints_shown.h"
#include "app/host/app_delegate.h"
#include "app/shell/app_shell.h"
#include "platform/sim/desktop/sim_desktop_builder.h"
#include "support/sim_desktop_test.h"
#include "user_clipboard.h"

namespace moxel::delivery_test {

using delivery_clipboard::kCopier;
using delivery_clipboard::kUserText;

inline Image cardImage(std::uint32_t colour = 0xFF336699u) {
  return Image(8, 6, std::vector<std::uint32_t>(48, colour));
}

class DeliveryTest : public delivery_clipboard::UserClipboardTest {
 protected:
  DeliveryTest() : UserClipboardTest(sim::SimConfig{.environment = {{"MOXEL_DEBUG", "1"}}}) {}

  // The process entry and the launch, with Accessibility granted: watching starts at once. A
  // returning user: the welcome guide was seen on an earlier launch, so it stays away.
  void launch() {
    sim().defaults().set("guide.seen", true);
    app = AppDelegate::make(platform(), {});
    shell = AppShell::launch(platform(), app);
    run(0);
  }

  MoxelState& state() { return app->state(); }
  sim::SimInput& input() { return sim().desktop().input(); }
  void run(double seconds) { sim().scheduler().advance(seconds); }

  // Screenshots carried the way a capability carries them, the last one on top.
  void carry(int count = 1) {
    for (int i = 0; i < count; ++i)
      app->carry(cardImage(0xFF000000u + std::uint32_t(i)), 2, sim().clock().now(), true);
  }
  std::size_t held() const { return app->state().pile().active().size(); }

  std::vector<std::string> hintsFor(double seconds, double step = 0.01) {
    return hintsShown(sim().scheduler(), state(), seconds, step);
  }

  // The words after "double-click → " in the router's lines, in order.
  std::vector<std::string> routerActions() {
    std::vector<std::string> actions;
    const std::string marker = "double-click → ";
    for (const auto& line : logLines()) {
      if (line.rfind(marker, 0) != 0) continue;
      const std::string rest = line.substr(marker.size());
      actions.push_back(rest.substr(0, rest.find(' ')));
    }
    return actions;
  }
  std::vector<std::string> linesStartingWith(const std::string& prefix) {
    std::vector<std::string> found;
    for (const auto& line : logLines())
      if (line.rfind(prefix, 0) == 0) found.push_back(line);
    return found;
  }

  std::shared_ptr<AppDelegate> app;
  std::shared_ptr<AppShell> shell;
};

}  // namespace moxel::delivery_test
