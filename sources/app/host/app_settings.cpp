// Reading and storing the captures folder. A folder that cannot hold files would have every
// kept screenshot fail later, one by one; it is refused at once instead, with its reason. The
// host also names, once at its start, every setting of the system's that holds a value of
// another kind than it is read as.
#include "app/host/app_settings.h"

#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "app/host/capability_registry.h"
#include "capabilities/notes/notes_settings.h"
#include "capabilities/recording/cursor_scale.h"
#include "capabilities/screenshots/screenshot_settings.h"
#include "capabilities/screenshots/system_screenshot_takeover.h"
#include "kit/folders.h"
#include "kit/moxel_log.h"
#include "kit/permissions.h"

namespace moxel {

namespace {

// The kinds of value the system's own settings are read as.
enum class SettingKind { boolean, flag, number, text, texts };

struct KnownSetting {
  std::string_view key;
  SettingKind kind;
};

bool holds(const DefaultsValue& value, SettingKind kind) {
  switch (kind) {
    case SettingKind::boolean:
      return std::holds_alternative<bool>(value);
    case SettingKind::flag:
      return std::holds_alternative<bool>(value) || std::holds_alternative<double>(value);
    case SettingKind::number:
      return std::holds_alternative<double>(value);
    case SettingKind::text:
      return std::holds_alternative<std::string>(value);
    case SettingKind::texts:
      return std::holds_alternative<std::vector<std::string>>(value);
  }
  return false;
}

std::string_view kindName(SettingKind kind) {
  switch (kind) {
    case SettingKind::boolean:
    case SettingKind::flag:
      return "a Boolean";
    case SettingKind::number:
      return "a number";
    case SettingKind::text:
      return "text";
    case SettingKind::texts:
      return "a list of texts";
  }
  return "a value";
}

std::string_view kindOf(const DefaultsValue& value) {
  return std::visit(
      [](const auto& held) -> std::string_view {
        using Held = std::decay_t<decltype(held)>;
        if constexpr (std::is_same_v<Held, bool>) return "a Boolean";
        if constexpr (std::is_same_v<Held, double>) return "a number";
        if constexpr (std::is_same_v<Held, std::string>) return "text";
        if constexpr (std::is_same_v<Held, std::vector<std::string>>) return "a list of texts";
        if constexpr (std::is_same_v<Held, DefaultsData>) return "data";
        return "a date";
      },
      value);
}

}  // namespace

AppSettings::AppSettings(UserDefaults& defaults, const SystemScreenshotLocation& screenshotLocation,
                         SystemLog& log)
    : defaults_(defaults), screenshotLocation_(screenshotLocation), log_(log) {
  nameMisTypedSettings();
  capturesFolder_ = screenshotLocation_.original();
  const auto stored = defaults_.text(kCapturesFolderKey);
  if (!stored) return;
  const std::filesystem::path home = screenshotLocation_.locations().homeFolder();
  const std::filesystem::path folder = Folders::storedFolder(*stored, home);
  if (const auto problem = whyUnusable(folder)) {
    storedRefusal_ = "the stored captures folder " + *stored + " cannot be used (" + *problem +
                     "); using " + Folders::displayPath(capturesFolder_, home);
    logDiagnostic(log_, "the stored captures folder " + *stored + " cannot be used (" + *problem +
                            "); using " + capturesFolder_.string());
    return;
  }
  capturesFolder_ = folder;
}

FolderChoice AppSettings::setCapturesFolder(std::filesystem::path folder) {
  if (const auto problem = whyUnusable(folder))
    return {"cannot keep captures in " + folder.string() + ": " + *problem};
  capturesFolder_ = std::move(folder);
  storedRefusal_.reset();
  // Kept as a folder of the home where it is one, so a copy of the home keeps its own.
  defaults_.set(kCapturesFolderKey,
                Folders::storedPath(capturesFolder_, screenshotLocation_.locations().homeFolder()));
  return {};
}

// An empty or relative path would put kept files wherever the process happens to run, and a
// folder off the user's disk is not the user's to fill; the private folder is emptied behind
// the user's back.
std::optional<std::string> AppSettings::whyUnusable(const std::filesystem::path& folder) const {
  // Off the user's disk (or not absolute), nothing of the user's may be written there.
  if (auto problem = screenshotLocation_.locations().whyOutOfReach(folder)) return problem;
  if (screenshotLocation_.isInsidePrivateFolder(folder))
    return "it is the screenshot tool's private folder, which is emptied after every screenshot";
  return Folders::whyCannotHoldFiles(folder);
}

// Read as missing, a value of another kind silently gives the default. It stays in the file,
// since the user or a newer version may have meant it, but the log says so once, when the host
// starts.
void AppSettings::nameMisTypedSettings() const {
  const std::string askedAccessibility = Permissions::askedKey(Permission::accessibility);
  const std::string askedScreenRecording = Permissions::askedKey(Permission::screenRecording);
  const KnownSetting known[] = {
      {kCapturesFolderKey, SettingKind::text},
      {CapabilityRegistry::kDisabledKey, SettingKind::texts},
      {askedAccessibility, SettingKind::flag},
      {askedScreenRecording, SettingKind::flag},
      {ScreenshotSettings::kKeepKey, SettingKind::boolean},
      {SystemScreenshotLocation::savedKey, SettingKind::flag},
      {SystemScreenshotLocation::originalLocationKey, SettingKind::text},
      {SystemScreenshotTakeover::kOriginalThumbnailKey, SettingKind::boolean},
      {NotesSettings::kFolderKey, SettingKind::text},
      {NotesSettings::kSummonKey, SettingKind::boolean},
      {CursorScale::savedKey, SettingKind::number},
  };
  for (const KnownSetting& setting : known) {
    const std::optional<DefaultsValue> value = defaults_.value(setting.key);
    if (!value || holds(*value, setting.kind)) continue;
    logDiagnostic(log_, "user defaults: \"" + std::string(setting.key) + "\" holds " +
                            std::string(kindOf(*value)) + " where " +
                            std::string(kindName(setting.kind)) + " belongs and is not used");
  }
}

}  // namespace moxel
