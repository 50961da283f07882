// Modal alerts: a message, an informative text and buttons, the first the default one. The
// call returns when the user has chosen, with the index of the button.
#pragma once

#include <string>
#include <vector>

namespace moxel {

struct AlertRequest {
  std::string message;
  std::string informativeText;
  // At least one; the first is the default button (Return).
  std::vector<std::string> buttons;
};

class Alerts {
 public:
  virtual ~Alerts() = default;

  virtual int runModal(const AlertRequest& alert) = 0;
};

}  // namespace moxel
