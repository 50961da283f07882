// The settings card as a function of the model: every change (a switch, a folder, a grant
// noticed on refresh) rebuilds it, so the options under a switch, the key chips' brightness
// and the permission rows always follow what is enabled.
#include "app/host/windows/settings_window_controller.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "kit/ui/folder_row.h"
#include "kit/ui/key_chips.h"
#include "kit/ui/paper_card.h"
#include "kit/ui/settings_ink.h"
#include "kit/ui/toggle_row.h"

namespace moxel {

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr Shape kCardShape = Shape::roundedRectangle(CardFrame::cornerRadius);

ViewPtr fullWidth(const ViewPtr& view) {
  return view->frame(View::Frame{.maxWidth = kInfinity, .alignment = Alignment::leading()});
}

ViewPtr section(const std::string& title, double spacing, std::vector<ViewPtr> rows) {
  return vstack(HorizontalAlignment::leading, 14,
                {text(title, SettingsInk::text(12, FontWeight::medium, SettingsInk::faint)),
                 fullWidth(vstack(HorizontalAlignment::leading, spacing, std::move(rows)))});
}

ViewPtr switchView(bool on, const std::string& tag) {
  constexpr double kInset = 2, kHeight = ToggleRow::kSwitchHeight;
  auto knob = shape(Shape::circle(), {Color::white()})
                  ->frame(kHeight - 2 * kInset, kHeight - 2 * kInset)
                  ->shadow(ShadowLayer{Color::black(0.2), 1, 0, 0.5})
                  ->padding(kInset);
  return shape(Shape::capsule(), {on ? SettingsInk::primary : Color::rgb255(216, 216, 220)})
      ->frame(ToggleRow::kSwitchWidth, kHeight)
      ->overlay(std::move(knob), on ? Alignment::trailing() : Alignment::leading())
      ->tagged(tag);
}

}  // namespace

SettingsModel::SettingsModel(const Platform& platform, AppSettings& settings,
                             CapabilityRegistry& capabilities, Permissions& permissions)
    : platform_(platform),
      settings_(settings),
      capabilities_(capabilities),
      permissions_(permissions),
      folders_(platform.clock, platform.workspace, platform.folderChooser, platform.locations),
      capturesFolderProblem_(settings.storedRefusal()) {
  refresh();
}

void SettingsModel::refresh() {
  launchAtLogin_ = platform_.loginItems.status() == LoginItemStatus::enabled;
  std::set<Permission> granted;
  for (Permission permission : kAllPermissions) {
    if (permissions_.isGranted(permission)) granted.insert(permission);
  }
  granted_ = std::move(granted);
}

void SettingsModel::setLaunchAtLogin(bool on) {
  LoginItems& items = platform_.loginItems;
  const auto failure = on ? items.registerApplication() : items.unregisterApplication();
  if (failure) platform_.systemLog.write(kLaunchAtLoginLogPrefix + *failure);
  // Whatever was asked, the switch shows what is in effect.
  launchAtLogin_ = items.status() == LoginItemStatus::enabled;
}

void SettingsModel::chooseCapturesFolder() {
  const auto folder = folders_.choose(settings_.capturesFolder(), kChooserPrompt);
  // A refused folder changes nothing, and the user is told why where they looked.
  const FolderChoice choice = folder ? settings_.setCapturesFolder(*folder) : FolderChoice{};
  if (choice.refusal) {
    capturesFolderProblem_ = *choice.refusal;
    platform_.systemLog.write(kCapturesFolderLogPrefix + *choice.refusal);
    return;
  }
  // A stored folder passed over stays told until another is taken.
  capturesFolderProblem_ = settings_.storedRefusal();
}

void SettingsModel::setEnabled(const std::string& id, bool on) {
  capabilities_.setEnabled(id, on);
  refresh();
}

