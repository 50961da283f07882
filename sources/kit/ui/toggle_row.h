// A settings row with a switch: a title, an optional detail under it, and the switch on the
// trailing side. The row only shows the setting: a click on its switch reaches whoever keeps
// it through the window's actions, and the row is built again with the new value.
#pragma once

#include <optional>
#include <string>

#include "kit/ui/view_context.h"
#include "ui/view.h"

namespace moxel {

class ToggleRow {
 public:
  ToggleRow(std::string title, std::optional<std::string> detail, bool isOn);

  const std::string& title() const { return title_; }
  const std::optional<std::string>& detail() const { return detail_; }
  bool isOn() const { return isOn_; }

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
  bool isOn_;
};

}  // namespace moxel
