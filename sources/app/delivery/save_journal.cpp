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
#include <fstream>
#include <iterator>
#include <sstream>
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

// "folder …", "name …" and "size …", one a line, in that order.
std::optional<SaveJournal::Entry> parse(const std::string& text) {
  std::istringstream lines(text);
  std::string folder, name, size;
  if (!std::getline(lines, folder) || !folder.starts_with("folder ") ||
      !std::getline(lines, name) || !name.starts_with("name ") || !std::getline(lines, size) ||
      !size.starts_with("size "))
    return std::nullopt;
  const auto folderPath = unescaped(std::string_view(folder).substr(7));
  const auto visibleName = unescaped(std::string_view(name).substr(5));
  const std::string digits = size.substr(5);
  if (!folderPath || !visibleName || digits.empty() || digits.size() > 19 ||
      !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  SaveJournal::Entry entry;
  entry.folder = *folderPath;
  entry.visibleName = *visibleName;
  entry.size = std::stoull(digits);
  return entry;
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

SaveJournal::SaveJournal(fs::path folder) : folder_(std::move(folder)) {}

fs::path SaveJournal::noteFile(const std::string& id) const {
  return folder_ / (id + std::string(kNoteExtension));
}

std::optional<std::string> SaveJournal::note(const Entry& entry) {
  if (!isPlainId(entry.id)) return "not a usable id: " + entry.id;
  std::error_code error;
  fs::create_directories(folder_, error);
  if (error) return error.message() + " (" + folder_.string() + ")";
  const std::string text = "folder " + escaped(entry.folder.string()) + "\nname " +
                           escaped(entry.visibleName) + "\nsize " + std::to_string(entry.size) +
                           "\n";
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
    std::optional<Entry> parsed = isPlainId(id) ? parse(text) : std::nullopt;
    const bool usable = parsed.has_value();
    Entry entry = usable ? std::move(*parsed) : Entry{};
    entry.id = id;
    if (usable && entry.folder.is_absolute() && isPlainName(entry.visibleName))
      found.entries.push_back(std::move(entry));
    else
      found.unreadable.push_back(path);
  }
  std::sort(found.entries.begin(), found.entries.end(),
            [](const Entry& a, const Entry& b) { return a.id < b.id; });
  std::sort(found.unreadable.begin(), found.unreadable.end());
  return found;
}

}  // namespace moxel
