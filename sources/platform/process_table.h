// The kernel's process table, as the screenshot monitor reads it to notice runs of the system
// screenshot tool. The calls mirror what the kernel offers (a pid listing, a process's name and
// executable path, its start time, and the raw argument area) and write into the caller's
// buffers, so a poll that runs many times a second can read the table without allocating.
// Processes come and go between any two calls, and some are not ours to read: every answer
// about one process can be absent.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "core/date.h"
#include "platform/running_applications.h"

namespace moxel {

class ProcessTable {
 public:
  // The longest executable path the kernel reports, terminator included.
  static constexpr std::size_t kMaxPathBytes = 4096;

  virtual ~ProcessTable() = default;

  // Writes the ids of every process into `buffer`, in the kernel's order, and answers how many
  // it wrote. When there are more processes than fit, the buffer is filled and its size is the
  // answer, so a full buffer means "ask again with more room". The list may include the
  // kernel's own entry, pid 0. Absent when the kernel refuses the listing.
  virtual std::optional<std::size_t> listProcessIds(std::span<ProcessId> buffer) const = 0;

  // Copies the process's short name (at most 32 bytes, no terminator) into `buffer`, cut to fit,
  // and answers the number of bytes written. Absent when the process is gone.
  virtual std::optional<std::size_t> processName(ProcessId pid, std::span<char> buffer) const = 0;

  // Copies the full path of the process's executable (no terminator) into `buffer` and answers
  // its length. Absent when the process is gone, the path is not ours to read, or it does not
  // fit: a cut path could pass for another one.
  virtual std::optional<std::size_t> executablePath(ProcessId pid,
                                                    std::span<char> buffer) const = 0;

  // When the process started, by the wall clock. Absent when the process is gone.
  virtual std::optional<Date> startTime(ProcessId pid) const = 0;

  // The raw argument area: a 32-bit argument count in native byte order, the executable path
  // ended by a NUL, NUL padding, the argument strings each ended by a NUL, then the
  // environment strings. argumentsSize answers how large a buffer the area needs;
  // readArguments copies as much of it as fits into `buffer` and answers the bytes written.
  // Both are absent when the process is gone or its arguments are not ours to read.
  virtual std::optional<std::size_t> argumentsSize(ProcessId pid) const = 0;
  virtual std::optional<std::size_t> readArguments(ProcessId pid,
                                                   std::span<std::uint8_t> buffer) const = 0;
};

}  // namespace moxel
