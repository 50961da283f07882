// A home that outlives the application: a test starts the real application on it, kills it at a
// chosen point and starts it again on the same home, as a user would after a crash or a
// SIGKILL. A kill runs none of the quit path (no capability is stopped, nothing is put back) and
// drops everything the process had queued; only what is in the home's files is left, and the
// next start sees exactly that.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "app/host/app_delegate.h"
#include "app/shell/app_shell.h"
#include "core/key_codes.h"
#include "kit/system_screenshot_location.h"
#include "platform/sim/sim_platform.h"
#include "support/kill/kill_point.h"
#include "support/sim_desktop_test.h"

namespace moxel {

class AppRestartTest : public ::testing::Test {
 protected:
  AppRestartTest() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "moxel-restart-home-XXXXXX").string();
    if (::mkdtemp(pattern.data())) home_ = pattern;
    config.home = home_;
    config.environment = {{"MOXEL_DEBUG", "1"}};
  }
  ~AppRestartTest() override {
    kill();
    std::error_code ignored;
    std::filesystem::remove_all(home_, ignored);
  }

  // A new desktop on the home, its wall clock `laterSeconds` past where the last one's stood;
  // `prepare` sets it up (its applications, a file in the way) before the application is
  // launched on it with the built-in capabilities.
  void start(double laterSeconds = 60, const std::function<void()>& prepare = {}) {
    kill();
    sim_ = sim::makePlatform(config);
    if (lastWallClock_) {
      const double gap =
          secondsSince1970(*lastWallClock_) + laterSeconds - secondsSince1970(sim_->clock().now());
      sim_->clock().jumpWallClock(gap);
    }
    if (prepare) prepare();
    // A returning user: the welcome guide was seen on an earlier launch, so it stays away.
    sim_->defaults().set("guide.seen", true);
    app_ = AppDelegate::make(sim_->platform());
    shell_ = AppShell::launch(sim_->platform(), app_);
    run(0);
  }

  // The process ends where it stands.
  void kill() {
    if (!sim_) return;
    lastWallClock_ = sim_->clock().now();
    shell_.reset();
    app_.reset();
    sim_.reset();
  }

  // A run of its own, in a child process: `body` starts the application (start()) and goes on
  // until the child is killed with SIGKILL at `point`, as a user's machine would kill it. Only
  // what reached the disk is left; the next start() here goes on from the wall clock the child
  // had when it died.
  test::KilledRun startKilledAt(const test::KillPoint& point, const std::function<void()>& body) {
    kill();
    test::KilledRun killed = test::runKilledAt(point, body, [this] {
      return sim_ ? std::to_string(sim_->clock().now().time_since_epoch().count()) : "";
    });
    if (!killed.lastWords.empty())
      lastWallClock_ = Date(Date::duration(std::stoll(killed.lastWords)));
    return killed;
  }

  // The orderly way out, as "Quit" in the status menu.
  void quit() {
    sim_->applicationShell().terminate();
    run(0);
  }

  void run(double seconds) { sim_->scheduler().advance(seconds); }

  // ⌘⇧4 and a drag over `region`; the session is over when this returns.
  void takeSelection(Rect region) {
    sim::SimInput& input = sim_->desktop().input();
    input.keyDown(key_code::digit4, modifier::command | modifier::shift);
    input.keyUp(key_code::digit4, modifier::command | modifier::shift);
    run(0.2);
    input.drag(region.origin(), {region.maxX(), region.maxY()}, 8);
    run(1);
  }
  // Where the screenshot tool writes while it is taken over.
  std::filesystem::path privateFolder() {
    return SystemScreenshotLocation(platform().defaults, platform().locations).privateFolder();
  }
  std::size_t held() { return app_->state().pile().active().size(); }

  sim::SimPlatform& sim() { return *sim_; }
  Platform& platform() { return sim_->platform(); }
  AppDelegate& app() { return *app_; }
  AppShell& shell() { return *shell_; }
  const std::filesystem::path& home() const { return home_; }

  // This start's diagnostic lines, without their time stamps and prefix.
  std::vector<std::string> logLines() { return diagnosticLines(sim_->systemLog()); }
  std::vector<std::string> linesStartingWith(std::string_view prefix) {
    std::vector<std::string> found;
    for (const auto& line : logLines())
      if (line.starts_with(prefix)) found.push_back(line);
    return found;
  }

  // What every start is given; the home is the fixture's.
  sim::SimConfig config;

 private:
  std::filesystem::path home_;
  std::optional<Date> lastWallClock_;
  std::unique_ptr<sim::SimPlatform> sim_;
  std::shared_ptr<AppDelegate> app_;
  std::shared_ptr<AppShell> shell_;
};

}  // namespace moxel
