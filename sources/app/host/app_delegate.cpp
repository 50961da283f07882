// The host services: cards carried onto the pile and let go, claims on the screen per owner,
// drop zones and the captures folder.
#include "app/host/app_delegate.h"

namespace moxel {

namespace {

constexpr double kCarryHintSeconds = 2.4;
constexpr double kRecordingHintSeconds = 2.8;

}  // namespace

std::shared_ptr<AppDelegate> AppDelegate::make(const Platform& platform) {
  return make(platform, CapabilityRegistry::builtIn(platform));
}

std::shared_ptr<AppDelegate> AppDelegate::make(const Platform& platform,
                                               CapabilityList capabilities) {
  auto app = std::make_shared<AppDelegate>(Passkey{}, platform, std::move(capabilities));
  // In place before anything can be activated, so no deactivation goes unwithdrawn.
  app->capabilities_.setOnDeactivated(
      [weak = std::weak_ptr<AppDelegate>(app)](const std::string& id) {
        if (auto self = weak.lock()) self->withdraw(id);
      });
  return app;
}

AppDelegate::AppDelegate(Passkey, const Platform& platform, CapabilityList capabilities)
    : platform_(platform),
      log_(platform.environment, platform.systemLog),
      permissions_(platform.permissions, platform.defaults, platform.workspace),
      screenshotLocation_(platform.defaults, platform.locations),
      state_(platform.clock, platform.scheduler, platform.random),
      settings_(platform.defaults, screenshotLocation_, platform.systemLog),
      capabilities_(std::move(capabilities), platform.defaults, permissions_, log_),
      finder_(platform.appleScript, platform.systemLog),
      finderTarget_(finder_, platform.accessibility, platform.locations, platform.clock,
                    platform.random, platform.imageCodec, platform.systemLog),
      pasteJobs_(platform_, finderTarget_) {}

DefaultsKeys AppDelegate::defaultsKeys() const {
  DefaultsKeys keys = AppSettings::defaultsKeys();
  append(keys, CapabilityRegistry::defaultsKeys());
  append(keys, Permissions::defaultsKeys());
  append(keys, SystemScreenshotLocation::defaultsKeys());
  for (const auto& capability : capabilities_.all()) append(keys, capability->defaultsKeys());
  return keys;
}

std::string AppDelegate::countedHint(const std::string& hint) const {
  const std::size_t held = state_.pile().active().size();
  return held > 1 ? std::to_string(held) + " held · " + hint : hint;
}

void AppDelegate::carry(Image image, double scale, Date capturedAt, bool kept,
                        std::optional<std::filesystem::path> captureFile) {
  const double tilt = state_.nextTilt();
  HeldScreenshot card(platform_.random.uuid(), std::move(image), scale, capturedAt, kept, tilt,
                      std::nullopt, std::nullopt);
  card.setCaptureFile(std::move(captureFile));
  state_.pile().push(std::move(card));
  state_.flashHint(countedHint(kept ? "saved · shake to let go" : "shake to discard"),
                   kCarryHintSeconds);
  shake_.captured();
  log_.write("holding " + std::to_string(state_.pile().cards().size()));
}

void AppDelegate::keptCopyFailed(Date capturedAt) {
  const std::size_t changed = state_.pile().changeWhere([capturedAt](HeldScreenshot& card) {
    if (!card.kept() || card.isMovie() || card.capturedAt() != capturedAt) return false;
    card.markNotKept();
    return true;
  });
  if (changed > 0)
    state_.flashHint(countedHint("couldn't save · double-click to paste"), kCarryHintSeconds);
}

void AppDelegate::carryRecording(std::filesystem::path movie, Image poster, double scale,
                                 double durationSeconds) {
  const double tilt = state_.nextTilt();
  state_.pile().push(HeldScreenshot(platform_.random.uuid(), std::move(poster), scale,
                                    platform_.clock.now(), true, tilt, std::move(movie),
                                    durationSeconds));
  if (state_.pile().active().size() == 1)
    state_.flashHint("recording · double-click a text box to share", kRecordingHintSeconds);
  else
    state_.flashHint(countedHint("saved · shake to let go"), kCarryHintSeconds);
  shake_.captured();
  log_.write("holding " + std::to_string(state_.pile().cards().size()) + " (recording)");
}

void AppDelegate::recordingNotice(const std::string& hint) {
  state_.notify(hint, kRecordingHintSeconds);
}

void AppDelegate::keepForRestore(std::vector<StashedCapture> captures) {
  state_.stash(std::move(captures));
}

std::vector<std::filesystem::path> AppDelegate::captureFilesInUse() const {
  std::vector<std::filesystem::path> files;
  const auto note = [&files](const HeldScreenshot& card) {
    if (card.captureFile()) files.push_back(*card.captureFile());
  };
  const MoxelState::Pile& pile = state_.pile();
  for (const HeldScreenshot& card : pile.cards()) note(card);
  for (const auto& batch : pile.released())
    for (const HeldScreenshot& card : batch.cards()) note(card);
  return files;
}

void AppDelegate::keepRecordingForRestore(const std::filesystem::path& movie, const Image& poster,
                                          double scale, double durationSeconds, Date capturedAt) {
  state_.stash(poster, scale, capturedAt, movie, durationSeconds);
}

std::vector<HeldScreenshot> AppDelegate::carried() const {
  return state_.pile().activeTopFirst();
}

void AppDelegate::delivered(const std::vector<Uuid>& ids, const std::string& hint) {
  state_.deliver(ids, hint);
}

void AppDelegate::refused(const std::string& hint) {
  state_.reject(hint);
}

void AppDelegate::setCaptureUIVisible(bool visible, const std::string& owner) {
  const bool wasEmpty = captureUIOwners_.empty();
  if (visible)
    captureUIOwners_.insert(owner);
  else
    captureUIOwners_.erase(owner);
  // Only the first claim and the last release change anything: the companion hides or shows,
  // and movement made meanwhile never counts toward a shake.
  if (captureUIOwners_.empty() == wasEmpty) return;
  state_.setHiddenForCapture(!captureUIOwners_.empty());
  if (captureUIOwners_.empty())
    shake_.screenshotUIGone();
  else
    shake_.screenshotUIShown();
}

void AppDelegate::setExclusive(bool exclusive, const std::string& owner) {
  if (exclusive)
    exclusiveOwners_.insert(owner);
  else
    exclusiveOwners_.erase(owner);
}

bool AppDelegate::isScreenBusy() const {
  return !captureUIOwners_.empty() || !exclusiveOwners_.empty();
}

void AppDelegate::setDropZone(std::optional<DropZone> zone, const std::string& owner) {
  if (zone)
    dropZones_.insert_or_assign(owner, std::move(*zone));
  else
    dropZones_.erase(owner);
}

std::optional<DropZone> AppDelegate::dropZone(Point point) const {
  // Asked on a copy: a zone's test may register or remove zones.
  const auto zones = dropZones_;
  for (const auto& [owner, zone] : zones) {
    if (zone.contains && zone.contains(point)) return zone;
  }
  return std::nullopt;
}

std::filesystem::path AppDelegate::capturesFolder() const {
  return settings_.capturesFolder();
}

void AppDelegate::withdraw(const std::string& owner) {
  setCaptureUIVisible(false, owner);
  exclusiveOwners_.erase(owner);
  dropZones_.erase(owner);
}

}  // namespace moxel
