// The simulated process environment: variables and arguments come from the test's
// configuration instead of the real process, so switches such as MOXEL_DEBUG are set per test.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/environment.h"

namespace moxel::sim {

class SimEnvironment final : public Environment {
 public:
  using Variables = std::map<std::string, std::string, std::less<>>;

  SimEnvironment(Variables variables, std::vector<std::string> arguments)
      : variables_(std::move(variables)), arguments_(std::move(arguments)) {}

  std::optional<std::string> variable(std::string_view name) const override;
  std::vector<std::string> arguments() const override { return arguments_; }

  void setVariable(std::string name, std::string value);
  void removeVariable(std::string_view name);

 private:
  Variables variables_;
  std::vector<std::string> arguments_;
};

}  // namespace moxel::sim
