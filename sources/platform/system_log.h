// The system log. Lines are written as given; nothing here interprets them.
#pragma once

#include <string_view>

namespace moxel {

class SystemLog {
 public:
  virtual ~SystemLog() = default;
  virtual void write(std::string_view line) = 0;
};

}  // namespace moxel
