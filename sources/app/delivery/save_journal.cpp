// One small text file a save, named by its id, written under a temporary name and renamed into
// place like every file the system writes, so a kill leaves either a whole note or none. A
// path is bytes, not text: each is written with "%" and control bytes escaped, so any name the
// file system allows comes back exactly.
#include "app/delivery/save_journal.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <system_error>

namespace moxel {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kNoteExtension = ".save";

bool isPlainId(const std::string& id) {
  if (id.empty() || id.size() > 64) return false;
  for (const char c : id) {
    const bool ok =
        (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
    if (!ok) return false;
  }
  return true;
}

// A name of a file in the folder itself, nothing that reaches elsewhere.
bool isPlainName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

std::string escaped(std::string_view bytes) {
  std::string out;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '%' || byte < 0x20 || byte == 0x7F) {
      char code[4];
      std::snprintf(code, sizeof code, "%%%02X", unsigned(byte));
      out += code;
    } else {
      out += c;
    }
  }
  return out;
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::optional<std::string> unescaped(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    if (i + 2 >= text.size()) return std::nullopt;
    const int high = hexDigit(text[i + 1]), low = hexDigit(text[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    out += char(high * 16 + low);
    i += 2;
  }
  return out;
}

// The real path of an existing folder; absent when it cannot be resolved.
std::optional<fs::path> realFolder(const fs::path& folder) {
  char* resolved = ::realpath(folder.c_str(), nullptr);
  if (!resolved) return std::nullopt;
  fs::path path(resolved);
  std::free(resolved);
  return path;
}

// `inner` is `outer` or lies below it; both are real paths.
bool isWithin(const fs::path& inner, const fs::path& outer) {
  const std::string in = inner.string(), out = outer.string();
  if (in == out) return true;
  const std::string prefix = out.ends_with('/') ? out : out + "/";
  return in.starts_with(prefix);
}

std::string reason(int error) {
  return std::error_code(error, std::generic_category()).message();
}

std::optional<std::string> writeWhole(const fs::path& file, const std::string& text) {
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return reason(errno);
  std::string_view rest = text;
  int error = 0;
  while (!rest.empty()) {
    const ssize_t n = ::write(fd, rest.data(), rest.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = n < 0 ? errno : EIO;
      break;
    }
    rest.remove_prefix(std::size_t(n));
  }
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0) return std::nullopt;
  ::unlink(file.c_str());
  return reason(error);
}

}  // namespace

fs::path SaveJournal::Entry::partialFile() const {
  return folder / (".moxel-" + id + ".partial");
}

std::string SaveJournal::format(const Record& record) {
  return "folder " + escaped(record.folder.string()) + "\nname " + escaped(record.visibleName) +
         "\nsize " + std::to_string(record.size) + "\n";
}

// "folder …", "name …" and "size …", one a line, in that order.
std::optional<SaveJournal::Record> SaveJournal::parse(std::string_view text) {
  const auto line = [&text](std::string_view key) -> std::optional<std::string_view> {
    const std::size_t end = text.find('\n');
    if (end == std::string_view::npos || !text.starts_with(key)) return std::nullopt;
    const std::string_view value = text.substr(key.size(), end - key.size());
    text.remove_prefix(end + 1);
    return value;
  };
  const auto folder = line("folder ");
  const auto name = folder ? line("name ") : std::nullopt;
  const auto size = name ? line("size ") : std::nullopt;
  if (!size) return std::nullopt;
  const auto folderPath = unescaped(*folder);
  const auto visibleName = unescaped(*name);
  if (!folderPath || !visibleName || size->empty() || size->size() > 19 ||
      !std::all_of(size->begin(), size->end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  Record record;
  record.folder = *folderPath;
  record.visibleName = *visibleName;
  record.size = std::stoull(std::string(*size));
  return record;
}

bool SaveJournal::staysInside(const Record& record) {
  const std::string& text = record.folder.native();
  if (text.empty() || record.folder.is_absolute() || text.find('\0') != std::string::npos)
    return false;
  for (const fs::path& part : record.folder)
    if (part == "..") return false;
  return isPlainName(record.visibleName);
}

SaveJournal::SaveJournal(fs::path folder, fs::path home)
    : folder_(std::move(folder)), home_(std::move(home)) {}

fs::path SaveJournal::noteFile(const std::string& id) const {
  return folder_ / (id + std::string(kNoteExtension));
}

std::optional<std::string> SaveJournal::note(const Entry& entry) {
  if (!isPlainId(entry.id)) return "not a usable id: " + entry.id;
  // A folder that is not there (yet) is taken as written; the save into it fails anyway.
  const fs::path home = realFolder(home_).value_or(home_.lexically_normal());
  const fs::path target = realFolder(entry.folder).value_or(entry.folder.lexically_normal());
  if (!target.is_absolute() || !isWithin(target, home))
    return "the folder lies outside the home (" + entry.folder.string() + ")";
  std::error_code error;
  fs::create_directories(folder_, error);
  if (error) return error.message() + " (" + folder_.string() + ")";
  const std::string text = format({target.lexically_relative(home), entry.visibleName, entry.size});
  const fs::path temporary = folder_ / ("." + entry.id + ".tmp");
  if (auto failure = writeWhole(temporary, text)) return *failure + " (" + temporary.string() + ")";
  if (::rename(temporary.c_str(), noteFile(entry.id).c_str()) != 0) {
    const std::string why = reason(errno);
    ::unlink(temporary.c_str());
    return why + " (" + noteFile(entry.id).string() + ")";
  }
  return std::nullopt;
}

void SaveJournal::forget(const std::string& id) {
  if (!isPlainId(id)) return;
  ::unlink(noteFile(id).c_str());
}

void SaveJournal::discard(const fs::path& note) {
  if (note.parent_path() == folder_) ::unlink(note.c_str());
}

SaveJournal::Found SaveJournal::read() const {
  Found found;
  const std::optional<fs::path> home = realFolder(home_);
  std::error_code error;
  for (const auto& item : fs::directory_iterator(folder_, error)) {
    const fs::path& path = item.path();
    const std::string name = path.filename().string();
    // A note's own temporary, left by a kill while it was written, says nothing yet.
    if (name.starts_with('.')) {
      if (name.ends_with(".tmp")) ::unlink(path.c_str());
      continue;
    }
    if (!name.ends_with(kNoteExtension)) continue;
    const std::string id = name.substr(0, name.size() - kNoteExtension.size());
    std::ifstream in(path, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const std::optional<Record> record = isPlainId(id) ? parse(text) : std::nullopt;
    if (!record || !isPlainName(record->visibleName)) {
      found.unreadable.push_back(path);
      continue;
    }
    if (!home || !staysInside(*record)) {
      found.outside.push_back(path);
      continue;
    }
    // Followed through every link, the folder must still be inside the home.
    const std::optional<fs::path> folder = realFolder(*home / record->folder);
    if (!folder) {
      found.gone.push_back(id);
      continue;
    }
    if (!isWithin(*folder, *home)) {
      found.outside.push_back(path);
      continue;
    }
    found.entries.push_back({id, *folder, record->visibleName, record->size});
  }
  std::sort(found.entries.begin(), found.entries.end(),
            [](const Entry& a, const Entry& b) { return a.id < b.id; });
  std::sort(found.unreadable.begin(), found.unreadable.end());
  std::sort(found.outside.begin(), found.outside.end());
  std::sort(found.gone.begin(), found.gone.end());
  return found;
}

}  // namespace moxel
