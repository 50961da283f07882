// Capture names must never collide: a kept screenshot is written on the file-writing queue while
// the next capture may already be naming its file, so a name is only handed out together with
// the file that holds it.
#include "kit/folders.h"

#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <limits>
#include <system_error>

namespace moxel {

namespace fs = std::filesystem;

namespace {

std::string formatCaptureTime(const CivilTime& t) {
  char text[96];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d at %02d.%02d.%02d", t.year, t.month, t.day,
                t.hour, t.minute, t.second);
  return text;
}

// Anything at the path counts as taken, a folder or a dangling link included: writing there
// would fail or land somewhere else.
bool somethingAt(const fs::path& path) {
  std::error_code error;
  return fs::exists(fs::symlink_status(path, error));
}

}  // namespace

std::string withoutTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

Folders::Folders(const Clock& clock, Workspace& workspace, FolderChooser& chooser,
                 const Locations& locations)
    : clock_(clock), workspace_(workspace), chooser_(chooser), locations_(locations) {}

std::string Folders::captureFileName(std::string_view base, std::string_view ext,
                                     const CivilTime& capturedAt, long long number) {
  std::string name(base);
  name += ' ';
  name += formatCaptureTime(capturedAt);
  if (number > 1) {
    name += ' ';
    name += std::to_string(number);
  }
  name += '.';
  name += ext;
  return name;
}

std::optional<fs::path> Folders::placeCaptureFile(std::string_view base, std::string_view ext,
                                                  Date capturedAt, const fs::path& folder,
                                                  const fs::path& written,
                                                  std::error_code& error) const {
  const CivilTime civil = civilTime(capturedAt, clock_.utcOffset(capturedAt));
  for (long long number = 1; number < std::numeric_limits<long long>::max(); ++number) {
    const fs::path candidate = folder / captureFileName(base, ext, civil, number);
    // A link is made only when nothing is at the name yet, in one step, so a name that
    // somebody takes between our look and our write can never be overwritten.
    if (::link(written.c_str(), candidate.c_str()) == 0) {
      ::unlink(written.c_str());
      error.clear();
      return candidate;
    }
    if (errno == EEXIST) continue;
    error = std::error_code(errno, std::generic_category());
    return std::nullopt;
  }
  error = std::make_error_code(std::errc::file_exists);
  return std::nullopt;
}

std::optional<std::string> Folders::whyCannotHoldFiles(const fs::path& folder) {
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) return error.message();
  if (!fs::is_directory(folder, error))
    return std::make_error_code(std::errc::not_a_directory).message();
  std::string probe = (folder / ".moxel-write-check-XXXXXX").string();
  const int fd = ::mkstemp(probe.data());
  if (fd < 0) return std::error_code(errno, std::generic_category()).message();
  ::close(fd);
  ::unlink(probe.c_str());
  return std::nullopt;
}

fs::path Folders::captureURL(std::string_view base, std::string_view ext, Date capturedAt,
                             const fs::path& folder) const {
  const CivilTime civil = civilTime(capturedAt, clock_.utcOffset(capturedAt));
  long long number = 1;
  fs::path candidate = folder / captureFileName(base, ext, civil, number);
  while (somethingAt(candidate) && number < std::numeric_limits<long long>::max()) {
    candidate = folder / captureFileName(base, ext, civil, ++number);
  }
  return candidate;
}

std::optional<fs::path> Folders::choose(const fs::path& start, const std::string& prompt) {
  return chooser_.chooseFolder(start, prompt);
}

void Folders::open(const fs::path& folder) {
  std::error_code ignored;
  fs::create_directories(folder, ignored);
  workspace_.openURL(folderURL(folder));
}

std::string Folders::displayPath(const fs::path& path) const {
  return displayPath(path, locations_.homeFolder());
}

std::string Folders::displayPath(const fs::path& path, const fs::path& home) {
  std::string text = withoutTrailingSlashes(path.string());
  const std::string homeText = withoutTrailingSlashes(home.string());
  // A root or missing home would turn every path into "~...", which says nothing.
  if (homeText.empty() || homeText == "/") return text;
  if (text == homeText) return "~";
  if (text.size() > homeText.size() && text.starts_with(homeText) && text[homeText.size()] == '/') {
    std::string shown(1, '~');
    shown.append(text, homeText.size());
    return shown;
  }
  return text;
}

std::string Folders::storedPath(const fs::path& folder, const fs::path& home) {
  // The same rule as the one shown: the user reads the setting as it is kept.
  return displayPath(folder, home);
}

fs::path Folders::storedFolder(std::string_view stored, const fs::path& home) {
  // "~user/…" names another user's home, which is no path of this one.
  if (stored != "~" && !stored.starts_with("~/")) return fs::path(stored);
  // Appending an absolute rest ("~//Pictures") would replace the home folder altogether.
  const auto rest = stored.find_first_not_of('/', 1);
  if (rest == std::string_view::npos) return home;
  return home / stored.substr(rest);
}

std::string folderURL(const fs::path& folder) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string url = "file://";
  for (const unsigned char c : folder.string()) {
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
    if (plain) {
      url += char(c);
    } else {
      url += '%';
      url += kHex[c >> 4];
      url += kHex[c & 0x0F];
    }
  }
  if (url.back() != '/') url += '/';
  return url;
}

}  // namespace moxel
