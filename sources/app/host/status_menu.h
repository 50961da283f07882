// The status menu, made afresh each time it opens from what the companion holds, what can be
// restored, the enabled capabilities' own items and the permissions still missing. Nothing in
// it is kept between openings, so it never shows a stale count or a stale capability item.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "app/host/app_delegate.h"
#include "platform/menu_item.h"

namespace moxel {

class StatusMenu {
 public:
  // What the shell does for the items that are not the host's.
  struct Actions {
    std::function<void()> showGuide;
    std::function<void()> showSettings;
    // The application's terminate action.
    std::function<void()> quit;
  };

  static constexpr const char* kLetGoTop = "Let Go of Top Screenshot";
  static constexpr const char* kDiscardTop = "Discard Top Screenshot";
  static constexpr const char* kLetGoAll = "Let Go of All";
  static constexpr const char* kDiscardAll = "Discard All";
  static constexpr const char* kRestore = "Restore Last Screenshot";
  static constexpr const char* kWelcomeGuide = "Welcome Guide…";
  static constexpr const char* kSettings = "Settings…";
  static constexpr const char* kQuit = "Quit Moxel Dazuvu";

  StatusMenu() = delete;

  // "Nothing held", "Holding 1 screenshot", "Holding 3 screenshots".
  static std::string heldTitle(std::size_t activeCards);
  // "Allow Accessibility…", "Allow Screen recording…".
  static std::string allowTitle(Permission permission);

  // The items top to bottom. The host's items hold it weakly and do nothing once it is gone.
  static MenuItems items(const std::shared_ptr<AppDelegate>& app, const Actions& actions);
};

}  // namespace moxel
