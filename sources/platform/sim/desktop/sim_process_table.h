// The simulated kernel process table. Tests start and end processes with a name, an executable
// path, arguments and an environment, and the table answers the way the kernel does, down to
// the byte layout of the raw argument area, so the code that parses it reads real bytes. A
// test can also hand a process a raw argument area of its own (cut short, garbage) or make
// parts of it unreadable.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/process_table.h"

namespace moxel::sim {

// Every member has an initializer, so a test names only what it sets.
struct SimProcess {
  // 0: the next free id.
  ProcessId pid = 0;
  // The short name the kernel keeps; cut to 32 bytes as the kernel does.
  std::string name{};
  std::string executablePath{};
  // The argument vector as launched, the program's own name first.
  std::vector<std::string> arguments{};
  std::vector<std::string> environment{};
  // Absent: the wall-clock time of the start.
  std::optional<Date> startTime{};
  // A process of another user, or one that protects itself, hides these from us.
  bool pathReadable = true;
  bool argumentsReadable = true;
};

class SimProcessTable final : public ProcessTable {
 public:
  // The kernel's own entry (pid 0) and launchd (pid 1) are always listed, as on a real
  // machine.
  explicit SimProcessTable(const Clock& clock);

  std::optional<std::size_t> listProcessIds(std::span<ProcessId> buffer) const override;
  std::optional<std::size_t> processName(ProcessId pid, std::span<char> buffer) const override;
  std::optional<std::size_t> executablePath(ProcessId pid, std::span<char> buffer) const override;
  std::optional<Date> startTime(ProcessId pid) const override;
  std::optional<std::size_t> argumentsSize(ProcessId pid) const override;
  std::optional<std::size_t> readArguments(ProcessId pid,
                                           std::span<std::uint8_t> buffer) const override;

  // Starts a process and answers its id. An id still in use, or a negative one, is refused
  // with 0.
  ProcessId spawn(SimProcess process);
  // False when no process has that id.
  bool exit(ProcessId pid);
  // The process replaces its program, as exec does: new name, path, arguments and
  // environment, same id and start time. False when no process has that id.
  bool exec(ProcessId pid, std::string name, std::string executablePath,
            const std::vector<std::string>& arguments,
            const std::vector<std::string>& environment = {});
  // Replaces the process's raw argument area byte for byte. False when no process has that id.
  bool setRawArguments(ProcessId pid, std::vector<std::uint8_t> bytes);
  // While set, the listing is refused.
  void setListingFails(bool fails) { listingFails_ = fails; }

  bool isRunning(ProcessId pid) const { return processes_.contains(pid); }
  std::size_t processCount() const { return processes_.size(); }
  // How many times the listing was asked for, refused calls included.
  std::size_t listingCalls() const { return listingCalls_; }

  // The raw argument area the kernel keeps for a process with this path, arguments and
  // environment.
  static std::vector<std::uint8_t> rawArguments(const std::string& executablePath,
                                                const std::vector<std::string>& arguments,
                                                const std::vector<std::string>& environment);

 private:
  struct Process {
    std::string name;
    std::string executablePath;
    Date startTime;
    bool pathReadable = true;
    bool argumentsReadable = true;
    std::vector<std::uint8_t> rawArguments;
  };

  const Process* find(ProcessId pid) const;
  void insert(ProcessId pid, SimProcess process);

  const Clock& clock_;
  std::map<ProcessId, Process> processes_;
  // Ids from oldest to newest; the kernel lists them the other way round.
  std::vector<ProcessId> spawnOrder_;
  ProcessId nextPid_ = 20000;
  bool listingFails_ = false;
  mutable std::size_t listingCalls_ = 0;
};

}  // namespace moxel::sim
