// The layering check is what keeps the direction of dependencies honest, so it must fail on the
// includes it exists to catch, and pass the ones the layout allows.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace moxel {
namespace {

struct IncludeCase {
  const char* file;
  // As spelled between the quotes, or with its angle brackets.
  const char* include;
  bool allowed;
};

// Each case is one include in a file of a small tree; a file named by several cases holds all
// their includes, one per line. The tree also holds sources/core/geometry.h, which a relative
// include can reach.
const IncludeCase kCases[] = {
    {"sources/core/shake.cpp", "core/geometry.h", true},
    {"sources/core/shake.cpp", "ui/view.h", false},
    {"sources/core/text/utf8.cpp", "platform/clock.h", false},
    {"sources/ui/view.h", "core/geometry.h", true},
    {"sources/ui/view.h", "platform/image_codec.h", false},
    {"sources/platform/panel.h", "ui/view.h", true},
    {"sources/platform/panel.h", "kit/theme.h", false},
    {"sources/kit/ui/theme.h", "platform/sim/render/sim_fonts.h", false},
    {"sources/capabilities/notes/note_window.cpp", "platform/sim/desktop/sim_clock.h", false},
    {"sources/capabilities/notes/note_window.cpp", "kit/ui/theme.h", true},
    // A capability sees its own headers and never another capability's; the host sees them all.
    {"sources/capabilities/notes/note_window.cpp", "capabilities/notes/note_model.h", true},
    {"sources/capabilities/notes/note_window.cpp", "capabilities/recording/recorder.h", false},
    {"sources/capabilities/recording/recorder.h", "capabilities/screenshots/demo_shots.h", false},
    {"sources/capabilities/screenshots/demo_shots.cpp", "<capabilities/notes/note_store.h>", false},
    {"sources/app/host/app_delegate.cpp", "capabilities/recording/recorder.h", true},
    {"packages/cursor-monitor/cursor_monitor.cpp", "platform/sim/sim_platform.h", false},
    {"sources/app/delivery/drop_router.cpp", "app/host/app_delegate.h", false},
    {"sources/app/companion/follower.cpp", "app/delivery/paste_job.h", false},
    {"sources/app/host/app_delegate.cpp", "app/delivery/paste_job.h", true},
    {"sources/app/shell/app_shell.cpp", "platform/sim/sim_platform.h", false},
    {"sources/app/cli/main.cpp", "platform/sim/sim_platform.h", true},
    {"sources/platform/sim/desktop/sim_input.cpp", "platform/sim/apps/sim_app.h", false},
    {"sources/platform/sim/apps/sim_app.cpp", "platform/sim/desktop/sim_desktop.h", true},
    {"sources/platform/sim/desktop/sim_desktop.h", "platform/sim/render/sim_framebuffer.h", false},
    {"sources/platform/sim/render/sim_framebuffer.h", "platform/sim/desktop/sim_window_server.h",
     true},
    {"sources/platform/sim/render/sim_fonts.cpp", "platform/sim/own/sim_panels.h", false},
    {"sources/platform/sim/own/sim_panels.h", "platform/sim/render/sim_fonts.h", true},
    {"tests/kit/theme_test.cpp", "platform/sim/sim_platform.h", true},
    // Relative to the including file: the compiler finds these without any include root.
    {"sources/kit/folders.cpp", "../platform/sim/sim_platform.h", false},
    {"sources/ui/view.cpp", "../core/geometry.h", false},
    {"sources/core/shake.cpp", "./geometry.h", false},
    {"sources/core/shake.cpp", "geometry.h", false},
    {"tests/core/shake_test.cpp", "../../sources/core/geometry.h", true},
    // Angle brackets name our headers as well as quotes do.
    {"sources/kit/folders.cpp", "<platform/sim/sim_platform.h>", false},
    {"sources/platform/panel.h", "<kit/theme.h>", false},
    {"sources/ui/view.cpp", "<core/geometry.h>", true},
    {"sources/ui/view.cpp", "<unicode/regex.h>", true},
};

std::string spelled(const IncludeCase& c) {
  return c.include[0] == '<' ? std::string(c.include) : std::string("\"") + c.include + "\"";
}

class CheckLayersTest : public ::testing::Test {
 protected:
  CheckLayersTest() {
    root_ = std::filesystem::temp_directory_path() /
            ("moxel-check-layers-" + std::to_string(::getpid()) + "-" +
             std::to_string(std::hash<std::string>{}(
                 ::testing::UnitTest::GetInstance()->current_test_info()->name())));
    std::filesystem::remove_all(root_);
    write("sources/core/geometry.h", "#pragma once\n");
  }
  ~CheckLayersTest() override { std::filesystem::remove_all(root_); }

  void write(const std::filesystem::path& relative, const std::string& text) {
    std::filesystem::create_directories((root_ / relative).parent_path());
    std::ofstream(root_ / relative, std::ios::app) << text;
  }

  // Writes the cases' includes, each after a line of its own; answers the line each landed on.
  std::vector<int> writeCases(bool allowedOnly) {
    std::map<std::string, int> lines;
    std::vector<int> at;
    for (const IncludeCase& c : kCases) {
      if (allowedOnly && !c.allowed) {
        at.push_back(0);
        continue;
      }
      int& line = lines[c.file];
      if (line == 0) {
        write(c.file, "#include <vector>\n");
        line = 1;
      }
      write(c.file, "#include " + spelled(c) + "\n");
      at.push_back(++line);
    }
    return at;
  }

  struct Verdict {
    int status = -1;
    std::string faults;  // what the check printed, one fault a line
  };
  Verdict check() {
    const std::string command =
        std::string("python3 ") + MOXEL_CHECK_LAYERS + " --root '" + root_.string() + "' 2>&1";
    Verdict verdict;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return verdict;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
      verdict.faults.append(buffer, n);
    const int status = ::pclose(pipe);
    verdict.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return verdict;
  }

  std::filesystem::path root_;
};

TEST_F(CheckLayersTest, FailsOnlyOnAnIncludeAcrossAForbiddenEdge) {
  const std::vector<int> lines = writeCases(false);
  const Verdict verdict = check();
  EXPECT_EQ(verdict.status, 1);
  for (std::size_t i = 0; i < std::size(kCases); ++i) {
    const IncludeCase& c = kCases[i];
    const std::string fault = std::string(c.file) + ":" + std::to_string(lines[i]) + ": ";
    const std::string named = spelled(c);
    bool reported = false;
    std::istringstream faults(verdict.faults);
    for (std::string line; std::getline(faults, line);)
      reported = reported || (line.starts_with(fault) && line.find(named) != std::string::npos);
    EXPECT_EQ(reported, !c.allowed) << c.file << " including " << c.include << "\n"
                                    << verdict.faults;
  }
}

TEST_F(CheckLayersTest, PassesATreeOfAllowedIncludes) {
  writeCases(true);
  const Verdict verdict = check();
  EXPECT_EQ(verdict.status, 0) << verdict.faults;
}

TEST_F(CheckLayersTest, AFileOutsideEveryLayerIsAFault) {
  write("sources/elsewhere/stray.cpp", "#include \"core/geometry.h\"\n");
  EXPECT_EQ(check().status, 1);
}

}  // namespace
}  // namespace moxel
