// The small capsule button of the settings rows ("Change…", "Open"): no system chrome, a fill
// that lightens while the pointer is over it. What a click does is the window's action for its
// tag; the hover fade lives in the window's animator, so it outlives the rebuilds of the view.
#pragma once

#include <string>

#include "kit/ui/view_context.h"
#include "ui/view.h"

namespace moxel {

class QuietButton {
 public:
  // `tag` names the button where a window shows two with one title; empty: "QuietButton:"
  // and the title.
  explicit QuietButton(std::string title, std::string tag = {});

  const std::string& title() const { return title_; }

  // The tag of the capsule (the button's hit area, lightened while the window's view context
  // says the pointer is over it) in the laid-out tree.
  std::string tag() const { return tag_.empty() ? "QuietButton:" + title_ : tag_; }
  ViewPtr body(ViewContext& context) const;

  // The fill while hovered: white at level 0.89.
  static constexpr Color kHoverFill{0.89, 0.89, 0.89, 1};

 private:
  std::string title_;
  std::string tag_;
};

}  // namespace moxel
