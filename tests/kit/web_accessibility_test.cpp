// Switching on web accessibility in Chromium-based applications: which applications qualify by
// identifier or by the frameworks in their bundle, the two writes made once per process and
// run, and the walk over the running applications.
#include "kit/web_accessibility.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/sim_desktop_test.h"

namespace moxel {
namespace {

using ::testing::ElementsAre;

constexpr double kTolerance = 1e-6;

RunningApplication app(std::optional<std::string> bundleID,
                       std::optional<std::filesystem::path> bundlePath = std::nullopt,
                       ActivationPolicy policy = ActivationPolicy::regular) {
  RunningApplication application;
  application.bundleIdentifier = std::move(bundleID);
  application.bundlePath = std::move(bundlePath);
  application.activationPolicy = policy;
  return application;
}

class WebAccessibilityTest : public SimDesktopTest {
 protected:
  sim::SimAccessibility& simAx() { return sim().desktop().accessibility(); }

  // A bundle whose "Contents/Frameworks" holds the given entries (none: no such folder).
  std::filesystem::path bundle(const std::string& name,
                               const std::vector<std::string>& frameworks) {
    const auto path = sim().locations().homeFolder() / "Applications" / (name + ".app");
    std::filesystem::create_directories(path / "Contents" / "MacOS");
    for (const auto& entry : frameworks) {
      std::filesystem::create_directories(path / "Contents" / "Frameworks" / entry);
    }
    return path;
  }

  // A running application that takes both switches.
  ProcessId launchSwitchable(RunningApplication application) {
    const ProcessId pid = sim().desktop().launch(std::move(application));
    for (const auto attribute : WebAccessibility::switchAttributes) {
      simAx().setSettable(simAx().applicationNode(pid), std::string(attribute));
    }
    return pid;
  }

  std::vector<std::string> writtenAttributes(ProcessId pid) {
    std::vector<std::string> written;
    for (const auto& write : simAx().writes()) {
      if (write.node == simAx().applicationNode(pid)) {
        EXPECT_EQ(write.value, AccessibilityValue(true));
        written.push_back(write.attribute);
      }
    }
    return written;
  }

