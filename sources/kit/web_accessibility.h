// Applications built on Chromium keep the accessibility of their web content switched off until
// someone asks for it, so a text field inside a web page is invisible to the spot under the
// pointer. This switches it on, once per process and run.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <optional>
#include <set>
#include <string_view>
#include <utility>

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

  // Writes the switches on the application with that pid, the first time only: the process
  // (its pid with its launch date) stays remembered whether the writes succeeded or not, so
  // each process is tried once per run, and a new process given the pid of one that quit is
  // tried too. Any queue may call it; the writes happen outside the lock, and two callers never
  // both write for one process.
  void enableWebAccessibilityIfNeeded(ProcessId pid);
  // Switches it on in every running regular application that is Chromium-based, in the
  // workspace's order; accessory and background applications are passed over.
  void prepareRunningApps();

  // Whether the process running under that pid now was tried.
  bool wasAttempted(ProcessId pid) const;

 private:
  // A process: its pid, and its launch date in microseconds when the system gives one.
  using ProcessKey = std::pair<ProcessId, std::optional<std::int64_t>>;
  ProcessKey keyOf(ProcessId pid) const;

  const RunningApplications& applications_;
  Accessibility& accessibility_;
  mutable std::mutex axEnabledLock_;
  std::set<ProcessKey> axEnabledProcesses_;
};

}  // namespace moxel
