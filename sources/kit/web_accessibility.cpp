// The results of the switch writes are ignored on purpose: an application that refuses them now
// will refuse them again, and asking a hung one every time would stall every hover.
#include "kit/web_accessibility.h"

#include <filesystem>
#include <system_error>

namespace moxel {

WebAccessibility::WebAccessibility(const RunningApplications& applications,
                                   Accessibility& accessibility)
    : applications_(applications), accessibility_(accessibility) {}

bool WebAccessibility::isChromiumLike(const RunningApplication& application) {
  const std::string_view bundleID =
      application.bundleIdentifier ? std::string_view(*application.bundleIdentifier) : "";
  for (const auto prefix : chromiumBundleIDPrefixes) {
    if (bundleID.starts_with(prefix)) return true;
  }
  if (!application.bundlePath) return false;
  std::error_code error;
  std::filesystem::directory_iterator entries(*application.bundlePath / "Contents" / "Frameworks",
                                              error);
  if (error) return false;
  for (; entries != std::filesystem::directory_iterator(); entries.increment(error)) {
    if (error) return false;
    const std::string name = entries->path().filename().string();
    for (const auto prefix : embeddedFrameworkPrefixes) {
      if (std::string_view(name).starts_with(prefix)) return true;
    }
  }
  return false;
}

WebAccessibility::ProcessKey WebAccessibility::keyOf(ProcessId pid) const {
  const auto application = applications_.application(pid);
  if (!application || !application->launchDate) return {pid, std::nullopt};
  return {pid, application->launchDate->time_since_epoch().count()};
}

void WebAccessibility::enableWebAccessibilityIfNeeded(ProcessId pid) {
  const ProcessKey key = keyOf(pid);
  {
    std::lock_guard lock(axEnabledLock_);
    if (!axEnabledProcesses_.insert(key).second) return;
  }
  const AccessibilityElement application = accessibility_.applicationElement(pid);
  accessibility_.setMessagingTimeout(application, messagingTimeoutSeconds);
  for (const auto attribute : switchAttributes) {
    accessibility_.setAttributeValue(application, attribute, AccessibilityValue(true));
  }
}

void WebAccessibility::prepareRunningApps() {
  for (const auto& application : applications_.applications()) {
    if (application.activationPolicy != ActivationPolicy::regular) continue;
    if (isChromiumLike(application)) enableWebAccessibilityIfNeeded(application.pid);
  }
}

bool WebAccessibility::wasAttempted(ProcessId pid) const {
  const ProcessKey key = keyOf(pid);
  std::lock_guard lock(axEnabledLock_);
  return axEnabledProcesses_.contains(key);
}

}  // namespace moxel
