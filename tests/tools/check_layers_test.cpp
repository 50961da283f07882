// The layering check is what keeps the direction of dependencies honest, so it must fail on the
// includes it exists to catch, and pass the ones the layout allows.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

namespace moxel {
namespace {

struct IncludeCase {
  const char* file;
  const char* include;
  bool allowed;
};

class CheckLayersTest : public ::testing::TestWithParam<IncludeCase> {
 protected:
  void SetUp() override {
    root_ = std::filesystem::temp_directory_path() /
            ("moxel-check-layers-" + std::to_string(::getpid()) + "-" +
             std::to_string(std::hash<std::string>{}(
                 ::testing::UnitTest::GetInstance()->current_test_info()->name())));
    std::filesystem::remove_all(root_);
  }
  void TearDown() override { std::filesystem::remove_all(root_); }

  void write(const std::filesystem::path& relative, const std::string& text) {
    std::filesystem::create_directories((root_ / relative).parent_path());
    std::ofstream(root_ / relative) << text;
  }

  // The check's exit status over the temporary tree.
  int check() {
    const std::string command = std::string("python3 ") + MOXEL_CHECK_LAYERS + " --root '" +
                                root_.string() + "' 2>/dev/null";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  std::filesystem::path root_;
};

TEST_P(CheckLayersTest, FailsOnlyOnAnIncludeAcrossAForbiddenEdge) {
  const IncludeCase& c = GetParam();
  write("sources/core/geometry.h", "#pragma once\n");
  write(c.file, std::string("#include <vector>\n#include \"") + c.include + "\"\n");
  EXPECT_EQ(check(), c.allowed ? 0 : 1) << c.file << " including " << c.include;
}

INSTANTIATE_TEST_SUITE_P(
    Edges, CheckLayersTest,
    ::testing::Values(
        IncludeCase{"sources/core/shake.cpp", "core/geometry.h", true},
        IncludeCase{"sources/core/shake.cpp", "ui/view.h", false},
        IncludeCase{"sources/core/text/utf8.cpp", "platform/clock.h", false},
        IncludeCase{"sources/ui/view.h", "core/geometry.h", true},
        IncludeCase{"sources/ui/view.h", "platform/image_codec.h", false},
        IncludeCase{"sources/platform/panel.h", "ui/view.h", true},
        IncludeCase{"sources/platform/panel.h", "kit/theme.h", false},
        IncludeCase{"sources/kit/ui/theme.h", "platform/sim/render/sim_fonts.h", false},
        IncludeCase{"sources/capabilities/notes/note_window.cpp",
                    "platform/sim/desktop/sim_clock.h", false},
        IncludeCase{"sources/capabilities/notes/note_window.cpp", "kit/ui/theme.h", true},
        IncludeCase{"packages/cursor-monitor/cursor_monitor.cpp", "platform/sim/sim_platform.h",
                    false},
        IncludeCase{"sources/app/delivery/drop_router.cpp", "app/host/app_delegate.h", false},
        IncludeCase{"sources/app/companion/follower.cpp", "app/delivery/paste_job.h", false},
        IncludeCase{"sources/app/host/app_delegate.cpp", "app/delivery/paste_job.h", true},
        IncludeCase{"sources/app/shell/app_shell.cpp", "platform/sim/sim_platform.h", false},
        IncludeCase{"sources/app/cli/main.cpp", "platform/sim/sim_platform.h", true},
        IncludeCase{"sources/platform/sim/desktop/sim_input.cpp", "platform/sim/apps/sim_app.h",
                    false},
        IncludeCase{"sources/platform/sim/apps/sim_app.cpp", "platform/sim/desktop/sim_desktop.h",
                    true},
        IncludeCase{"tests/kit/theme_test.cpp", "platform/sim/sim_platform.h", true}));

TEST_F(CheckLayersTest, AFileOutsideEveryLayerIsAFault) {
  write("sources/elsewhere/stray.cpp", "#include \"core/geometry.h\"\n");
  EXPECT_EQ(check(), 1);
}

}  // namespace
}  // namespace moxel
