// The fixture of the simulated applications' tests: pasteboard contents another application
// copied, key presses straight to a process or through the session, and a look at what the
// pasteboard logged and what the accessibility interface shows.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/sim/apps/sim_apps.h"
#include "support/sim_desktop_test.h"

namespace moxel::sim_apps_test {

using sim::SimImagePaste;
using sim::SimPasteReading;

// Another application that copied something.
inline constexpr ProcessId kCopier = 777;
inline constexpr const char* kMovieURL = "file:///Users/me/Movies/Clip%201.mov";
// The object replacement character that stands for an attachment in a value.
inline const std::string kAttachment = "\xEF\xBF\xBC";

inline PasteboardItem textItem(std::string_view text) {
  return sim::SimPasteboard::textItem(text);
}

inline PasteboardItem imageItem() {
  PasteboardItem item;
  item.setData(pasteboard_type::png, {0x89, 'P', 'N', 'G'});
  item.setData(pasteboard_type::tiff, {'I', 'I', 42, 0});
  return item;
}

inline PasteboardItem fileItem() {
  PasteboardItem item;
  item.setString(pasteboard_type::fileURL, kMovieURL);
  return item;
}

// What a paste into a terminal offers: the path as text, the file, and the picture.
inline PasteboardItem terminalItem() {
  PasteboardItem item;
  item.setString(pasteboard_type::string, "/tmp/shot.png ");
  item.setString(pasteboard_type::fileURL, "file:///tmp/shot.png");
  item.setData(pasteboard_type::png, {0x89, 'P', 'N', 'G'});
  return item;
}

class SimAppsTest : public SimDesktopTest {
 protected:
  sim::SimApps& apps() { return sim().apps(); }
  sim::SimPasteboard& board() { return sim().pasteboard(); }
  Accessibility& ax() { return platform().accessibility; }

  void copy(std::vector<PasteboardItem> items) { board().writeAs(kCopier, std::move(items)); }
  void copy(PasteboardItem item) { copy(std::vector<PasteboardItem>{std::move(item)}); }

  // Down and up, straight to the process, as the paste does when its target is behind.
  void press(ProcessId pid, std::int64_t keyCode, ModifierFlags flags = 0) {
    platform().keyEvents.postToProcess(pid, {keyCode, flags, true});
    platform().keyEvents.postToProcess(pid, {keyCode, flags, false});
  }
  void pressPaste(ProcessId pid) {
    press(pid, key_code::v, modifier::command | modifier::deviceLeftCommand);
  }
  // Through the session, to whoever is in front.
  void type(std::int64_t keyCode, ModifierFlags flags = 0) {
    platform().keyEvents.postToSession({keyCode, flags, true});
    platform().keyEvents.postToSession({keyCode, flags, false});
  }

  std::vector<std::string> typesReadBy(ProcessId pid) {
    std::vector<std::string> types;
    for (const auto& read : board().readsBy(pid)) types.push_back(read.type);
    return types;
  }
  // The image elements right under an element, as the accessibility interface lists them.
  int imagesUnder(const AccessibilityElement& element) {
    const auto children = ax().elementListAttribute(element, "AXChildren");
    int count = 0;
    for (const auto& child : children.value.value_or(std::vector<AccessibilityElement>{})) {
      count += ax().stringAttribute(child, "AXRole").value == std::optional<std::string>("AXImage");
    }
    return count;
  }
  AccessibilityElement hit(Point p) {
    return ax()
        .elementAtPosition(ax().systemWideElement(), float(p.x), float(p.y))
        .value.value_or(AccessibilityElement{});
  }
  AccessibilityElement node(sim::SimNodeId id) {
    return sim().desktop().accessibility().element(id);
  }
  std::optional<std::string> role(const AccessibilityElement& element) {
    return ax().stringAttribute(element, "AXRole").value;
  }

  void run() { sim().scheduler().runUntilIdle(); }
};

}  // namespace moxel::sim_apps_test
