// Keeps the simulated preferences in their file and rewrites it atomically, so a crash in the
// middle of a write leaves either the old file or the new one, with the permissions it had.
#include "platform/sim/desktop/sim_user_defaults.h"

#include "platform/sim/desktop/sim_defaults_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <sys/stat.h>

#include <cerrno>
#include <fstream>
#include <sstream>
#include <system_error>
#include <utility>
#include <vector>

namespace moxel::sim {
namespace {

constexpr std::string_view kLogPrefix = "[MoxelCursor] ";

template <typename Map>
bool eraseKey(Map& map, std::string_view key) {
  const auto found = map.find(key);
  if (found == map.end()) return false;
  map.erase(found);
  return true;
}

std::string errnoText() {
  return std::error_code(errno, std::generic_category()).message();
}

// Writes all of `bytes` to `fd`, riding out short writes and interruptions.
bool writeWholeFile(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(std::size_t(written));
  }
  return true;
}

}  // namespace

SimUserDefaults::SimUserDefaults(std::filesystem::path file, SystemLog& log)
    : file_(std::move(file)), log_(log) {
  load();
}

std::optional<DefaultsValue> SimUserDefaults::value(std::string_view key,
                                                    std::string_view domain) const {
  const auto d = contents_.domains.find(domain);
  if (d == contents_.domains.end()) return std::nullopt;
  const auto v = d->second.find(key);
  if (v == d->second.end()) return std::nullopt;
  return v->second;
}

void SimUserDefaults::set(std::string_view key, DefaultsValue value, std::string_view domain) {
  // A value of ours replaces what was kept unread under the same name.
  bool replacedKept = false;
  if (const auto kept = contents_.keptDomains.find(domain); kept != contents_.keptDomains.end()) {
    contents_.keptDomains.erase(kept);
    replacedKept = true;
  }
  if (const auto kept = contents_.keptEntries.find(domain); kept != contents_.keptEntries.end())
    replacedKept = eraseKey(kept->second, key) || replacedKept;

  auto& domains = contents_.domains;
  auto d = domains.find(domain);
  // Whatever changes, the value is ours from now on and is written as we write values.
  const auto forgetReadText = [&] {
    if (const auto read = contents_.readTexts.find(domain); read != contents_.readTexts.end())
      eraseKey(read->second, key);
  };
  if (d == domains.end()) d = domains.emplace(std::string(domain), DefaultsDomain{}).first;
  auto v = d->second.find(key);
  if (v == d->second.end()) {
    d->second.emplace(std::string(key), std::move(value));
  } else if (v->second == value && !lastWriteFailed_ && !replacedKept) {
    return;  // already on disk
  } else {
    v->second = std::move(value);
  }
  forgetReadText();
  save();
}

void SimUserDefaults::remove(std::string_view key, std::string_view domain) {
  bool removed = false;
  if (const auto kept = contents_.keptEntries.find(domain); kept != contents_.keptEntries.end())
    removed = eraseKey(kept->second, key);
  if (const auto read = contents_.readTexts.find(domain); read != contents_.readTexts.end())
    eraseKey(read->second, key);
  if (const auto d = contents_.domains.find(domain); d != contents_.domains.end()) {
    removed = eraseKey(d->second, key) || removed;
    if (d->second.empty()) contents_.domains.erase(d);
  }
  if (removed) save();
}

void SimUserDefaults::reload() {
  load();
}

