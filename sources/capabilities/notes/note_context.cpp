// Addresses that other applications hand over are checked before a note keeps them: only http,
// https and file addresses count, and a user name or password in one is dropped.
#include "capabilities/notes/note_context.h"

#include <array>
#include <string_view>

#include "core/finder_drop_policy.h"
#include "core/notes/note_address.h"
#include "cursor-monitor/accessibility_lookups.h"
#include "kit/apple_script_literal.h"

namespace moxel {
namespace {

constexpr std::array<std::string_view, 6> kBackgroundRoles = {
    "AXWebArea", "AXGroup", "AXScrollArea", "AXSplitGroup", "AXLayoutArea", "AXWindow"};
constexpr std::array<std::string_view, 2> kDocumentBrowsers = {"com.apple.Safari",
                                                               "com.apple.SafariTechnologyPreview"};
constexpr std::array<std::string_view, 7> kTabBrowsers = {
    "com.google.Chrome",     "com.google.Chrome.canary",   "com.brave.Browser",
    "com.microsoft.edgemac", "company.thebrowser.Browser", "com.vivaldi.Vivaldi",
    "org.chromium.Chromium"};

template <std::size_t N>
bool contains(const std::array<std::string_view, N>& list, std::string_view value) {
  for (std::string_view item : list)
    if (item == value) return true;
  return false;
}

NoteOrigin desktopOrigin() {
  return NoteOrigin{};
}

// A page address as a note keeps it, or nothing.
std::optional<std::string> pageAddress(std::string_view text) {
  if (!isPageAddress(text)) return std::nullopt;
  return withoutUserInfo(text);
}

}  // namespace

NoteContext::NoteContext(Services services) : services_(services) {}

std::optional<RunningApplication> NoteContext::applicationOf(const AccessibilityElement& element) {
  const auto pid = services_.accessibility.processId(element);
  if (!pid.ok()) return std::nullopt;
  return services_.applications.application(*pid.value);
}

bool NoteContext::isEmptySpot(Point point, bool previous) {
  const AXElementInfo info = axElementAtPoint(services_.accessibility, point);
  if (info.element.isNull()) {
    const ProcessId own = services_.applications.currentProcessId();
    if (const auto window =
            windowAtPoint(services_.windowList, services_.applications, point, {own}))
      services_.webAccessibility.enableWebAccessibilityIfNeeded(window->pid);
    return true;
  }
  const auto pid = services_.accessibility.processId(info.element);
  if (pid.ok() && *pid.value == services_.applications.currentProcessId()) return previous;
  if (info.isEditableText) return false;
  const auto application = pid.ok() ? services_.applications.application(*pid.value) : std::nullopt;
  const std::string role = info.role.value_or("");
  if (application && application->bundleIdentifier == Finder::bundleID) {
    if (!info.role) return false;
    return FinderDropPolicy::isDropSpot(role, {}) || role == "AXWindow";
  }
  return contains(kBackgroundRoles, role);
}

std::string NoteContext::describe(Point point) {
  const AXElementInfo info = axElementAtPoint(services_.accessibility, point);
  std::string bundle = "-";
  if (!info.element.isNull()) {
    if (const auto application = applicationOf(info.element);
        application && application->bundleIdentifier)
      bundle = *application->bundleIdentifier;
  }
  return "role=" + info.role.value_or("nil") + " subrole=" + info.subrole.value_or("-") +
         " app=" + bundle + " editable=" + (info.isEditableText ? "true" : "false");
}

NoteOrigin NoteContext::origin(Point point) {
  const AXElementInfo info = axElementAtPoint(services_.accessibility, point);
  if (!info.element.isNull()) {
    const auto application = applicationOf(info.element);
    const auto window = axWindow(services_.accessibility, info.element);
    if (application && application->bundleIdentifier == Finder::bundleID) {
      const auto title =
          window ? axStringAttribute(services_.accessibility, *window, "AXTitle", kTextCap)
                 : std::nullopt;
      if (!title) return desktopOrigin();
    }
    return origin(info.element, window, application);
  }
  const ProcessId own = services_.applications.currentProcessId();
  const auto window = windowAtPoint(services_.windowList, services_.applications, point, {own});
  if (!window) return desktopOrigin();
  if (window->bundleId == Finder::bundleID && window->title.empty()) return desktopOrigin();
  const auto application = services_.applications.application(window->pid);
  NoteOrigin result;
  result.kind = NoteOrigin::Kind::app;
  result.appName =
      application && application->localizedName ? *application->localizedName : window->ownerName;
  result.bundleID = application && application->bundleIdentifier ? *application->bundleIdentifier
                                                                 : window->bundleId;
  if (!window->title.empty()) result.windowTitle = window->title;
  return result;
}

NoteOrigin NoteContext::origin(const AccessibilityElement& element,
                               const std::optional<AccessibilityElement>& window,
                               const std::optional<RunningApplication>& application) {
  NoteOrigin result;
  if (application) {
    result.appName = application->localizedName;
    result.bundleID = application->bundleIdentifier;
  }
  if (window)
    result.windowTitle = axStringAttribute(services_.accessibility, *window, "AXTitle", kTextCap);
  if (!element.isNull()) {
    if (auto url = webURL(element)) {
      result.kind = NoteOrigin::Kind::web;
      result.url = std::move(url);
      return result;
    }
  }
  if (result.bundleID) {
    if (auto url = scriptedBrowserURL(*result.bundleID)) {
      result.kind = NoteOrigin::Kind::web;
      result.url = std::move(url);
      return result;
    }
  }
  result.kind = NoteOrigin::Kind::app;
  if (window) {
    if (auto document =
            axStringAttribute(services_.accessibility, *window, "AXDocument", kTextCap)) {
      // A document address is kept like a page address: without a user name or password.
      result.url = withoutUserInfo(*document);
    }
  }
  return result;
}

std::optional<std::string> NoteContext::webURL(const AccessibilityElement& element) {
  std::optional<std::string> result;
  AccessibilityElement current = element;
  for (int step = 0; step < kWebAreaWalkDepth; ++step) {
    if (axStringAttribute(services_.accessibility, current, "AXRole", kTextCap) == "AXWebArea") {
      const auto value = services_.accessibility.attributeValue(current, "AXURL");
      if (value.ok()) {
        std::optional<std::string> text;
        if (const auto* url = value.value->get<AccessibilityURL>())
          text = url->absoluteString;
        else if (const auto* string = value.value->get<std::string>())
          text = *string;
        if (text) {
          // The outermost page on the path wins, not a frame inside it.
          if (auto address = pageAddress(*text)) result = std::move(address);
        }
      }
    }
    const auto parent = axParent(services_.accessibility, current);
    if (!parent) break;
    current = *parent;
  }
  return result;
}

std::optional<std::string> NoteContext::scriptedBrowserURL(const std::string& bundle) {
  // The identifier is another application's, so it goes into the script as a literal.
  const std::string application = "tell application id " + appleScriptStringLiteral(bundle);
  std::string script;
  if (contains(kDocumentBrowsers, bundle)) {
    script = application + " to return URL of front document";
  } else if (contains(kTabBrowsers, bundle)) {
    script = application + " to return URL of active tab of front window";
  } else {
    return std::nullopt;
  }
  const auto answer = services_.finder.runAppleScript(script, {}, kScriptDeadlineSeconds);
  if (!answer) return std::nullopt;
  return pageAddress(*answer);
}

}  // namespace moxel
