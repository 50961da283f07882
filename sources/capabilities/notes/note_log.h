// The notes capability's own log, always on: what the ⌥ gesture saw and did, one dated line
// each, in "Library/Logs/Moxel Dazuvu Notes.log" in the home folder. It stays small: once it
// passes a size the file is rotated, keeping one older file beside it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "platform/clock.h"
#include "platform/file_system.h"

namespace moxel {

class NoteLog {
 public:
  static constexpr std::uint64_t kMaxBytes = 1 << 20;

  NoteLog(FileSystem& files, const Clock& clock, const std::filesystem::path& home);

  // Appends "<UTC date and time> <message>\n", the message's control characters and broken
  // UTF-8 written as escapes; failures are ignored.
  void write(std::string_view message);

  const std::filesystem::path& file() const { return file_; }
  // Where the previous file goes when the log is rotated.
  std::filesystem::path olderFile() const;

 private:
  FileSystem& files_;
  const Clock& clock_;
  std::filesystem::path file_;
};

}  // namespace moxel
