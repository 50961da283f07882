// The simulated window server's private functions: a table of which names the framework has,
// the pointer's scale (window-server state, so it outlives any run of the application), reads
// that a test makes fail, and the connection properties set through it.
#pragma once

#include <map>
#include <set>
#include <string>

#include "platform/private_frameworks.h"
#include "platform/sim/desktop/sim_window_server.h"

namespace moxel::sim {

class SimPrivateFrameworks final : public PrivateFrameworks {
 public:
  static constexpr WindowServerConnection connection = 0x5B03;

  // With a window server, the pointer's scale and whether this process may set the pointer
  // from the background are the window server's, so the screens show them; it must outlive
  // the functions handed out.
  explicit SimPrivateFrameworks(SimWindowServer* windowServer = nullptr);

  WindowServerFunctions windowServerFunctions(std::string_view path) override;

  // Test controls.
  void setFrameworkPresent(bool present) { frameworkPresent_ = present; }
  void removeSymbol(const std::string& name) { symbols_.erase(name); }
  void setCursorScale(float scale);
  float cursorScale() const { return cursorScale_; }
  // Every read of the scale fails (answers a non-zero error) while set.
  void setReadsFail(bool fail) { readsFail_ = fail; }
  bool connectionProperty(const std::string& name) const;
  int lookups() const { return lookups_; }

 private:
  SimWindowServer* windowServer_;
  bool frameworkPresent_ = true;
  std::set<std::string> symbols_;
  float cursorScale_ = 1;
  bool readsFail_ = false;
  std::map<std::string, bool> properties_;
  int lookups_ = 0;
};

}  // namespace moxel::sim
