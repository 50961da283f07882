// A file is really made and removed: asking for permission bits would answer wrongly for a
// full disk, a read-only volume or a process with powers over files.
#include "app/shell/home_check.h"

#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

namespace moxel {

std::optional<std::string> unwritableHome(const Locations& locations) {
  const auto problem = [](const std::filesystem::path& path, const std::string& reason) {
    return "home folder not writable: " + path.string() + " (" + reason + ")";
  };
  const std::filesystem::path folder = locations.applicationSupportFolder() / "Moxel Dazuvu";
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) return problem(folder, error.message());
  if (!std::filesystem::is_directory(folder, error))
    return problem(folder, std::make_error_code(std::errc::not_a_directory).message());
  std::string probe = (folder / ".moxel-write-check-XXXXXX").string();
  const int fd = ::mkstemp(probe.data());
  if (fd < 0) return problem(folder, std::error_code(errno, std::generic_category()).message());
  ::close(fd);
  ::unlink(probe.c_str());
  return std::nullopt;
}

}  // namespace moxel
