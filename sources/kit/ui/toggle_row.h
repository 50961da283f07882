// A settings row with a switch: a title, an optional detail under it, and the switch on the
// trailing side. The row owns nothing of the setting: it reads and writes it through a binding
// to whoever keeps it.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "kit/ui/view_context.h"
#include "ui/view.h"

namespace moxel {

// A two-way connection to a Boolean kept elsewhere.
struct BoolBinding {
  std::function<bool()> get;
  std::function<void(bool)> set;
};

class ToggleRow {
 public:
  ToggleRow(std::string title, std::optional<std::string> detail, BoolBinding isOn);

  const std::string& title() const { return title_; }
  const std::optional<std::string>& detail() const { return detail_; }
  bool isOn() const { return isOn_.get && isOn_.get(); }
  // A click on the switch (the node tagged `switchTag()`).
  void toggle() const;

  std::string tag() const { return "ToggleRow:" + title_; }
  std::string switchTag() const { return "ToggleRow.switch:" + title_; }
  std::string detailTag() const { return "ToggleRow.detail:" + title_; }
  ViewPtr body(ViewContext& context) const;

  // The small switch's track and knob, in points.
  static constexpr double kSwitchWidth = 30;
  static constexpr double kSwitchHeight = 17;

 private:
  ViewPtr switchView() const;

  std::string title_;
  std::optional<std::string> detail_;
  BoolBinding isOn_;
};

}  // namespace moxel
