// Key caps that spell out a keyboard shortcut in the settings and the welcome guide: "⌘⇧6"
// becomes three caps, "⌥ scroll" two. Modifier glyphs always get a cap each, since a word of
// glyphs is a chord, not a word.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "ui/view.h"

namespace moxel {

struct KeyChip {
  std::string label;
  bool pressed = false;

  std::string tag() const { return "KeyChip:" + label; }
  // Fixed at its natural size: at least 22 × 22, wider for a longer label.
  ViewPtr body() const;
};

class KeyChips {
 public:
  // The caps as given, unchanged.
  explicit KeyChips(std::vector<std::string> keys) : keys_(std::move(keys)) {}
  // The caps of a shortcut text, as `split` cuts it.
  static KeyChips forShortcut(std::string_view shortcut) { return KeyChips(split(shortcut)); }

  // Words at spaces, empty ones dropped; a word holding any of ⌘ ⇧ ⌥ ⌃ ⌫ ⎋ becomes one cap per
  // character, any other word one cap.
  static std::vector<std::string> split(std::string_view shortcut);

  const std::vector<std::string>& keys() const { return keys_; }
  static constexpr std::string_view kTag = "KeyChips";
  // A row of caps, never pressed.
  ViewPtr body() const;

 private:
  std::vector<std::string> keys_;
};

}  // namespace moxel
