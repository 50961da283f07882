// A kept screenshot whose file the disk refuses, through the whole application: the card does
// not claim to be saved, the log names the path and the reason, and a shake keeps the card for
// "Restore Last Screenshot", since it exists nowhere else.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/app_restart_test.h"
#include "app/hints_shown.h"
#include "app/host/status_menu.h"
#include "core/key_codes.h"

namespace moxel {
namespace {

using ::testing::Contains;

class FailedSaveTest : public AppRestartTest {};

TEST_F(FailedSaveTest, AKeptScreenshotTheDiskRefusesIsNotShownAsSavedAndCanBeRestored) {
  const std::filesystem::path kept = home() / "Pictures" / "Kept";
  start(60, [&] {
    platform().defaults.set("screenshots.keep", true);
    platform().defaults.set("screenshots.folder", kept.string());
  });
  sim().fileSystem().refuse(kept, "No space left on device");
  sim::SimInput& input = sim().desktop().input();
  input.keyDown(key_code::digit4, modifier::command | modifier::shift);
  input.keyUp(key_code::digit4, modifier::command | modifier::shift);
  run(0.2);
  input.drag({200, 150}, {500, 350}, 8);
  const auto hints = hintsShown(sim().scheduler(), app().state(), 2, 0.05);
  EXPECT_THAT(hints, Contains("couldn't save · double-click to paste"));
  ASSERT_EQ(app().carried().size(), 1u);
  EXPECT_FALSE(app().carried().front().kept());
  EXPECT_THAT(logLines(), Contains("screenshot save failed: cannot write \"" +
                                   (kept / "Screenshot 2026-01-05 at 14.00.00.png").string() +
                                   "\": No space left on device"));

  // A shake lets go of it, as of any card that is not kept.
  run(1);
  const Point around = input.location();
  for (int i = 0; i < 36; ++i) {
    const int phase = i % 16, step = phase <= 8 ? phase : 16 - phase;
    input.moveTo({around.x - 50 + 100.0 * step / 8, around.y});
    run(1.0 / 64);
  }
  run(1);
  ASSERT_TRUE(app().carried().empty());
  ASSERT_EQ(sim().applicationShell().choose({StatusMenu::kRestore}),
            sim::SimApplicationShell::Choice::chosen);
  run(1);
  EXPECT_EQ(app().carried().size(), 1u);
}

}  // namespace
}  // namespace moxel
