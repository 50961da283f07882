// An earlier run's output is recognised by its mark and by holding only what a run writes;
// everything else in a folder is the user's, so the folder is refused with the name of what is
// in the way rather than emptied. The mark goes last when a folder is emptied, so a run stopped
// half way through leaves a folder that is still recognised.
#include "app/cli/output_folder.h"

#include <fcntl.h>
#include <stdlib.h>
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

std::optional<std::string> claimOutputFolder(const fs::path& folder) {
  std::error_code error;
  const auto status = fs::status(folder, error);
  if (status.type() == fs::file_type::not_found) {
    fs::create_directories(folder, error);
    if (error) return "cannot create the output folder " + folder.string() + ": " + error.message();
    return mark(folder);
  }
  if (error) return "cannot use the output folder " + folder.string() + ": " + error.message();
  if (status.type() != fs::file_type::directory)
    return "the output folder " + folder.string() + " is not a folder";

  std::vector<fs::directory_entry> entries;
  bool marked = false;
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
  for (const auto& entry : entries) {
    fs::remove_all(entry.path(), error);
    if (error)
      return "cannot remove the earlier run's " + entry.path().string() + ": " + error.message();
  }
  return mark(folder);
}

std::variant<fs::path, std::string> freshOutputFolder() {
  std::string pattern = (fs::temp_directory_path() / "moxel-dazuvu-run-XXXXXX").string();
  if (!mkdtemp(pattern.data())) return "cannot create an output folder: " + errnoText(errno);
  if (const auto problem = mark(pattern)) return *problem;
  return fs::path(pattern);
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
