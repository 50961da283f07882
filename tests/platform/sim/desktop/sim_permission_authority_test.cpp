// The simulated permissions answer what the test set, follow later changes, and record each
// request that would show one of the system's prompts.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/sim_desktop_test.h"

namespace moxel {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using PermissionRequest = sim::SimPermissionAuthority::Request;

class DeniedPermissionsTest : public SimDesktopTest {
 protected:
  DeniedPermissionsTest()
      : SimDesktopTest({.accessibilityTrusted = false, .screenCaptureAccess = false}) {}
};

TEST_F(DeniedPermissionsTest, RequestsAreRecordedAndAnsweredAsTheGrantStands) {
  PermissionAuthority& authority = platform().permissions;
  EXPECT_FALSE(authority.isAccessibilityTrusted());
  EXPECT_FALSE(authority.hasScreenCaptureAccess());
  EXPECT_THAT(sim().permissions().requests(), IsEmpty()) << "plain checks prompt nothing";

  EXPECT_FALSE(authority.checkAccessibilityTrustPrompting());
  EXPECT_FALSE(authority.requestScreenCaptureAccess());

  // The user grants both in System Settings.
  sim().permissions().setAccessibilityTrusted(true);
  sim().permissions().setScreenCaptureAccess(true);
  EXPECT_TRUE(authority.isAccessibilityTrusted());
  EXPECT_TRUE(authority.hasScreenCaptureAccess());
  EXPECT_TRUE(authority.requestScreenCaptureAccess());

  EXPECT_THAT(sim().permissions().requests(), ElementsAre(PermissionRequest::accessibilityPrompt,
                                                          PermissionRequest::screenCaptureRequest,
                                                          PermissionRequest::screenCaptureRequest));
}

// A prompt's default button opens System Settings at the permission's pane; a permission
// already granted prompts nothing, so nothing opens.
TEST_F(DeniedPermissionsTest, APromptForAMissingPermissionOpensItsPaneOfSystemSettings) {
  PermissionAuthority& authority = platform().permissions;
  struct Row {
    const char* asked;
    std::function<bool()> request;
    std::vector<std::string> panes;
  };
  const std::vector<Row> rows = {
      {"accessibility",
       [&] { return authority.checkAccessibilityTrustPrompting(); },
       {"Privacy_Accessibility"}},
      {"screen recording",
       [&] { return authority.requestScreenCaptureAccess(); },
       {"Privacy_Accessibility", "Privacy_ScreenCapture"}},
      {"accessibility, granted meanwhile",
       [&] {
         sim().permissions().setAccessibilityTrusted(true);
         return authority.checkAccessibilityTrustPrompting();
       },
       {"Privacy_Accessibility", "Privacy_ScreenCapture"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.asked);
    row.request();
    EXPECT_EQ(sim().workspace().settingsPanes(), row.panes);
  }
  // The application itself opened no link.
  EXPECT_THAT(sim().workspace().openedURLs(), IsEmpty());
}

class GrantedPermissionsTest : public SimDesktopTest {};

TEST_F(GrantedPermissionsTest, BothAreGrantedUnlessConfiguredOtherwise) {
  EXPECT_TRUE(platform().permissions.isAccessibilityTrusted());
  EXPECT_TRUE(platform().permissions.hasScreenCaptureAccess());
  sim().permissions().setAccessibilityTrusted(false);  // revoked while running
  EXPECT_FALSE(platform().permissions.checkAccessibilityTrustPrompting());
}

}  // namespace
}  // namespace moxel
