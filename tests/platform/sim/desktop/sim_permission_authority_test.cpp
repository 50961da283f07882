// The simulated permissions answer what the test set, follow later changes, and record each
// request that would show one of the system's prompts.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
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

// The machine remembers its privacy settings as a Mac does: a platform started on the same home
// starts with what the last one left granted or withdrawn, whatever its own configuration says;
// a home that keeps nothing starts as configured.
TEST(KeptPermissionsTest, APlatformOnTheSameHomeStartsWithWhatTheLastOneLeft) {
  std::string pattern = (std::filesystem::temp_directory_path() / "moxel-tcc-XXXXXX").string();
  ASSERT_TRUE(::mkdtemp(pattern.data()));
  const std::filesystem::path home = pattern;
  const auto started = [&](bool configured) {
    return sim::makePlatform(
        {.home = home, .accessibilityTrusted = configured, .screenCaptureAccess = configured});
  };
  {
    auto first = started(false);
    EXPECT_FALSE(first->permissions().isAccessibilityTrusted());
    first->permissions().setAccessibilityTrusted(true);
  }
  {
    auto second = started(false);
    EXPECT_TRUE(second->permissions().isAccessibilityTrusted());
    EXPECT_FALSE(second->permissions().hasScreenCaptureAccess());
    second->permissions().setScreenCaptureAccess(true);
    second->permissions().setAccessibilityTrusted(false);
  }
  {
    auto third = started(true);
    EXPECT_FALSE(third->permissions().isAccessibilityTrusted());
    EXPECT_TRUE(third->permissions().hasScreenCaptureAccess());
  }
  std::filesystem::remove_all(home);
}

}  // namespace
}  // namespace moxel
