// The simulated preferences store: every domain in one JSON file under the simulated home, so
// a test can start a second instance on the same file and see what the first one kept, the way
// settings survive a relaunch. A damaged file never stops the application: it is set aside
// for inspection and the defaults start empty. A file it may not read is left alone, and the
// application runs from memory.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/sim/desktop/sim_defaults_file.h"
#include "platform/system_log.h"
#include "platform/user_defaults.h"

namespace moxel::sim {

class SimUserDefaults final : public UserDefaults {
 public:
  // Reads `file` now. A missing file is a first launch; a damaged or unreadable one is moved
  // aside and reported through `log`.
  SimUserDefaults(std::filesystem::path file, SystemLog& log);

  std::optional<DefaultsValue> value(std::string_view key,
                                     std::string_view domain = kStandard) const override;
  void set(std::string_view key, DefaultsValue value, std::string_view domain = kStandard) override;
  void remove(std::string_view key, std::string_view domain = kStandard) override;

  // Reads the file again, dropping what is held in memory: what another program sees after
  // someone else rewrote the file (the system screenshot tool changing its own domain).
  void reload();

  const std::filesystem::path& file() const { return file_; }

 private:
  void load();
  void save();
  void setAside(std::string_view reason);
  void runFromMemory(std::string_view reason);
  void removeStaleTemporaries();

  std::filesystem::path file_;
  SystemLog& log_;
  DefaultsFileContents contents_;
  // Set when a damaged file could not be moved aside, or may not be read: writing would
  // destroy it.
  bool keepOffFile_ = false;
  // Consecutive write failures are reported once, not on every change.
  bool lastWriteFailed_ = false;
};

}  // namespace moxel::sim
