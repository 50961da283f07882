// The simulated window server's private functions: a table of which names the framework has,
// the pointer's scale (window-server state, so it outlives any run of the application), reads
// that a test makes fail, and the connection properties set through it.
#pragma once

#include <map>
#include <set>
#include <string>

#include "platform/private_frameworks.h"

namespace moxel::sim {

class SimPrivateFrameworks final : public PrivateFrameworks {
 public:
  static constexpr WindowServerConnection connection = 0x5B03;

  SimPrivateFrameworks();

  WindowServerFunctions windowServerFunctions(std::string_view path) override;

  // Test controls.
  void setFrameworkPresent(bool present) { frameworkPresent_ = present; }
  void removeSymbol(const std::string& name) { symbols_.erase(name); }
  void setCursorScale(float scale) { cursorScale_ = scale; }
  float cursorScale() const { return cursorScale_; }
  // Every read of the scale fails (answers a non-zero error) while set.
  void setReadsFail(bool fail) { readsFail_ = fail; }
  bool connectionProperty(const std::string& name) const;
  int lookups() const { return lookups_; }

 private:
  bool frameworkPresent_ = true;
  std::set<std::string> symbols_;
  float cursorScale_ = 1;
  bool readsFail_ = false;
  std::map<std::string, bool> properties_;
  int lookups_ = 0;
};

}  // namespace moxel::sim
