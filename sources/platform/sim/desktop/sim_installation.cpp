// System paths under "/Applications" lie in the sandbox; every other path is a real one (the
// home and the folders a test makes in it). The quarantine mark is kept by path, and a copy
// carries the mark of what it was copied from, as the system's copy does.
#include "platform/sim/desktop/sim_installation.h"

#include <fstream>
#include <system_error>

namespace moxel::sim {

namespace fs = std::filesystem;

namespace {

constexpr const char* kApplications = "/Applications";

bool within(const std::string& path, const std::string& folder) {
  return path == folder || path.starts_with(folder + "/");
}

void makeBundle(const fs::path& bundle) {
  fs::create_directories(bundle / "Contents" / "MacOS");
  std::ofstream(bundle / "Contents" / "Info.plist") << "<plist><dict/></plist>\n";
  std::ofstream(bundle / "Contents" / "MacOS" / "Moxel Dazuvu") << "#!/bin/sh\n";
}

}  // namespace

SimInstallation::SimInstallation(fs::path sandbox, fs::path home, SimFileSystem& files)
    : sandbox_(std::move(sandbox)), home_(std::move(home)), files_(files) {
  // Where the application is built and run from unless a test says otherwise: neither
  // translocated nor quarantined, so no move is offered.
  bundlePath_ = (sandbox_ / "build" / "Moxel Dazuvu.app").string();
}

fs::path SimInstallation::real(const std::string& path) const {
  if (within(path, kApplications)) return sandbox_ / path.substr(1);
  return fs::path(path);
}

bool SimInstallation::isQuarantined(const std::string& path) const {
  return quarantined_.contains(path);
}

BundleLocation SimInstallation::runningBundle() const {
  std::error_code error;
  std::string resolved = fs::weakly_canonical(real(bundlePath_), error).string();
  // Back to the system's name for a path inside the sandbox's Applications.
  const std::string applications = (sandbox_ / "Applications").string();
  if (within(resolved, applications)) {
    resolved = kApplications + resolved.substr(applications.size());
  }
  return {bundlePath_, resolved, home_.string(), isQuarantined(bundlePath_)};
}

std::optional<std::string> SimInstallation::translocatedOriginal(const std::string& path) {
  if (path != bundlePath_) return std::nullopt;
  return translocatedOriginal_;
}

bool SimInstallation::exists(const std::string& path) const {
  std::error_code error;
  return fs::exists(real(path), error);
}

std::optional<std::string> SimInstallation::failure(const std::string& operation) const {
  if (failing_.contains(operation)) return "Operation not permitted";
  return std::nullopt;
}

std::optional<std::string> SimInstallation::copyItem(const std::string& from,
                                                     const std::string& to) {
  if (auto failed = failure("copy")) return failed;
  std::error_code error;
  if (fs::exists(real(to), error)) return "\"" + to + "\" already exists";
  fs::create_directories(real(to).parent_path(), error);
  fs::copy(real(from), real(to), fs::copy_options::recursive, error);
  if (error) return error.message();
  if (isQuarantined(from)) quarantined_.insert(to);
  return std::nullopt;
}

std::optional<std::string> SimInstallation::removeItem(const std::string& path) {
  if (auto failed = failure("remove")) return failed;
  std::error_code error;
  fs::remove_all(real(path), error);
  if (error) return error.message();
  quarantined_.erase(path);
  return std::nullopt;
}

std::optional<std::string> SimInstallation::trashItem(const std::string& path,
                                                      const std::string& name) {
  if (auto failed = failure("trash")) return failed;
  std::error_code error;
  if (!fs::exists(real(path), error)) return "\"" + path + "\" does not exist";
  FileResult why;
  if (!files_.moveToTrashAs(real(path), name, &why)) return why.error;
  quarantined_.erase(path);
  return std::nullopt;
}

std::optional<std::string> SimInstallation::renameNoReplace(const std::string& from,
                                                            const std::string& to) {
  if (auto failed = failure("rename")) return failed;
  std::error_code error;
  if (fs::exists(real(to), error)) return "\"" + to + "\" already exists";
  fs::rename(real(from), real(to), error);
  if (error) return error.message();
  if (quarantined_.erase(from)) quarantined_.insert(to);
  return std::nullopt;
}

// Three renames, as a file system without an atomic swap must do it: `a` is parked under a
// name of its own, `b` takes its place, the parked item takes `b`'s. A step that fails undoes
// those before it, so neither item is lost and the parked name is gone again.
std::optional<std::string> SimInstallation::exchange(const std::string& a, const std::string& b) {
  if (auto failed = failure("exchange")) return failed;
  std::error_code error;
  const fs::path first = real(a), second = real(b);
  const fs::path parked = first.string() + ".exchanging";
  fs::rename(first, parked, error);
  if (error) return error.message();
  fs::rename(second, first, error);
  if (!error && failing_.contains("exchange half-way")) {
    error = std::make_error_code(std::errc::operation_not_permitted);
  } else if (!error) {
    fs::rename(parked, second, error);
  }
  if (error) {
    const std::string reason = error.message();
    std::error_code undo;
    // `b` moved already when `a`'s name is taken again: it goes back first.
    if (fs::exists(first, undo) && !fs::exists(second, undo)) fs::rename(first, second, undo);
    if (!fs::exists(first, undo)) fs::rename(parked, first, undo);
    // Whatever could not be put back is the copy being swapped in: it is not left parked.
    if (fs::exists(parked, undo)) fs::remove_all(parked, undo);
    return reason;
  }
  const bool qa = quarantined_.erase(a) > 0, qb = quarantined_.erase(b) > 0;
  if (qa) quarantined_.insert(b);
  if (qb) quarantined_.insert(a);
  return std::nullopt;
}

Installation::HelperResult SimInstallation::runHelper(const std::vector<std::string>& arguments) {
  helpersRun_.push_back(arguments);
  if (arguments.empty()) return {"no program", 0};
  const std::string& program = arguments.front();
  const auto configured = helpers_.find(program);
  if (configured != helpers_.end()) {
    if (!configured->second) return {"could not start " + program, 0};
    if (*configured->second != 0) return {std::nullopt, *configured->second};
  }
  if (program == "/usr/bin/codesign") return {std::nullopt, 0};
  if (program == "/usr/bin/xattr" && arguments.size() == 4 && arguments[1] == "-dr") {
    std::erase_if(quarantined_,
                  [&](const std::string& path) { return within(path, arguments[3]); });
    return {std::nullopt, 0};
  }
  return {"could not start " + program + ": no such program", 0};
}

std::optional<std::string> SimInstallation::startDetached(
    const std::vector<std::string>& arguments) {
  if (auto failed = failure("relaunch")) return failed;
  started_.push_back(arguments);
  return std::nullopt;
}

void SimInstallation::exitProcess(int status) {
  exitStatus_ = status;
  if (onExit) onExit(status);
}

void SimInstallation::launchFrom(const std::string& path, bool quarantined) {
  makeBundle(real(path));
  bundlePath_ = path;
  translocatedOriginal_.reset();
  if (quarantined) quarantined_.insert(path);
}

void SimInstallation::launchTranslocated(const std::string& original, bool lookupFinds) {
  const std::string translocated =
      (sandbox_ / "private/var/folders/zz/AppTranslocation/3F2A/d" / fs::path(original).filename())
          .string();
  makeBundle(real(translocated));
  bundlePath_ = translocated;
  translocatedOriginal_ = lookupFinds ? std::optional(original) : std::nullopt;
}

}  // namespace moxel::sim