SettingsRows SettingsModel::generalRows() {
  return {
      SettingsRow::folderRow(
          "Captures folder", "Kept screenshots and screen recordings are saved here.",
          settings_.capturesFolder(), [this] { chooseCapturesFolder(); }, capturesFolderProblem_),
      SettingsRow::toggle("Launch at login", std::nullopt, launchAtLogin_,
                          [this] { setLaunchAtLogin(!launchAtLogin_); })};
}

SettingsWindowController::SettingsWindowController(const Platform& platform,
                                                   std::unique_ptr<SettingsModel> model)
    : platform_(platform), model_(std::move(model)) {}

Size SettingsWindowController::firstSize(std::optional<double> visibleHeight) {
  const double height = visibleHeight ? *visibleHeight - 40 : 860;
  return {kWidth, std::min(height, kTallest)};
}

void SettingsWindowController::show() {
  model_->refresh();
  if (!window_) {
    const auto primary = platform_.displays.primaryDisplay();
    const Size size =
        firstSize(primary ? std::optional(primary->visibleBounds.height) : std::nullopt);
    KitWindow::Options options = KitWindow::Options::card(kTitle, size);
    options.resizableByEdges = true;
    options.minimumSize = kMinimumSize;
    window_ = std::make_unique<KitWindow>(
        platform_, std::move(options),
        [this](ViewContext& context, ViewActions& actions) { return body(context, actions); });
    window_->center();
  }
  window_->show();
  ++shownCount_;
  if (onShown) onShown();
}

void SettingsWindowController::applicationBecameActive() {
  model_->refresh();
  if (window_ && window_->isVisible()) window_->refresh();
}

std::vector<ViewPtr> SettingsWindowController::rowViews(ViewContext& context, ViewActions& actions,
                                                        const SettingsRows& rows) {
  std::vector<ViewPtr> views;
  for (const SettingsRow& row : rows) {
    switch (row.kind) {
      case SettingsRow::Kind::toggle: {
        const ToggleRow toggle(row.title, row.detail, row.isOn);
        actions.onClick(toggle.switchTag()) = row.action;
        views.push_back(toggle.body(context));
        break;
      }
      case SettingsRow::Kind::folder: {
        FolderRow folder(model_->folders(), row.title, row.folder, row.detail);
        folder.setProblem(row.problem);
        actions[folder.pathTag()].toolTip = folder.helpText();
        actions.onClick(folder.changeButton().tag()) = row.action;
        actions.onClick(folder.openButton().tag()) = [&folders = model_->folders(),
                                                      path = row.folder] { folders.open(path); };
        views.push_back(folder.body(context));
        break;
      }
    }
  }
  return views;
}

ViewPtr SettingsWindowController::capabilityRow(ViewContext& context, ViewActions& actions,
                                                Capability& capability) {
  const CapabilityManifest& manifest = capability.manifest();
  const bool on = !model_->capabilities().disabledIDs().contains(manifest.id);
  std::vector<ViewPtr> chips;
  for (const std::string& shortcut : manifest.shortcuts) {
    chips.push_back(KeyChip{shortcut, false}.body());
  }
  auto name =
      text(manifest.name, SettingsInk::text(14.5, FontWeight::semibold, SettingsInk::primary))
          ->fixedSize();
  auto titleLine =
      hstack(VerticalAlignment::center, 9,
             {std::move(name),
              hstack(VerticalAlignment::center, 4, std::move(chips))->opacity(on ? 1 : 0.45)});
  auto summary = text(manifest.summary,
                      SettingsInk::text(12.5, FontWeight::regular, SettingsInk::secondary, 1.5));
  const std::string switchTag = "CapabilityRow.switch:" + manifest.id;
  actions.onClick(switchTag) = [this, id = manifest.id, on] { model_->setEnabled(id, !on); };
  std::vector<ViewPtr> rows{
      hstack(VerticalAlignment::top, 14,
             {vstack(HorizontalAlignment::leading, 5, {std::move(titleLine), std::move(summary)}),
              spacer(8), switchView(on, switchTag)->padding(EdgeInsets{2, 0, 0, 0})})};
  // A capability switched off shows no options, and is not asked for them.
  std::vector<ViewPtr> options;
  if (on) options = rowViews(context, actions, capability.settingsView());
  if (!options.empty()) {
    rows.push_back(
        fullWidth(vstack(HorizontalAlignment::leading, kOptionSpacing, std::move(options))
                      ->padding(EdgeInsets::symmetric(14, 13)))
            ->background(shape(Shape::roundedRectangle(13), {Color{0.972, 0.972, 0.972, 1}}))
            ->tagged("CapabilityRow.options:" + manifest.id));
  }
  return vstack(HorizontalAlignment::leading, 12, std::move(rows))
      ->tagged("CapabilityRow:" + manifest.id);
}

