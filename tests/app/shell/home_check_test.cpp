// The look at the home before the application starts: a home the application can keep its files
// in passes, one it cannot is named with the path and the reason.
#include "app/shell/home_check.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "platform/sim/desktop/sim_locations.h"
#include "support/files.h"
#include "support/without_file_privileges.h"

namespace moxel {
namespace {

namespace fs = std::filesystem;

class HomeCheckTest : public ::testing::Test {
 protected:
  HomeCheckTest() {
    std::string pattern = (fs::temp_directory_path() / "moxel-home-check-XXXXXX").string();
    if (::mkdtemp(pattern.data())) folder_ = pattern;
    // Reachable by the ordinary user the permission row runs as.
    fs::permissions(folder_, fs::perms::others_read | fs::perms::others_exec,
                    fs::perm_options::add);
  }
  ~HomeCheckTest() override {
    std::error_code ignored;
    for (const auto& entry : fs::recursive_directory_iterator(folder_, ignored))
      fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(folder_, ignored);
  }

  fs::path folder_;
};

TEST_F(HomeCheckTest, AHomeIsWritableWhenTheApplicationsFolderTakesAFile) {
  struct Row {
    const char* name;
    std::function<void(const fs::path& home)> damage;
    // Relative to the home; empty when the home passes.
    fs::path blocked;
    std::string reason;
    // Permissions hold only for a user without root's powers over files.
    bool asAUser = false;
  };
  const fs::path ours = fs::path("Library") / "Application Support" / "Moxel Dazuvu";
  const Row rows[] = {
      {"a fresh home", [](const fs::path&) {}, {}, {}},
      {"the Library is a file",
       [](const fs::path& home) {
         fs::remove_all(home / "Library");
         std::ofstream(home / "Library") << "in the way";
       },
       ours, "Not a directory"},
      {"the application's folder is read-only",
       [&](const fs::path& home) {
         fs::create_directories(home / ours);
         fs::permissions(home / ours, fs::perms::owner_read | fs::perms::owner_exec);
       },
       ours, "Permission denied", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const fs::path home = folder_ / row.name;
    const sim::SimLocations locations(home);
    row.damage(locations.homeFolder());
    std::optional<WithoutFilePrivileges> user;
    if (row.asAUser) user.emplace();
    const auto problem = unwritableHome(locations);
    user.reset();
    if (row.blocked.empty()) {
      EXPECT_EQ(problem, std::nullopt);
      EXPECT_EQ(namesIn(locations.homeFolder() / ours), std::set<std::string>{});
    } else {
      EXPECT_EQ(problem,
                "home folder not writable: " + (locations.homeFolder() / row.blocked).string() +
                    " (" + row.reason + ")");
    }
  }
}

}  // namespace
}  // namespace moxel
