// The user's own clipboard in the delivery tests: what another application copied, which a
// paste must leave as it found it.
#pragma once

#include <optional>
#include <string>

#include "platform/sim/desktop/sim_pasteboard.h"
#include "support/sim_desktop_test.h"

namespace moxel::delivery_clipboard {

// The application that copied the user's text.
inline constexpr ProcessId kCopier = 777;
inline constexpr const char* kUserText = "the user's own words";

// The simulated desktop with the pasteboard the user copies to.
class UserClipboardTest : public SimDesktopTest {
 protected:
  using SimDesktopTest::SimDesktopTest;

  sim::SimPasteboard& board() { return sim().pasteboard(); }

  void copyUserText(const std::string& text = kUserText) {
    board().writeAs(kCopier, {sim::SimPasteboard::textItem(text)});
  }

  // The text of the pasteboard's first item as it stands, without reading it as anybody.
  std::optional<std::string> clipboardText() {
    const auto bytes = board().storedData(pasteboard_type::string);
    if (!bytes) return std::nullopt;
    return std::string(bytes->begin(), bytes->end());
  }
};

}  // namespace moxel::delivery_clipboard
