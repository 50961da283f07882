// The simulated process table. Answers copy into the caller's buffers and never allocate, so a
// benchmark of a poll over this table counts only the allocations of the code it measures.
#include "platform/sim/desktop/sim_process_table.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace moxel::sim {
namespace {

// The kernel keeps a process name of at most twice its command-name length.
constexpr std::size_t kMaxNameBytes = 32;
// Ids wrap below this bound, as the kernel's do.
constexpr ProcessId kMaxPid = 99999;
constexpr ProcessId kFirstUserPid = 100;

std::size_t copyInto(const std::string& text, std::span<char> buffer) {
  const std::size_t n = std::min(text.size(), buffer.size());
  std::memcpy(buffer.data(), text.data(), n);
  return n;
}

}  // namespace

SimProcessTable::SimProcessTable(const Clock& clock) : clock_(clock) {
  insert(0, {.name = "kernel_task", .pathReadable = false, .argumentsReadable = false});
  insert(1, {.name = "launchd",
             .executablePath = "/sbin/launchd",
             .arguments = {"/sbin/launchd"},
             .argumentsReadable = false});
}

std::vector<std::uint8_t> SimProcessTable::rawArguments(
    const std::string& executablePath, const std::vector<std::string>& arguments,
    const std::vector<std::string>& environment) {
  std::vector<std::uint8_t> bytes(sizeof(std::int32_t));
  const auto argc = static_cast<std::int32_t>(arguments.size());
  std::memcpy(bytes.data(), &argc, sizeof argc);
  const auto appendString = [&bytes](const std::string& s) {
    bytes.insert(bytes.end(), s.begin(), s.end());
    bytes.push_back(0);
  };
  appendString(executablePath);
  // The kernel pads the executable path to pointer alignment before the argument strings.
  while (bytes.size() % sizeof(void*) != 0) bytes.push_back(0);
  for (const auto& a : arguments) appendString(a);
  for (const auto& e : environment) appendString(e);
  return bytes;
}

const SimProcessTable::Process* SimProcessTable::find(ProcessId pid) const {
  const auto it = processes_.find(pid);
  return it == processes_.end() ? nullptr : &it->second;
}

std::optional<std::size_t> SimProcessTable::listProcessIds(std::span<ProcessId> buffer) const {
  ++listingCalls_;
  if (listingFails_) return std::nullopt;
  std::size_t n = 0;
  for (auto it = spawnOrder_.rbegin(); it != spawnOrder_.rend() && n < buffer.size(); ++it) {
    buffer[n++] = *it;
  }
  return n;
}

std::optional<std::size_t> SimProcessTable::processName(ProcessId pid,
                                                        std::span<char> buffer) const {
  const Process* p = find(pid);
  if (!p) return std::nullopt;
  return copyInto(p->name, buffer);
}

std::optional<std::size_t> SimProcessTable::executablePath(ProcessId pid,
                                                           std::span<char> buffer) const {
  const Process* p = find(pid);
  if (!p || !p->pathReadable || p->executablePath.size() > buffer.size()) return std::nullopt;
  return copyInto(p->executablePath, buffer);
}

std::optional<Date> SimProcessTable::startTime(ProcessId pid) const {
  const Process* p = find(pid);
  if (!p) return std::nullopt;
  return p->startTime;
}

std::optional<std::size_t> SimProcessTable::argumentsSize(ProcessId pid) const {
  const Process* p = find(pid);
  if (!p || !p->argumentsReadable) return std::nullopt;
  return p->rawArguments.size();
}

std::optional<std::size_t> SimProcessTable::readArguments(ProcessId pid,
                                                          std::span<std::uint8_t> buffer) const {
  const Process* p = find(pid);
  if (!p || !p->argumentsReadable) return std::nullopt;
  const std::size_t n = std::min(p->rawArguments.size(), buffer.size());
  std::copy_n(p->rawArguments.begin(), n, buffer.begin());
  return n;
}

ProcessId SimProcessTable::spawn(SimProcess process) {
  ProcessId pid = process.pid;
  if (pid == 0) {
    do {
      pid = nextPid_;
      nextPid_ = nextPid_ >= kMaxPid ? kFirstUserPid : nextPid_ + 1;
    } while (processes_.contains(pid));
  } else if (pid < 0 || processes_.contains(pid)) {
    return 0;
  }
  insert(pid, std::move(process));
  return pid;
}

void SimProcessTable::insert(ProcessId pid, SimProcess process) {
  if (process.name.size() > kMaxNameBytes) process.name.resize(kMaxNameBytes);
  Process entry{.name = std::move(process.name),
                .executablePath = std::move(process.executablePath),
                .startTime = process.startTime.value_or(clock_.now()),
                .pathReadable = process.pathReadable,
                .argumentsReadable = process.argumentsReadable,
                .rawArguments = {}};
  entry.rawArguments = rawArguments(entry.executablePath, process.arguments, process.environment);
  processes_.emplace(pid, std::move(entry));
  spawnOrder_.push_back(pid);
}

bool SimProcessTable::exit(ProcessId pid) {
  if (processes_.erase(pid) == 0) return false;
  std::erase(spawnOrder_, pid);
  return true;
}

bool SimProcessTable::exec(ProcessId pid, std::string name, std::string executablePath,
                           const std::vector<std::string>& arguments,
                           const std::vector<std::string>& environment) {
  const auto it = processes_.find(pid);
  if (it == processes_.end()) return false;
  if (name.size() > kMaxNameBytes) name.resize(kMaxNameBytes);
  it->second.rawArguments = rawArguments(executablePath, arguments, environment);
  it->second.name = std::move(name);
  it->second.executablePath = std::move(executablePath);
  return true;
}

bool SimProcessTable::setRawArguments(ProcessId pid, std::vector<std::uint8_t> bytes) {
  const auto it = processes_.find(pid);
  if (it == processes_.end()) return false;
  it->second.rawArguments = std::move(bytes);
  return true;
}

}  // namespace moxel::sim
