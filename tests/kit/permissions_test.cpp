// Asking for a permission must show the system's prompt at most once per run and send the user
// to the privacy pane when the system will not ask again; a wrong turn here leaves the user with
// a button that silently does nothing.
#include <gtest/gtest.h>

#include "fakes.h"
#include "kit/permissions.h"
#include "platform/sim/sim_platform.h"

namespace moxel {
namespace {

using test::FakePermissionAuthority;
using test::FakeUserDefaults;
using test::FakeWorkspace;

constexpr const char* kAccessibilityPane =
    "x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility";
constexpr const char* kScreenRecordingPane =
    "x-apple.systempreferences:com.apple.preference.security?Privacy_ScreenCapture";

struct PermissionsTest : ::testing::Test {
  FakePermissionAuthority authority;
  FakeUserDefaults defaults;
  FakeWorkspace workspace;
  Permissions permissions{authority, defaults, workspace};
};

TEST(Permissions, FirstRequestInARunFollowsTheStoredFlag) {
  struct Case {
    const char* name;
    Permission permission;
    std::optional<bool> askedInEarlierRun;
    bool granted;
    int promptingChecks;
    int screenCaptureRequests;
    std::vector<std::string> opened;
  };
  const Case cases[] = {
      {"screen recording, very first run",
       Permission::screenRecording,
       std::nullopt,
       false,
       0,
       1,
       {}},
      {"screen recording, later run, still missing",
       Permission::screenRecording,
       true,
       false,
       0,
       1,
       {kScreenRecordingPane}},
      {"screen recording, already granted", Permission::screenRecording, true, true, 0, 1, {}},
      {"screen recording, flag stored false", Permission::screenRecording, false, false, 0, 1, {}},
      {"accessibility, very first run", Permission::accessibility, std::nullopt, false, 1, 0, {}},
      {"accessibility, later run, still missing", Permission::accessibility, true, false, 1, 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakePermissionAuthority authority;
    authority.trusted = authority.screenCapture = c.granted;
    FakeUserDefaults defaults;
    if (c.askedInEarlierRun)
      defaults.set(Permissions::askedKey(c.permission), *c.askedInEarlierRun);
    FakeWorkspace workspace;
    Permissions permissions(authority, defaults, workspace);

    permissions.allow(c.permission);

    EXPECT_EQ(authority.promptingChecks, c.promptingChecks);
    EXPECT_EQ(authority.screenCaptureRequests, c.screenCaptureRequests);
    EXPECT_EQ(workspace.opened, c.opened);
    EXPECT_EQ(defaults.boolean(Permissions::askedKey(c.permission)), true);
  }
}

TEST(Permissions, SecondRequestInARunOpensThePaneWithoutAskingTheSystem) {
  struct Case {
    Permission permission;
    const char* pane;
  };
  for (const auto& c : {Case{Permission::accessibility, kAccessibilityPane},
                        Case{Permission::screenRecording, kScreenRecordingPane}}) {
    FakePermissionAuthority authority;
    FakeUserDefaults defaults;
    FakeWorkspace workspace;
    Permissions permissions(authority, defaults, workspace);
    permissions.allow(c.permission);
    const int promptingChecks = authority.promptingChecks;
    const int screenCaptureRequests = authority.screenCaptureRequests;
    // Shows that the repeat request does not write the flag again.
    defaults.remove(Permissions::askedKey(c.permission));

    permissions.allow(c.permission);
    permissions.allow(c.permission);

    EXPECT_EQ(authority.promptingChecks, promptingChecks);
    EXPECT_EQ(authority.screenCaptureRequests, screenCaptureRequests);
    EXPECT_EQ(workspace.opened, (std::vector<std::string>{c.pane, c.pane}));
    EXPECT_FALSE(defaults.value(Permissions::askedKey(c.permission)));
  }
}

TEST_F(PermissionsTest, EachPermissionHasItsOwnFirstRequest) {
  permissions.allow(Permission::accessibility);
  permissions.allow(Permission::screenRecording);

  EXPECT_EQ(authority.promptingChecks, 1);
  EXPECT_EQ(authority.screenCaptureRequests, 1);
  EXPECT_TRUE(workspace.opened.empty());
  EXPECT_EQ(defaults.boolean("permissions.asked.accessibility"), true);
  EXPECT_EQ(defaults.boolean("permissions.asked.screenRecording"), true);
}

TEST_F(PermissionsTest, GrantTestsNeverPrompt) {
  for (bool trusted : {false, true}) {
    for (bool screenCapture : {false, true}) {
      authority.trusted = trusted;
      authority.screenCapture = screenCapture;
      EXPECT_EQ(permissions.accessibility(), trusted);
      EXPECT_EQ(permissions.screenRecording(), screenCapture);
      EXPECT_EQ(permissions.isGranted(Permission::accessibility), trusted);
      EXPECT_EQ(permissions.isGranted(Permission::screenRecording), screenCapture);
    }
  }
  EXPECT_EQ(authority.promptingChecks, 0);
  EXPECT_EQ(authority.screenCaptureRequests, 0);
  EXPECT_TRUE(workspace.opened.empty());
}

TEST_F(PermissionsTest, OpensTheMatchingPrivacyPanes) {
  permissions.openAccessibilitySettings();
  permissions.openScreenRecordingSettings();
  permissions.openSettings(Permission::accessibility);
  permissions.openSettings(Permission::screenRecording);

  EXPECT_EQ(workspace.opened, (std::vector<std::string>{kAccessibilityPane, kScreenRecordingPane,
                                                        kAccessibilityPane, kScreenRecordingPane}));
}

// The flag has to survive a relaunch for the second run to send the user to the pane: played
// through the simulated desktop, whose preferences live in a file under the home folder.
TEST(Permissions, ARelaunchStillDeniedOpensTheScreenRecordingPane) {
  test::TemporaryFolder home;
  using Request = sim::SimPermissionAuthority::Request;
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE(run);
    auto sim = sim::makePlatform({.home = home.path(), .screenCaptureAccess = false});
    Platform& platform = sim->platform();
    Permissions permissions(platform.permissions, platform.defaults, platform.workspace);

    permissions.allow(Permission::screenRecording);

    EXPECT_EQ(sim->permissions().requests(), std::vector<Request>{Request::screenCaptureRequest});
    EXPECT_EQ(sim->workspace().openedURLs(), run == 1
                                                 ? std::vector<std::string>{}
                                                 : std::vector<std::string>{kScreenRecordingPane});
  }
}

TEST(Permission, RawValuesMatchExactly) {
  const std::pair<const char*, std::optional<Permission>> cases[] = {
      {"accessibility", Permission::accessibility},
      {"screenRecording", Permission::screenRecording},
      {"Accessibility", std::nullopt},
      {"screenrecording", std::nullopt},
      {"accessibility ", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [raw, expected] : cases) EXPECT_EQ(permissionFromRaw(raw), expected) << raw;
}

TEST(Permission, ListsAccessibilityFirstWithTitlesAndKeys) {
  ASSERT_EQ(kAllPermissions.size(), 2u);
  EXPECT_EQ(kAllPermissions[0], Permission::accessibility);
  EXPECT_EQ(kAllPermissions[1], Permission::screenRecording);
  EXPECT_EQ(title(Permission::accessibility), "Accessibility");
  EXPECT_EQ(title(Permission::screenRecording), "Screen recording");
  EXPECT_EQ(Permissions::askedKey(Permission::accessibility), "permissions.asked.accessibility");
  EXPECT_EQ(Permissions::askedKey(Permission::screenRecording),
            "permissions.asked.screenRecording");
}

}  // namespace
}  // namespace moxel
