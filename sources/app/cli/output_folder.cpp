// An earlier run's output is recognised by its mark and by holding only what a run writes;
// everything else in a folder is the user's, so the folder is refused with the name of what is
// in the way rather than emptied. The mark goes last when a folder is emptied, so a run stopped
// half way through leaves a folder that is still recognised. The hold is a lock on the folder
// itself rather than on a file in it: no name of ours is added to a folder that is then
// refused, and nothing that holds the lock can be replaced or wiped with the earlier run.
#include "app/cli/output_folder.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <system_error>
#include <vector>

namespace moxel::cli {

namespace {

namespace fs = std::filesystem;

// The mark's text; its first line is what recognises it.
constexpr std::string_view kMarkText =
    "moxel-dazuvu run output\n"
    "A run given this folder with --out replaces what is here.\n";

std::string errnoText(int error) {
  return std::error_code(error, std::generic_category()).message();
}

bool isMark(const fs::directory_entry& entry) {
  std::error_code error;
  if (entry.path().filename() != kOutputMarkName || !entry.is_regular_file(error) ||
      entry.is_symlink(error))
    return false;
  std::ifstream in(entry.path(), std::ios::binary);
  std::string first;
  std::getline(in, first);
  return first + "\n" == kMarkText.substr(0, kMarkText.find('\n') + 1);
}

// A file a run writes at the top of its output: a snapshot or the mark.
bool isRunFileName(std::string_view name) {
  return name == kOutputMarkName || (name.size() > 4 && name.ends_with(".png"));
}

// Whether a run could have left this entry: its home and the system's sandbox, its snapshots,
// and the hidden temporary file of a snapshot or mark whose writing was cut short.
bool isRunEntry(const fs::directory_entry& entry) {
  std::error_code error;
  const auto type = entry.symlink_status(error).type();
  const std::string name = entry.path().filename().string();
  if (name == "home" || name == "system") return type == fs::file_type::directory;
  if (type != fs::file_type::regular) return false;
  constexpr std::size_t kTemporarySuffix = 7;  // "-XXXXXX", as mkstemp fills it
  if (name.starts_with(".") && name.size() > 1 + kTemporarySuffix &&
      name[name.size() - kTemporarySuffix] == '-')
    return isRunFileName(std::string_view(name).substr(1, name.size() - 1 - kTemporarySuffix));
  return name != kOutputMarkName && isRunFileName(name);
}

std::optional<std::string> mark(const fs::path& folder) {
  if (const auto problem = writeWhole(folder / kOutputMarkName, kMarkText))
    return "cannot mark " + folder.string() + " as a run's output: " + *problem;
  return std::nullopt;
}

}  // namespace

OutputFolderHold& OutputFolderHold::operator=(OutputFolderHold&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

OutputFolderHold::~OutputFolderHold() {
  if (fd_ >= 0) ::close(fd_);
}

namespace {

// The folder held, or why it cannot be: another run holds it, or it cannot be opened.
std::variant<OutputFolderHold, std::string> hold(const fs::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return "cannot use the output folder " + folder.string() + ": " + errnoText(errno);
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    ::close(fd);
    if (error == EWOULDBLOCK)
      return "the output folder " + folder.string() +
             " is in use by another run that is still playing; wait for it to end or give "
             "another folder";
    return "cannot hold the output folder " + folder.string() + ": " + errnoText(error);
  }
  return OutputFolderHold(fd);
}

// What of the folder a new run would remove, or why it must not be used.
std::variant<std::vector<fs::directory_entry>, std::string> replaceable(const fs::path& folder) {
  std::error_code error;
  std::vector<fs::directory_entry> entries;
  bool marked = false;  // whether an earlier run's mark is there
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    if (isMark(*it))
      marked = true;
    else
      entries.push_back(*it);
  }
  if (error) return "cannot read the output folder " + folder.string() + ": " + error.message();
  std::sort(entries.begin(), entries.end());
  for (const auto& entry : entries) {
    if (marked && isRunEntry(entry)) continue;
    const std::string name = entry.path().filename().string();
    if (!marked)
      return "the output folder " + folder.string() + " is not empty and holds no earlier run (" +
             name + " is there); give a new or empty folder, or an earlier run's output";
    return "the output folder " + folder.string() + " holds an earlier run and also " + name +
           ", which no run writes; move it away or give another folder";
  }
  return entries;
}

// Whether `folder` can be used at all: absent when it is missing or a folder.
std::optional<std::string> notAFolder(const fs::path& folder, fs::file_type& type) {
  std::error_code error;
  type = fs::status(folder, error).type();
  if (type == fs::file_type::not_found) return std::nullopt;
  if (error) return "cannot use the output folder " + folder.string() + ": " + error.message();
  if (type != fs::file_type::directory)
    return "the output folder " + folder.string() + " is not a folder";
  return std::nullopt;
}

}  // namespace

std::optional<std::string> checkOutputFolder(const fs::path& folder) {
  fs::file_type type{};
  if (auto problem = notAFolder(folder, type)) return problem;
  if (type == fs::file_type::not_found) return std::nullopt;
  // Taken and let go at once: only whether another run holds it now is asked.
  auto held = hold(folder);
  if (auto* problem = std::get_if<std::string>(&held)) return *problem;
  auto entries = replaceable(folder);
  if (auto* problem = std::get_if<std::string>(&entries)) return *problem;
  return std::nullopt;
}

std::variant<OutputFolderHold, std::string> claimOutputFolder(const fs::path& folder) {
  fs::file_type type{};
  if (auto problem = notAFolder(folder, type)) return *problem;
  std::error_code error;
  if (type == fs::file_type::not_found) {
    fs::create_directories(folder, error);
    if (error) return "cannot create the output folder " + folder.string() + ": " + error.message();
  }
  // Held before anything is looked at or removed: a run still playing here keeps its files.
  auto held = hold(folder);
  if (std::holds_alternative<std::string>(held)) return held;
  auto entries = replaceable(folder);
  if (auto* problem = std::get_if<std::string>(&entries)) return *problem;
  for (const auto& entry : std::get<std::vector<fs::directory_entry>>(entries)) {
    fs::remove_all(entry.path(), error);
    if (error)
      return "cannot remove the earlier run's " + entry.path().string() + ": " + error.message();
  }
  if (auto problem = mark(folder)) return *problem;
  return held;
}

std::variant<FreshOutputFolder, std::string> freshOutputFolder() {
  std::string pattern = (fs::temp_directory_path() / "moxel-dazuvu-run-XXXXXX").string();
  if (!mkdtemp(pattern.data())) return "cannot create an output folder: " + errnoText(errno);
  auto claimed = claimOutputFolder(pattern);
  if (auto* problem = std::get_if<std::string>(&claimed)) return *problem;
  return FreshOutputFolder{pattern, std::move(std::get<OutputFolderHold>(claimed))};
}

std::optional<std::string> writeWhole(const fs::path& path, std::string_view bytes) {
  std::string temporary =
      (path.parent_path() / ("." + path.filename().string() + "-XXXXXX")).string();
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) return errnoText(errno);
  std::size_t written = 0;
  int error = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = n < 0 ? errno : EIO;
      break;
    }
    written += std::size_t(n);
  }
  // Readable as the other files of the run are, not only by its owner as mkstemp makes it.
  if (error == 0 && ::fchmod(fd, 0644) != 0) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && ::rename(temporary.c_str(), path.c_str()) != 0) error = errno;
  if (error == 0) return std::nullopt;
  ::unlink(temporary.c_str());
  return errnoText(error);
}

}  // namespace moxel::cli
