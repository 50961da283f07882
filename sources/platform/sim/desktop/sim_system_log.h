// The simulated system log keeps every line so a test can check what the system reported, and
// can echo each line to a stream so that a simulated run shows its log as it goes.
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "platform/system_log.h"

namespace moxel::sim {

class SimSystemLog final : public SystemLog {
 public:
  // `echo`, when given, receives each line as it is written and must outlive the log.
  explicit SimSystemLog(std::ostream* echo = nullptr) : echo_(echo) {}

  void write(std::string_view line) override;

  // Every line written since the start or the last clear, oldest first.
  const std::vector<std::string>& lines() const { return lines_; }
  void clear() { lines_.clear(); }

 private:
  std::ostream* echo_;
  std::vector<std::string> lines_;
};

}  // namespace moxel::sim
