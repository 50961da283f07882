// The small capsule button of the settings rows ("Change…", "Open"): no system chrome, a fill
// that lightens while the pointer is over it. The window that shows it keeps the button, so its
// hover state outlives the rebuilds of the window's view.
#pragma once

#include <functional>
#include <string>

#include "kit/ui/view_context.h"
#include "ui/view.h"

namespace moxel {

class QuietButton {
 public:
  // `tag` names the button where a window shows two with one title; empty: "QuietButton:"
  // and the title.
  QuietButton(std::string title, std::function<void()> action, std::string tag = {});

  const std::string& title() const { return title_; }
  bool hovering() const { return hovering_; }
  // The pointer crosses the node tagged `tag()`: the window that tracks the pointer says so
  // through its view context; a window that does not calls these.
  void pointerEntered() { hovering_ = true; }
  void pointerExited() { hovering_ = false; }
  // A click inside the node tagged `tag()`: the capsule is the whole hit area.
  void click() const;

  // The tag of the capsule (the button's hit area) in the laid-out tree.
  std::string tag() const { return tag_.empty() ? "QuietButton:" + title_ : tag_; }
  ViewPtr body(ViewContext& context) const;

  // The fill while hovered: white at level 0.89.
  static constexpr Color kHoverFill{0.89, 0.89, 0.89, 1};

 private:
  std::string title_;
  std::function<void()> action_;
  std::string tag_;
  bool hovering_ = false;
};

}  // namespace moxel