ViewPtr permissionState(ViewContext& context, ViewActions& actions, Permission permission,
                        bool granted, std::function<void()> open) {
  if (granted) {
    return hstack(VerticalAlignment::center, 4,
                  {text("✓", SettingsInk::text(9.5, FontWeight::bold, SettingsInk::faint)),
                   text("Allowed", SettingsInk::text(12, FontWeight::medium, SettingsInk::faint))})
        ->frame(View::Frame{.height = 24})
        ->tagged("PermissionState.allowed:" + std::string(rawValue(permission)));
  }
  const std::string tag = "PermissionState.allow:" + std::string(rawValue(permission));
  actions.onClick(tag) = std::move(open);
  return InkButton("Allow…").body(context)->tagged(tag);
}

ViewPtr SettingsWindowController::body(ViewContext& context, ViewActions& actions) {
  SettingsModel& model = *model_;
  actions.onClick(PaperCloseButton::kTag) = [this] {
    if (window_) window_->orderOut();
  };
  actions[PaperCloseButton::kTag].toolTip = PaperCloseButton::kHelp;
  auto header =
      hstack(VerticalAlignment::center, 0,
             {text("Settings", SettingsInk::text(20, FontWeight::semibold, SettingsInk::primary))
                  ->tagged("SettingsView.title"),
              spacer(), PaperCloseButton().body(context)})
          ->padding(EdgeInsets{26, 32, 18, 32});

  std::vector<ViewPtr> capabilityRows;
  for (const auto& capability : model.capabilities().all()) {
    capabilityRows.push_back(capabilityRow(context, actions, *capability));
  }

  std::vector<ViewPtr> permissionRows;
  const std::set<Permission> needed = model.capabilities().neededPermissions();
  for (Permission permission : kAllPermissions) {
    if (!needed.contains(permission)) continue;
    Permissions& permissions = model.permissions();
    permissionRows.push_back(
        hstack(VerticalAlignment::center, 12,
               {text(std::string(title(permission)),
                     SettingsInk::text(13, FontWeight::medium, SettingsInk::primary)),
                spacer(8),
                permissionState(context, actions, permission, model.granted().contains(permission),
                                [&permissions, permission] { permissions.allow(permission); })})
            ->tagged("PermissionRow:" + std::string(rawValue(permission))));
  }

  auto sections =
      fullWidth(vstack(HorizontalAlignment::leading, 34,
                       {section("Capabilities", 22, std::move(capabilityRows)),
                        section("General", 16, rowViews(context, actions, model.generalRows())),
                        section("Permissions", 16, std::move(permissionRows))}))
          ->padding(EdgeInsets{4, 32, 32, 32});
  // The sections scroll under the header when the window is shorter than they are.
  auto scroll =
      scrollView(std::move(sections), context.scrollOffset(kScrollTag))->tagged(kScrollTag);

  return vstack(HorizontalAlignment::leading, 0, {std::move(header), std::move(scroll)})
      ->frame(View::Frame{.minWidth = 360,
                          .maxWidth = kInfinity,
                          .minHeight = 300,
                          .maxHeight = kInfinity,
                          .alignment = Alignment::topLeading()})
      // The content is cut to the card; the paper's shadow falls outside it.
      ->clip(kCardShape)
      ->background(PaperCard{kCardShape}.body())
      ->padding(CardFrame::inset)
      ->tagged("SettingsView");
}

}  // namespace moxel
