// The order of the move's steps and what each answer leads to. A failure before the new copy
// is in place deletes the half-made copy and says why; the copy already in Applications is
// replaced only by a single swap, so it is never gone while the new one is incomplete.
#include "core/relocation_flow.h"

#include <utility>

namespace moxel {

namespace {

bool startsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

std::string withoutTrailingSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// The name a bundle is known by: its path's last component.
std::string visibleName(const std::string& path) {
  const std::string whole = withoutTrailingSlash(path);
  const std::size_t slash = whole.rfind('/');
  return slash == std::string::npos ? whole : whole.substr(slash + 1);
}

std::string inApplications(std::string_view name) {
  return std::string(kApplicationsFolder) + "/" + std::string(name);
}

}  // namespace

bool needsMove(const BundleLocation& bundle) {
  const std::string applications = std::string(kApplicationsFolder) + "/";
  if (startsWith(bundle.resolvedPath, applications)) return false;
  if (!bundle.homePath.empty() &&
      startsWith(bundle.resolvedPath, withoutTrailingSlash(bundle.homePath) + applications)) {
    return false;
  }
  if (bundle.path.find(kTranslocationMark) != std::string::npos) return true;
  return bundle.quarantined;
}

RelocationFlow::RelocationFlow(std::string bundlePath) : bundlePath_(std::move(bundlePath)) {
  go(Stage::activate);
}

std::string RelocationFlow::destination() const {
  return inApplications(kInstalledBundleName);
}

std::string RelocationFlow::incoming() const {
  return inApplications(kIncomingBundleName);
}

bool RelocationFlow::finished() const {
  return stage_ == Stage::done;
}

void RelocationFlow::fail(std::string reason) {
  failure_ = std::move(reason);
  go(Stage::failureCleanup);
}

void RelocationFlow::answer(const RelocationAnswer& answer) {
  switch (stage_) {
    case Stage::activate:
      go(Stage::ask);
      return;
    case Stage::ask:
      if (answer.button != 0) {
        step_ = {.kind = RelocationStep::Kind::terminate, .note = "the user chose not to move"};
        stage_ = Stage::done;
        return;
      }
      go(Stage::clearIncoming);
      return;
    case Stage::clearIncoming:
      go(Stage::copy);
      return;
    case Stage::copy:
      if (answer.error) return fail(*answer.error);
      go(Stage::verify);
      return;
    case Stage::verify:
      if (answer.error) return fail(*answer.error);
      // A copy whose signature does not check out keeps its quarantine mark: the system then
      // assesses it when it opens, as it would any download.
      if (answer.exitStatus != 0) return go(Stage::look);
      go(Stage::strip);
      return;
    case Stage::strip:
      if (answer.error) return fail(*answer.error);
      if (answer.exitStatus != 0) {
        return fail(step_.arguments.front() + " exited with status " +
                    std::to_string(answer.exitStatus));
      }
      go(Stage::look);
      return;
    case Stage::look:
      replacing_ = answer.exists;
      go(Stage::place);
      return;
    case Stage::place:
      if (answer.error) return fail(*answer.error);
      go(replacing_ ? Stage::trashReplaced : Stage::findOriginal);
      return;
    case Stage::trashReplaced:
      go(Stage::findOriginal);
      return;
    case Stage::findOriginal: {
      const std::string original = answer.original.value_or(bundlePath_);
      // A copy translocated from Applications itself was started from the very place the new
      // copy now stands: trashing its original would trash the fresh install.
      if (withoutTrailingSlash(original) == destination()) {
        go(Stage::relaunch);
        return;
      }
      stage_ = Stage::trashOriginal;
      step_ = {.kind = RelocationStep::Kind::trash,
               .path = original,
               .target = visibleName(original),
               .note = "the downloaded copy goes to the Trash"};
      return;
    }
    case Stage::trashOriginal:
      go(Stage::relaunch);
      return;
    case Stage::relaunch:
      stage_ = Stage::done;
      if (answer.error) {
        step_ = {
            .kind = RelocationStep::Kind::exit,
            .exitStatus = 1,
            .note = "relaunch failed: " + *answer.error + "; open it from the Applications folder"};
        return;
      }
      step_ = {.kind = RelocationStep::Kind::exit, .exitStatus = 0, .note = "relaunched"};
      return;
    case Stage::failureCleanup:
      go(Stage::failure);
      return;
    case Stage::failure:
      step_ = {.kind = RelocationStep::Kind::terminate, .note = "the move failed"};
      stage_ = Stage::done;
      return;
    case Stage::done:
      return;
  }
}

void RelocationFlow::go(Stage stage) {
  using Kind = RelocationStep::Kind;
  stage_ = stage;
  switch (stage) {
    case Stage::activate:
      step_ = {.kind = Kind::activate};
      return;
    case Stage::ask:
      step_ = {.kind = Kind::askToMove,
               .message = std::string(kMoveAlertMessage),
               .text = std::string(kMoveAlertText),
               .buttons = {std::string(kMoveButton), std::string(kQuitButton)}};
      return;
    case Stage::clearIncoming:
      step_ = {.kind = Kind::removeIncoming,
               .path = incoming(),
               .note = "a copy left by an earlier attempt is cleared"};
      return;
    case Stage::copy:
      step_ = {.kind = Kind::copy, .path = bundlePath_, .target = incoming()};
      return;
    case Stage::verify:
      step_ = {.kind = Kind::runHelper,
               .arguments = {"/usr/bin/codesign", "--verify", "--deep", "--strict", incoming()},
               .note = "the copy's signature is checked before its quarantine mark goes"};
      return;
    case Stage::strip:
      step_ = {
          .kind = Kind::runHelper,
          .arguments = {"/usr/bin/xattr", "-dr", std::string(kQuarantineAttribute), incoming()}};
      return;
    case Stage::look:
      step_ = {.kind = Kind::lookAt, .path = destination()};
      return;
    case Stage::place:
      step_ = {.kind = replacing_ ? Kind::exchange : Kind::claim,
               .path = incoming(),
               .target = destination()};
      return;
    case Stage::trashReplaced:
      // After the swap the incoming name holds the copy that was replaced; in the Trash it goes
      // by the name the user knew it by, not the hidden one it was parked under.
      step_ = {.kind = Kind::trash,
               .path = incoming(),
               .target = std::string(kInstalledBundleName),
               .note = "the replaced copy goes to the Trash"};
      return;
    case Stage::findOriginal:
      if (bundlePath_.find(kTranslocationMark) == std::string::npos) {
        answer({.original = bundlePath_});
        return;
      }
      step_ = {.kind = Kind::findOriginal, .path = bundlePath_};
      return;
    case Stage::trashOriginal:
      return;
    case Stage::relaunch:
      // The path travels as the script's own argument ($0), never inside its text, so no name
      // can change what the shell runs; the pause lets this process be gone first.
      step_ = {.kind = Kind::relaunch,
               .arguments = {"/bin/sh", "-c", "sleep 0.6; /usr/bin/open \"$0\"", destination()}};
      return;
    case Stage::failureCleanup:
      step_ = {.kind = Kind::removeIncoming, .path = incoming(), .note = "the unfinished copy"};
      return;
    case Stage::failure:
      step_ = {.kind = Kind::showFailure,
               .message = std::string(kFailureAlertMessage),
               .text = std::string(kFailureAlertText) + "\n\n" + failure_,
               .buttons = {"OK"}};
      return;
    case Stage::done:
      return;
  }
}

}  // namespace moxel
