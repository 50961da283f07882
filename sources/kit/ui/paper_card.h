// The paper card that the settings window and the welcome guide are drawn on, and the two
// buttons their cards share: the small round close button of a card's header and the dark
// capsule button. Each button is found by its tag when the window hit-tests a press, and what a
// click does is the window's action for that tag; a button lightens while the window's view
// context says the pointer is over it.
#pragma once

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
  static constexpr const char* kHelp = "Close";
  static constexpr const char* kTag = "PaperCloseButton";
  ViewPtr body(ViewContext& context) const;
};

class InkButton {
 public:
  explicit InkButton(std::string title) : title_(std::move(title)) {}

  const std::string& title() const { return title_; }
  std::string tag() const { return "InkButton:" + title_; }
  ViewPtr body(ViewContext& context) const;

 private:
  std::string title_;
};

}  // namespace moxel
