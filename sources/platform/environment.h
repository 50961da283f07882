// The process environment and command line.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace moxel {

class Environment {
 public:
  virtual ~Environment() = default;

  virtual std::optional<std::string> variable(std::string_view name) const = 0;
  // The process's arguments, without the program name.
  virtual std::vector<std::string> arguments() const = 0;
};

}  // namespace moxel
