// Registering the application's fonts for the simulated process: Barlow from the resources
// folder when it is there, a stand-in with one log line when it is not, and each process
// keeping its registrations to itself.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>

#include "platform/sim/desktop/sim_system_log.h"
#include "platform/sim/render/sim_fonts.h"
#include "support/repository_resources.h"

namespace moxel::sim {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// The repository's own resources, which carry the three Barlow faces.
std::filesystem::path shippedResources() {
  return repositoryResources();
}

class ScratchFolder {
 public:
  ScratchFolder() {
    std::random_device seed;
    path_ = std::filesystem::temp_directory_path() /
            ("moxel-fonts-test-" + std::to_string(seed()) + std::to_string(seed()));
    std::filesystem::create_directories(path_);
  }
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

TextStyle interface(double size) {
  TextStyle style;
  style.font = {std::string(SimFonts::kInterfaceFamily), FontWeight::regular, size};
  return style;
}

TEST(SimFonts, RegistersTheShippedBarlowFacesQuietly) {
  SimSystemLog log;
  SimFonts fonts;
  SimTextMeasurer before(fonts);
  const Size standIn = before.measure("Moxel Dazuvu", interface(20), std::nullopt);

  EXPECT_EQ(fonts.registerBundledFonts(shippedResources(), log), "Barlow");
  EXPECT_THAT(log.lines(), IsEmpty());
  EXPECT_EQ(fonts.interfaceFamily(), "Barlow");
  EXPECT_EQ(fonts.resolveFamily("Barlow"), "Barlow");
  // Barlow is a narrow face: the same words take less room than in the stand-in, and a
  // measurer made before the registration notices the change.
  const Size barlow = before.measure("Moxel Dazuvu", interface(20), std::nullopt);
  EXPECT_LT(barlow.width, standIn.width * 0.95);
  // The medium and semibold faces are real faces of their own, wider than the regular one.
  TextStyle semibold = interface(20);
  semibold.font.weight = FontWeight::semibold;
  EXPECT_GT(before.measure("Moxel Dazuvu", semibold, std::nullopt).width, barlow.width);
  // Registering again changes nothing.
  EXPECT_EQ(fonts.registerBundledFonts(shippedResources(), log), "Barlow");
  EXPECT_THAT(log.lines(), IsEmpty());
}

TEST(SimFonts, EmptyOrMissingFontsFolderFallsBackToTheSystemFamilyWithOneLogLine) {
  ScratchFolder resources;
  std::filesystem::create_directories(resources.path() / "fonts");
  for (const auto& folder : {resources.path(), resources.path() / "nowhere"}) {
    SimSystemLog log;
    SimFonts fonts;
    const std::string family = fonts.registerBundledFonts(folder, log);
    EXPECT_NE(family, "Barlow");
    EXPECT_EQ(family, fonts.systemFamily());
    EXPECT_EQ(fonts.resolveFamily("Barlow"), family);
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_THAT(log.lines()[0], HasSubstr("[MoxelCursor] fonts: no Barlow faces in"));
    EXPECT_THAT(log.lines()[0], HasSubstr((folder / "fonts").string()));
    EXPECT_THAT(log.lines()[0], HasSubstr(family + " stands in"));
  }
}

TEST(SimFonts, DebianStandInIsDejaVuSans) {
  // The build machine installs fonts-dejavu-core for this.
  SimFonts fonts;
  EXPECT_EQ(fonts.systemFamily(), "DejaVu Sans");
  EXPECT_EQ(fonts.resolveFamily(""), "DejaVu Sans");
  EXPECT_EQ(fonts.resolveFamily("No Such Family"), "DejaVu Sans");
}

TEST(SimFonts, MissingFacesOfTheFamilyAreNamedInTheLog) {
  ScratchFolder resources;
  std::filesystem::create_directories(resources.path() / "fonts");
  std::filesystem::copy_file(shippedResources() / "fonts" / "Barlow-Regular.ttf",
                             resources.path() / "fonts" / "Barlow-Regular.ttf");
  // Files of other kinds are not fonts to register.
  std::filesystem::copy_file(shippedResources() / "fonts" / "OFL.txt",
                             resources.path() / "fonts" / "OFL.txt");
  SimSystemLog log;
  SimFonts fonts;
  EXPECT_EQ(fonts.registerBundledFonts(resources.path(), log), "Barlow");
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_THAT(log.lines()[0], HasSubstr("fonts: Barlow-Medium, Barlow-SemiBold missing in"));
}

TEST(SimFonts, EachProcessKeepsItsRegistrationsToItself) {
  SimSystemLog log;
  SimFonts registered;
  SimFonts untouched;
  registered.registerBundledFonts(shippedResources(), log);
  EXPECT_EQ(registered.resolveFamily("Barlow"), "Barlow");
  EXPECT_EQ(untouched.resolveFamily("Barlow"), untouched.systemFamily());
}

TEST(SimTextMeasurer, TextGrowsWithItsContentAndWrapsOrIsCutToTheOfferedWidth) {
  SimSystemLog log;
  SimFonts fonts;
  fonts.registerBundledFonts(shippedResources(), log);
  SimTextMeasurer measurer(fonts);
  const TextStyle style = interface(11);

  double previous = 0;
  for (const char* text : {"d", "do", "double", "double-click", "double-click to paste"}) {
    const Size size = measurer.measure(text, style, std::nullopt);
    EXPECT_GT(size.width, previous) << text;
    EXPECT_GT(size.height, 11) << text;
    EXPECT_LT(size.height, 11 * 1.6) << text;
    previous = size.width;
  }
  const Size oneLine = measurer.measure("double-click to paste", style, std::nullopt);
  EXPECT_GT(measurer.measure("double-click to paste", interface(22), std::nullopt).width,
            oneLine.width * 1.9);

  // Wrapped: no wider than offered, as many lines as needed.
  const Size wrapped = measurer.measure("double-click to paste", style, oneLine.width / 2);
  EXPECT_LE(wrapped.width, oneLine.width / 2);
  EXPECT_GE(wrapped.height, oneLine.height * 2);

  // Limited to a line: cut to the offer, one line tall.
  TextStyle oneLineOnly = style;
  oneLineOnly.lineLimit = 1;
  const Size cut = measurer.measure("double-click to paste", oneLineOnly, oneLine.width / 2);
  EXPECT_DOUBLE_EQ(cut.width, oneLine.width / 2);
  EXPECT_DOUBLE_EQ(cut.height, oneLine.height);

  // Extra line spacing goes between lines only.
  TextStyle spaced = style;
  spaced.lineSpacing = 1.5;
  EXPECT_DOUBLE_EQ(measurer.measure("one line", spaced, std::nullopt).height,
                   measurer.measure("one line", style, std::nullopt).height);
  const Size spacedWrap = measurer.measure("double-click to paste", spaced, oneLine.width / 2);
  EXPECT_GT(spacedWrap.height, wrapped.height);
}

}  // namespace
}  // namespace moxel::sim