void SimUserDefaults::load() {
  contents_ = {};
  keepOffFile_ = false;
  removeStaleTemporaries();

  std::error_code ec;
  const auto status = std::filesystem::status(file_, ec);
  if (status.type() == std::filesystem::file_type::not_found) return;  // first launch
  if (ec == std::errc::permission_denied) return runFromMemory(ec.message());
  if (ec) return setAside(ec.message());
  if (status.type() != std::filesystem::file_type::regular) return setAside("not a file");

  std::string text;
  {
    std::ifstream in(file_, std::ios::binary);
    if (!in) {
      const int error = errno;
      // The file is fine, only not ours to read: leave it where it is for whoever may.
      if (error == EACCES || error == EPERM) return runFromMemory(errnoText());
      return setAside(errnoText());
    }
    std::ostringstream buffer;
    buffer << in.rdbuf();
    if (in.bad()) return setAside("read error");
    text = std::move(buffer).str();
  }

  DefaultsFileReading reading = readDefaultsFile(text);
  if (!reading.contents) return setAside(reading.problem);
  contents_ = std::move(*reading.contents);
  if (!reading.skipped.empty()) {
    std::string names;
    for (const auto& name : reading.skipped) names += (names.empty() ? "" : ", ") + name;
    log_.write(std::string(kLogPrefix) + "user defaults: skipped " +
               std::to_string(reading.skipped.size()) + " unreadable value(s) in " +
               file_.string() + " (" + names + "); they stay in the file as they are");
  }
}

void SimUserDefaults::removeStaleTemporaries() {
  // A writer stopped between creating its temporary file and renaming it leaves the file
  // behind; only this store writes names of this shape, so none of them is anyone's data.
  const std::string prefix = file_.filename().string() + ".tmp-";
  std::error_code ec;
  for (auto it = std::filesystem::directory_iterator(file_.parent_path(), ec);
       !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.size() == prefix.size() + 6 && name.starts_with(prefix)) {
      std::error_code ignored;
      std::filesystem::remove(it->path(), ignored);
    }
  }
}

void SimUserDefaults::runFromMemory(std::string_view reason) {
  keepOffFile_ = true;
  log_.write(std::string(kLogPrefix) + "user defaults: cannot read " + file_.string() + " (" +
             std::string(reason) + "); running from memory, changes are not saved");
}

void SimUserDefaults::setAside(std::string_view reason) {
  std::string line = std::string(kLogPrefix) + "user defaults: cannot read " + file_.string() +
                     " (" + std::string(reason) + "); starting with empty defaults";
  // Never over an earlier damaged copy: each one may be the only trace of what went wrong.
  constexpr int kMaxCopies = 10000;
  for (int n = 1; n <= kMaxCopies; ++n) {
    auto aside = file_;
    aside += ".corrupt-" + std::to_string(n);
    std::error_code ec;
    if (std::filesystem::symlink_status(aside, ec).type() !=
        std::filesystem::file_type::not_found) {
      continue;
    }
    std::filesystem::rename(file_, aside, ec);
    if (!ec) {
      log_.write(line + "; the file was moved to " + aside.string());
      return;
    }
    line += "; it could not be moved aside (" + ec.message() + ")";
    break;
  }
  keepOffFile_ = true;
  log_.write(line + ", so changes are kept in memory only");
}

void SimUserDefaults::save() {
  if (keepOffFile_) return;
  const std::string text = writeDefaultsFile(contents_);

  std::string failure;
  std::error_code ec;
  std::filesystem::create_directories(file_.parent_path(), ec);
  std::string temporary = file_.string() + ".tmp-XXXXXX";
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) {
    failure = errnoText();
  } else {
    // The file keeps the permissions its owner gave it.
    struct stat existing {};
    if (::stat(file_.c_str(), &existing) == 0) ::fchmod(fd, existing.st_mode & 07777);
    // Flushed to the disk before the rename, so the name never points at a half-written file.
    const bool written = writeWholeFile(fd, text) && ::fsync(fd) == 0;
    if (!written) failure = errnoText();
    if (::close(fd) != 0 && failure.empty()) failure = errnoText();
    if (failure.empty() && ::rename(temporary.c_str(), file_.c_str()) != 0) failure = errnoText();
    if (!failure.empty()) ::unlink(temporary.c_str());
  }

  if (failure.empty()) {
    lastWriteFailed_ = false;
  } else if (!lastWriteFailed_) {
    lastWriteFailed_ = true;
    log_.write(std::string(kLogPrefix) + "user defaults: could not write " + file_.string() + ": " +
               failure);
  }
}

}  // namespace moxel::sim
