// The paper card that the settings window and the welcome guide are drawn on, and the two
// buttons their cards share: the small round close button of a card's header and the dark
// capsule button. Each button is found by its tag when the window hit-tests a press.
#pragma once

#include <functional>
#include <string>

#include "kit/ui/view_context.h"
#include "ui/view.h"

namespace moxel {

struct PaperCard {
  Shape shape;
  // White paper with a hairline edge, raised on the card shadow.
  ViewPtr body() const;
};

class PaperCloseButton {
 public:
  explicit PaperCloseButton(std::function<void()> action) : action_(std::move(action)) {}

  bool hovering() const { return hovering_; }
  void pointerEntered() { hovering_ = true; }
  void pointerExited() { hovering_ = false; }
  void click() const {
    if (action_) action_();
  }
  static constexpr const char* kHelp = "Close";
  static constexpr const char* kTag = "PaperCloseButton";
  ViewPtr body(ViewContext& context) const;

 private:
  std::function<void()> action_;
  bool hovering_ = false;
};

class InkButton {
 public:
  InkButton(std::string title, std::function<void()> action)
      : title_(std::move(title)), action_(std::move(action)) {}

  const std::string& title() const { return title_; }
  bool hovering() const { return hovering_; }
  void pointerEntered() { hovering_ = true; }
  void pointerExited() { hovering_ = false; }
  void click() const {
    if (action_) action_();
  }
  std::string tag() const { return "InkButton:" + title_; }
  ViewPtr body(ViewContext& context) const;

 private:
  std::string title_;
  std::function<void()> action_;
  bool hovering_ = false;
};

}  // namespace moxel
