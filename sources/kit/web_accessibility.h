// Applications built on Chromium keep the accessibility of their web content switched off until
// someone asks for it, so a text field inside a web page is invisible to the spot under the
// pointer. This switches it on, once per process and run.
#pragma once

#include <array>
#include <mutex>
#include <string_view>
#include <unordered_set>

#include "platform/accessibility.h"
#include "platform/running_applications.h"

namespace moxel {

class WebAccessibility {
 public:
  static constexpr std::array<std::string_view, 7> chromiumBundleIDPrefixes{
      "com.google.Chrome", "com.brave.",   "com.microsoft.edgemac", "company.thebrowser",
      "com.vivaldi",       "org.chromium", "com.operasoftware"};
  static constexpr std::array<std::string_view, 2> embeddedFrameworkPrefixes{
      "Electron Framework", "Chromium Embedded Framework"};
  // Written in this order on the application's element.
  static constexpr std::array<std::string_view, 2> switchAttributes{"AXManualAccessibility",
                                                                    "AXEnhancedUserInterface"};
  static constexpr double messagingTimeoutSeconds = 0.25;

  WebAccessibility(const RunningApplications& applications, Accessibility& accessibility);
  WebAccessibility(const WebAccessibility&) = delete;
  WebAccessibility& operator=(const WebAccessibility&) = delete;

  // A Chromium-based browser by its bundle identifier (a case-sensitive prefix), or an
  // application whose bundle's "Contents/Frameworks" holds an Electron or Chromium Embedded
  // framework. Looks afresh every time; an unreadable bundle is not Chromium-based.
  static bool isChromiumLike(const RunningApplication& application);

  // Writes the switches on the application with that pid, the first time only: the pid stays
  // remembered whether the writes succeeded or not, and also after the process ended, so each
  // pid is tried once per run. Any queue may call it; the writes happen outside the lock, and
  // two callers never both write for one pid.
  void enableWebAccessibilityIfNeeded(ProcessId pid);
  // Switches it on in every running regular application that is Chromium-based, in the
  // workspace's order; accessory and background applications are passed over.
  void prepareRunningApps();

  bool wasAttempted(ProcessId pid) const;

 private:
  const RunningApplications& applications_;
  Accessibility& accessibility_;
  mutable std::mutex axEnabledLock_;
  std::unordered_set<ProcessId> axEnabledPIDs_;
};

}  // namespace moxel
