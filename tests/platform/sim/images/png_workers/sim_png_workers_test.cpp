// The PNG writer deflates pieces side by side with memory it may keep from one picture to the
// next: the bytes it writes are the same whatever memory it kept and however many workers it had.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "platform/sim/images/sim_image_codec.h"
#include "platform/sim/images/sim_png_writer.h"
#include "support/png_pictures.h"

namespace moxel::sim {
namespace {

TEST(SimPNGWriter, KeptMemoryNeverShowsInTheNextPicture) {
  const std::vector<PictureCase> cases = {
      // Large enough to be deflated in several pieces; each later picture but the last is
      // smaller, so it is written over what the one before left, and the last needs more.
      {"a screen, translucent", 1440, 900, true},
      {"a smaller screen", 1024, 640, false},
      {"odd width", 37, 23, false},
      {"a photograph's grain", 1200, 800, false, true},
      {"a flat picture", 640, 480, false},
      {"a larger screen", 1680, 1050, false},
  };
  PngWriterMemory memory;
  const SimImageCodec codec;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Image image =
        c.noisy ? noisyPicture(c.width, c.height, c.translucent)
        : c.name == "a flat picture"
            ? Image(c.width, c.height,
                    std::vector<std::uint32_t>(std::size_t(c.width) * c.height, 0xFFEEEEEEu))
            : mixedPicture(c.width, c.height, c.translucent);
    const auto alone = writePNG(image, kRetinaPixelsPerMetre);
    ASSERT_TRUE(alone);
    EXPECT_EQ(writePNG(image, kRetinaPixelsPerMetre, &memory), alone);
    EXPECT_EQ(codec.encodePNG(image, 2), alone);
  }

  const Image first = mixedPicture(1440, 900, false);
  const Image second = mixedPicture(900, 1440, true);
  const auto firstAlone = writePNG(first, kRetinaPixelsPerMetre);
  const auto secondAlone = writePNG(second, kRetinaPixelsPerMetre);
  std::vector<std::optional<Bytes>> written(6);
  std::vector<std::thread> writers;
  for (std::size_t i = 0; i < written.size(); ++i)
    writers.emplace_back([&, i] { written[i] = codec.encodePNG(i % 2 ? second : first, 2); });
  for (std::thread& writer : writers) writer.join();
  for (std::size_t i = 0; i < written.size(); ++i)
    EXPECT_EQ(written[i], i % 2 ? secondAlone : firstAlone) << i;
}

TEST(SimPNGWriter, TheBytesDoNotDependOnTheWorkers) {
  const std::vector<PictureCase> cases = {
      {"a card", 760, 480, false},
      {"the largest screen", 2880, 1800, false},
      {"a screen, translucent", 1440, 900, true},
      {"a photograph's grain", 1200, 800, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Image image = c.noisy ? noisyPicture(c.width, c.height, c.translucent)
                                : mixedPicture(c.width, c.height, c.translucent);
    const auto alone = writePNG(image, kRetinaPixelsPerMetre, nullptr, 1);
    ASSERT_TRUE(alone);
    for (const unsigned workers : {2u, 3u, 8u, 0u}) {
      EXPECT_EQ(writePNG(image, kRetinaPixelsPerMetre, nullptr, workers), alone)
          << workers << " workers";
    }
  }
}

}  // namespace
}  // namespace moxel::sim