  WebAccessibility web{platform().runningApplications, platform().accessibility};
};

TEST_F(WebAccessibilityTest, ChromiumBrowsersAreKnownByTheirIdentifierPrefix) {
  struct Row {
    std::optional<std::string> bundleID;
    bool chromium;
  };
  const std::vector<Row> rows{
      {"com.google.Chrome", true},
      {"com.google.Chrome.canary", true},
      {"com.vivaldi.Vivaldi", true},
      {"com.brave.Browser", true},
      {"com.brave", false},  // the prefix has the trailing dot
      {"com.microsoft.edgemac.Beta", true},
      {"company.thebrowser.Browser", true},
      {"org.chromium.Chromium", true},
      {"com.operasoftware.Opera", true},
      {"COM.GOOGLE.CHROME", false},
      {"org.example.com.google.Chrome", false},
      {"com.apple.Safari", false},
      {std::nullopt, false},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(WebAccessibility::isChromiumLike(app(row.bundleID)), row.chromium)
        << row.bundleID.value_or("(none)");
  }
}

TEST_F(WebAccessibilityTest, EmbeddedChromiumIsKnownByTheFrameworksInTheBundle) {
  struct Row {
    std::string name;
    std::optional<std::vector<std::string>> frameworks;  // absent: no bundle on disk
    bool chromium;
  };
  const std::vector<Row> rows{
      {"Slack", std::vector<std::string>{"Squirrel.framework", "Electron Framework.framework"},
       true},
      {"Spotify", std::vector<std::string>{"Chromium Embedded Framework.framework"}, true},
      {"Helpers", std::vector<std::string>{"Slack Helper.app", "Mantle.framework"}, false},
      {"Native", std::vector<std::string>{}, false},  // no Frameworks folder
      {"Gone", std::nullopt, false},
  };
  for (const auto& row : rows) {
    const auto path = row.frameworks ? bundle(row.name, *row.frameworks)
                                     : sim().locations().homeFolder() / "Applications" / "Gone.app";
    EXPECT_EQ(WebAccessibility::isChromiumLike(app("com.example." + row.name, path)), row.chromium)
        << row.name;
  }
}

TEST_F(WebAccessibilityTest, EachProcessIsSwitchedOnOnceWithAShortTimeOut) {
  const ProcessId chrome = launchSwitchable(app("com.google.Chrome"));
  web.enableWebAccessibilityIfNeeded(chrome);
  EXPECT_THAT(writtenAttributes(chrome),
              ElementsAre("AXManualAccessibility", "AXEnhancedUserInterface"));
  EXPECT_TRUE(web.wasAttempted(chrome));

  const auto queries = simAx().queryCount(chrome);
  web.enableWebAccessibilityIfNeeded(chrome);
  EXPECT_EQ(simAx().queryCount(chrome), queries) << "a second call sends nothing";

  // A slow application costs at most the short time-out per write, not the platform's default.
  const ProcessId slow = launchSwitchable(app("com.google.Chrome"));
  simAx().setResponseDelay(slow, 5);
  const double start = platform().clock.monotonicSeconds();
  web.enableWebAccessibilityIfNeeded(slow);
  EXPECT_NEAR(platform().clock.monotonicSeconds() - start,
              2 * WebAccessibility::messagingTimeoutSeconds, kTolerance);
  EXPECT_TRUE(writtenAttributes(slow).empty());
  EXPECT_TRUE(web.wasAttempted(slow)) << "tried once, not again";
}

// Process ids are reused: a browser that quit and one launched later under its pid are two
// processes, and the new one needs its own switches.
TEST_F(WebAccessibilityTest, ANewProcessGivenAReusedPidIsSwitchedOnToo) {
  const ProcessId first = launchSwitchable(app("com.google.Chrome"));
  web.enableWebAccessibilityIfNeeded(first);
  sim().desktop().quit(first);
  sim().scheduler().advance(1);
  RunningApplication next = app("com.brave.Browser");
  next.pid = first;
  ASSERT_EQ(launchSwitchable(std::move(next)), first);
  EXPECT_FALSE(web.wasAttempted(first));
  web.enableWebAccessibilityIfNeeded(first);
  EXPECT_TRUE(web.wasAttempted(first));
  EXPECT_THAT(writtenAttributes(first),
              ElementsAre("AXManualAccessibility", "AXEnhancedUserInterface",
                          "AXManualAccessibility", "AXEnhancedUserInterface"));
  // The new process, too, is switched on once.
  const auto queries = simAx().queryCount(first);
  web.enableWebAccessibilityIfNeeded(first);
  EXPECT_EQ(simAx().queryCount(first), queries);
}

TEST_F(WebAccessibilityTest, PreparingWalksTheRegularChromiumApplicationsOnly) {
  const ProcessId safari = launchSwitchable(app("com.apple.Safari"));
  const ProcessId chrome = launchSwitchable(app("com.google.Chrome"));
  const ProcessId helper =
      launchSwitchable(app("com.google.Chrome.helper", std::nullopt, ActivationPolicy::accessory));
  const ProcessId slack = launchSwitchable(
      app("com.tinyspeck.slackmacgap", bundle("Slack", {"Electron Framework.framework"})));
  web.prepareRunningApps();

  std::vector<ProcessId> switched;
  for (const auto& write : simAx().writes()) {
    for (const ProcessId pid : {safari, chrome, helper, slack}) {
      if (write.node == simAx().applicationNode(pid) &&
          write.attribute == "AXManualAccessibility") {
        switched.push_back(pid);
      }
    }
  }
  EXPECT_THAT(switched, ElementsAre(chrome, slack));
  EXPECT_FALSE(web.wasAttempted(helper));
  EXPECT_FALSE(web.wasAttempted(safari));
}

}  // namespace
}  // namespace moxel
