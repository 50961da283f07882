// Files as the system keeps them: listings without hidden entries and with their dates, whole
// files read and written, moves and copies that never replace what is there, and the Trash.
// A write reaches its place only whole: it goes to a temporary name in the same folder first and
// is renamed into place, so after a crash the old file or the new one is there, never a half.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/date.h"

namespace moxel {

// The outcome of a file operation: empty on success, else the reason in the system's words.
struct FileResult {
  std::string error;
  bool ok() const { return error.empty(); }
  explicit operator bool() const { return ok(); }
};

struct FileEntry {
  std::filesystem::path path;
  bool isFolder = false;
  // The entry itself is a symbolic link (it is not followed).
  bool isSymbolicLink = false;
  // Some execute permission bit is set.
  bool isExecutable = false;
  std::uint64_t size = 0;
  // Content modification; absent when the file system cannot say.
  std::optional<Date> modified;
  // Creation, where the file system records it.
  std::optional<Date> created;
  // Changes whenever the file's content or status changes, also when its modification date is
  // set back, so a reader can tell that a file is the one it read before.
  std::uint64_t version = 0;
};

// A write that never reached its place: the temporary file that a process killed in the middle
// of `writeAtomically` or `createExclusively` left beside the file it was writing.
struct LeftoverWrite {
  std::filesystem::path temporary;
  // The file it was to become.
  std::filesystem::path target;
  // Every byte of it was written; an incomplete one holds at most a beginning of its content.
  bool complete = false;
  // The temporary file itself.
  FileEntry entry;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // The folder's direct entries in the order the file system gives them; hidden ones (names
  // that begin with ".") only when asked. Absent when the folder cannot be listed.
  virtual std::optional<std::vector<FileEntry>> list(const std::filesystem::path& folder,
                                                     bool includeHidden = false) const = 0;
  // What is at the path, without following a final symbolic link; absent when nothing is.
  virtual std::optional<FileEntry> entry(const std::filesystem::path& path) const = 0;
  bool exists(const std::filesystem::path& path) const { return entry(path).has_value(); }
  // The absolute path with every symbolic link followed; absent when nothing is there.
  virtual std::optional<std::filesystem::path> realPath(
      const std::filesystem::path& path) const = 0;

  // The whole file's bytes; absent when it cannot be read.
  virtual std::optional<std::string> read(const std::filesystem::path& file) const = 0;
  // The bytes of a regular file that holds at most `maxBytes`, never holding more than that in
  // memory; absent when it cannot be read, when it holds more (`tooLarge` says so), and when it
  // is no regular file: a pipe or a device, which may never end, is not opened for reading.
  struct BoundedRead {
    std::optional<std::string> bytes;
    bool tooLarge = false;
    // Why there are no bytes, in the system's words or ours.
    std::string error;
  };
  virtual BoundedRead readAtMost(const std::filesystem::path& file,
                                 std::uint64_t maxBytes) const = 0;
  // Replaces the file's content in one step (temporary name in the same folder, then rename).
  virtual FileResult writeAtomically(const std::filesystem::path& file, std::string_view bytes) = 0;
  // Creates the file with these bytes only when nothing is at the path; the content appears
  // whole or not at all.
  virtual FileResult createExclusively(const std::filesystem::path& file,
                                       std::string_view bytes) = 0;
  // Appends to the file, creating it when missing.
  virtual FileResult append(const std::filesystem::path& file, std::string_view bytes) = 0;
  // The folder with its missing parents.
  virtual FileResult createFolders(const std::filesystem::path& folder) = 0;

  // Both fail when something is already at `to`; neither ever replaces it.
  virtual FileResult moveNoReplace(const std::filesystem::path& from,
                                   const std::filesystem::path& to) = 0;
  virtual FileResult copyNoReplace(const std::filesystem::path& from,
                                   const std::filesystem::path& to) = 0;
  virtual FileResult remove(const std::filesystem::path& file) = 0;

  virtual FileResult setModified(const std::filesystem::path& file, Date at) = 0;
  // Not every file system can set it; the result says so.
  virtual FileResult setCreated(const std::filesystem::path& file, Date at) = 0;

  // Moves the item to the user's Trash, where it can be found and put back; the path in the
  // Trash on success.
  virtual std::optional<std::filesystem::path> moveToTrash(const std::filesystem::path& item,
                                                           FileResult* failure = nullptr) = 0;

  // The writes left unfinished in the folder by an earlier process; absent when the folder
  // cannot be listed. What becomes of them is the caller's decision: only it knows whether the
  // target's content or the temporary's is the one to keep.
  virtual std::optional<std::vector<LeftoverWrite>> leftoverWrites(
      const std::filesystem::path& folder) const = 0;
};

}  // namespace moxel
