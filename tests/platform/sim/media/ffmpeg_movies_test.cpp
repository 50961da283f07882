#include "platform/sim/media/ffmpeg_movies.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/movie_facts.h"

namespace moxel::sim {
namespace {

namespace fs = std::filesystem;

// A frame of one colour with a different colour in its left half, so a crop shows.
Image twoColourFrame(int width, int height, std::uint32_t left, std::uint32_t right) {
  std::vector<std::uint32_t> pixels(std::size_t(width) * height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x)
      pixels[std::size_t(y) * width + x] = x < width / 2 ? left : right;
  }
  return Image(width, height, std::move(pixels));
}

class FfmpegMoviesTest : public testing::Test {
 protected:
  void SetUp() override {
    folder_ =
        fs::temp_directory_path() / ("moxel-movies-" + std::to_string(::getpid()) + "-" +
                                     testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  std::unique_ptr<MovieWriter> writer(const fs::path& path, MovieFormat format = smallFormat()) {
    auto made = movies_.makeWriter(path, format);
    EXPECT_TRUE(std::holds_alternative<std::unique_ptr<MovieWriter>>(made));
    if (!std::holds_alternative<std::unique_ptr<MovieWriter>>(made)) return nullptr;
    return std::move(std::get<std::unique_ptr<MovieWriter>>(made));
  }
  static MovieFormat smallFormat() {
    return {.width = 64, .height = 48, .averageBitRate = 64 * 48 * 5};
  }
  std::vector<fs::path> files() const {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(folder_))
      found.push_back(entry.path().filename());
    return found;
  }

  fs::path folder_;
  FfmpegMovies movies_;
};

TEST_F(FfmpegMoviesTest, WritesOneH264HighTrackIn709At60FramesASecond) {
  const auto path = folder_ / "Screen Recording.mov";
  auto movie = writer(path);
  ASSERT_TRUE(movie);
  const Image frame = twoColourFrame(128, 96, 0xFFFF0000u, 0xFF0000FFu);
  for (int i = 0; i < 30; ++i) {
    ASSERT_EQ(movie->append(frame, {0, 0, 128, 96}, i / 60.0), AppendResult::appended);
  }
  EXPECT_FALSE(movie->finish());
  EXPECT_EQ(files(), std::vector<fs::path>{"Screen Recording.mov"});  // no temporary left

  const auto facts = test::readMovieFacts(path);
  EXPECT_EQ(facts.codec, "h264");
  EXPECT_EQ(facts.profile, FF_PROFILE_H264_HIGH);
  EXPECT_EQ(facts.pixelFormat, AV_PIX_FMT_YUV420P);
  EXPECT_EQ(facts.width, 64);
  EXPECT_EQ(facts.height, 48);
  EXPECT_EQ(facts.colourSpace, AVCOL_SPC_BT709);
  EXPECT_DOUBLE_EQ(facts.timeBase, 1.0 / 600);
  ASSERT_EQ(facts.pts.size(), 30u);
  for (std::size_t i = 1; i < facts.pts.size(); ++i) EXPECT_EQ(facts.pts[i] - facts.pts[i - 1], 10);

  const auto seconds = movies_.duration(path);
  ASSERT_TRUE(seconds);
  EXPECT_NEAR(*seconds, 0.5, 1.0 / 60);
}

TEST_F(FfmpegMoviesTest, ACropIsScaledToTheMovieAndReadBackAsAPoster) {
  const auto path = folder_ / "crop.mov";
  auto movie = writer(path);
  ASSERT_TRUE(movie);
  const Image frame = twoColourFrame(128, 96, 0xFFFF0000u, 0xFF0000FFu);
  // Only the left, red half, stretched over the whole movie.
  for (int i = 0; i < 12; ++i) movie->append(frame, {0, 0, 64, 96}, i / 60.0);
  ASSERT_FALSE(movie->finish());

  const auto poster = movies_.frame(path, 0.1, 32);
  ASSERT_TRUE(poster);
  EXPECT_EQ(poster->image.width(), 32);
  EXPECT_EQ(poster->image.height(), 24);
  EXPECT_NEAR(poster->atSeconds, 0.1, 1.0 / 60);
  for (const auto& [x, y] : {std::pair{2, 2}, std::pair{29, 21}}) {
    const std::uint32_t pixel = poster->image.pixel(x, y);
    EXPECT_GT((pixel >> 16) & 0xFF, 200u);
    EXPECT_LT(pixel & 0xFF, 60u);
  }
}

// The writer keeps the planes of a picture it was just sent, for a still screen; a new picture
// or a new area over the same one is converted again, whichever came before.
TEST_F(FfmpegMoviesTest, EachFrameShowsItsOwnPictureAndAreaWhenPicturesRepeat) {
  const auto path = folder_ / "repeats.mov";
  auto movie = writer(path, {.width = 64, .height = 48, .averageBitRate = 4'000'000});
  ASSERT_TRUE(movie);
  constexpr std::uint32_t red = 0xFFFF0000u, blue = 0xFF0000FFu, green = 0xFF00FF00u,
                          white = 0xFFFFFFFFu;
  const Image a = twoColourFrame(64, 48, red, blue);
  const Image b = twoColourFrame(64, 48, green, white);
  const Rect whole{0, 0, 64, 48}, leftHalf{0, 0, 32, 48};
  const struct {
    const Image& picture;
    Rect area;
    std::uint32_t left, right;
  } frames[] = {
      {a, whole, red, blue},       {a, whole, red, blue},       {b, whole, green, white},
      {b, leftHalf, green, green}, {b, leftHalf, green, green}, {b, whole, green, white},
      {a, leftHalf, red, red},     {a, whole, red, blue},
  };
  for (std::size_t i = 0; i < std::size(frames); ++i) {
    ASSERT_EQ(movie->append(frames[i].picture, frames[i].area, i / 60.0), AppendResult::appended);
  }
  ASSERT_FALSE(movie->finish());

  const auto near = [](std::uint32_t got, std::uint32_t want) {
    for (int shift : {0, 8, 16}) {
      const int g = int((got >> shift) & 0xFF), w = int((want >> shift) & 0xFF);
      if (std::abs(g - w) > 40) return false;
    }
    return true;
  };
  for (std::size_t i = 0; i < std::size(frames); ++i) {
    SCOPED_TRACE(i);
    const auto shown = movies_.frame(path, i / 60.0, 64);
    ASSERT_TRUE(shown);
    EXPECT_NEAR(shown->atSeconds, i / 60.0, 1e-3);
    EXPECT_TRUE(near(shown->image.pixel(6, 24), frames[i].left))
        << std::hex << shown->image.pixel(6, 24);
    EXPECT_TRUE(near(shown->image.pixel(57, 24), frames[i].right))
        << std::hex << shown->image.pixel(57, 24);
  }
}

TEST_F(FfmpegMoviesTest, ATimeRoundingToThePreviousTickIsSkippedNotAFailure) {
  const auto path = folder_ / "ticks.mov";
  auto movie = writer(path);
  ASSERT_TRUE(movie);
  const Image frame = twoColourFrame(64, 48, 0xFF202020u, 0xFFE0E0E0u);
  EXPECT_EQ(movie->append(frame, {0, 0, 64, 48}, 1.0), AppendResult::appended);
  EXPECT_EQ(movie->append(frame, {0, 0, 64, 48}, 1.0004), AppendResult::skipped);
  EXPECT_EQ(movie->append(frame, {0, 0, 64, 48}, 0.9), AppendResult::skipped);
  EXPECT_EQ(movie->append(frame, {0, 0, 64, 48}, 1.0 + 1.0 / 60), AppendResult::appended);
  EXPECT_EQ(movie->framesWritten(), 2);
  EXPECT_FALSE(movie->failure());
  EXPECT_FALSE(movie->finish());
  EXPECT_EQ(test::readMovieFacts(path).pts.size(), 2u);
}

TEST_F(FfmpegMoviesTest, NothingIsLeftOfAMovieThatFailsOrIsDropped) {
  const Image frame = twoColourFrame(64, 48, 0xFF000000u, 0xFFFFFFFFu);
  {
    auto empty = writer(folder_ / "empty.mov");
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->finish(), MovieError{"no frames"});
  }
  {
    auto dropped = writer(folder_ / "dropped.mov");
    ASSERT_TRUE(dropped);
    dropped->append(frame, {0, 0, 64, 48}, 0);
    dropped->cancel();
  }
  {
    // Full before the first piece was cut: no frame of it reached the disk.
    movies_.fillDiskAfterPieces(0);
    auto full = writer(folder_ / "full.mov");
    ASSERT_TRUE(full);
    AppendResult last = AppendResult::appended;
    for (int i = 0; i < 150 && last == AppendResult::appended; ++i)
      last = full->append(frame, {0, 0, 64, 48}, i / 60.0);
    EXPECT_EQ(last, AppendResult::failed);
    EXPECT_EQ(full->append(frame, {0, 0, 64, 48}, 3), AppendResult::failed);
    EXPECT_EQ(full->failure(), MovieError{"disk full"});
    EXPECT_EQ(full->finish(), MovieError{"disk full"});
  }
  EXPECT_TRUE(files().empty());
}

// Five seconds of frames, one a tick, from `from` on.
AppendResult appendSeconds(MovieWriter& movie, double seconds, double from = 0) {
  const Image frame = twoColourFrame(64, 48, 0xFF103070u, 0xFFE0E0E0u);
  AppendResult last = AppendResult::appended;
  for (int i = 0; i < int(seconds * 60) && last == AppendResult::appended; ++i)
    last = movie.append(frame, {0, 0, 64, 48}, from + i / 60.0);
  return last;
}

// A writer destroyed without finishing is a crash: the pieces cut before it are in the file,
// found as an unfinished movie and made playable; the piece still being gathered is gone.
TEST_F(FfmpegMoviesTest, WhatAWriterLeavesWhenItDiesIsFoundAndPlaysUpToItsLastPiece) {
  const auto path = folder_ / "Screen Recording.mov";
  {
    auto movie = writer(path);
    ASSERT_TRUE(movie);
    ASSERT_EQ(appendSeconds(*movie, 5), AppendResult::appended);
  }
  {
    // One that died before its first piece was cut holds nothing that plays.
    auto early = writer(folder_ / "early.mov");
    ASSERT_TRUE(early);
    ASSERT_EQ(appendSeconds(*early, 1), AppendResult::appended);
  }
  const auto left = movies_.unfinishedMovies(folder_);
  ASSERT_EQ(left.size(), 2u);
  EXPECT_EQ(left[0].destination, folder_ / "Screen Recording.mov");
  EXPECT_EQ(left[1].destination, folder_ / "early.mov");
  EXPECT_TRUE(left[1].file.filename().string().starts_with(".early.mov."));
  EXPECT_EQ(movies_.salvage(left[1].file), std::nullopt);

  const auto seconds = movies_.salvage(left[0].file);
  ASSERT_TRUE(seconds);
  EXPECT_NEAR(*seconds, 2 * FfmpegMovies::pieceSeconds, 0.05);
  const auto facts = test::readMovieFacts(left[0].file);
  EXPECT_EQ(facts.codec, "h264");
  EXPECT_EQ(facts.pts.size(), 240u);
  EXPECT_TRUE(movies_.frame(left[0].file, 3.9, 64));
}

// A full disk ends the writing; the movie keeps the pieces that reached the disk whole, and
// the piece the disk took only part of is cut away.
TEST_F(FfmpegMoviesTest, AFullDiskKeepsThePiecesWrittenWholeAsTheMovie) {
  const auto path = folder_ / "full.mov";
  movies_.fillDiskAfterPieces(1);
  auto movie = writer(path);
  ASSERT_TRUE(movie);
  EXPECT_EQ(appendSeconds(*movie, 5), AppendResult::failed);
  EXPECT_EQ(movie->failure(), MovieError{"disk full"});
  EXPECT_EQ(movie->finish(), std::nullopt);
  EXPECT_EQ(movie->failure(), MovieError{"disk full"});
  EXPECT_EQ(files(), std::vector<fs::path>{"full.mov"});
  const auto facts = test::readMovieFacts(path);
  EXPECT_EQ(facts.pts.size(), 120u);
  const auto seconds = movies_.duration(path);
  ASSERT_TRUE(seconds);
  EXPECT_NEAR(*seconds, FfmpegMovies::pieceSeconds, 0.05);
}

// Whatever length of a movie reaches the disk, what can be kept of it is every whole piece
// before the cut, and a file cut inside its first piece holds nothing to keep.
TEST_F(FfmpegMoviesTest, AMovieCutAtAnyLengthKeepsEveryPieceBeforeTheCut) {
  const auto whole = folder_ / "whole.mov";
  {
    auto movie = writer(whole);
    ASSERT_TRUE(movie);
    ASSERT_EQ(appendSeconds(*movie, 5), AppendResult::appended);
    ASSERT_FALSE(movie->finish());
  }
  std::ifstream in(whole, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  ASSERT_GT(bytes.size(), 1000u);
  EXPECT_EQ(test::readMovieFacts(whole).pts.size(), 300u);

  std::vector<std::size_t> lengths;
  for (std::size_t length = 0; length < bytes.size(); length += bytes.size() / 61 + 1)
    lengths.push_back(length);
  for (std::size_t length = bytes.size() - 40; length <= bytes.size(); ++length)
    lengths.push_back(length);
  std::size_t framesBefore = 0;
  for (const std::size_t length : lengths) {
    SCOPED_TRACE(length);
    const auto cut = folder_ / ".cut.mov.1.partial";
    std::ofstream(cut, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), std::streamsize(length));
    const auto seconds = movies_.salvage(cut);
    const std::size_t frames = seconds ? test::readMovieFacts(cut).pts.size() : 0;
    // Two seconds a piece; the last piece is whatever the movie had left.
    EXPECT_TRUE(frames == 0 || frames == 120 || frames == 240 || frames == 300) << frames;
    EXPECT_GE(frames, framesBefore);
    if (seconds) {
      EXPECT_NEAR(*seconds, frames / 60.0, 0.05);
    }
    framesBefore = frames;
    fs::remove(cut);
  }
  EXPECT_EQ(framesBefore, 300u);
}

TEST_F(FfmpegMoviesTest, OnlyTheWritersOwnTemporaryFilesAreUnfinishedMovies) {
  for (const char* name :
       {".Screen Recording.mov.123456.partial", ".b.mov.7.partial", "Screen Recording.mov",
        ".c.mov.12x.partial", ".d.mov.partial", "..partial", ".e.mov..partial", ".partial"}) {
    std::ofstream(folder_ / name) << "x";
  }
  fs::create_directory(folder_ / ".f.mov.1.partial");
  fs::create_symlink(folder_ / ".b.mov.7.partial", folder_ / ".g.mov.1.partial");
  EXPECT_EQ(movies_.unfinishedMovies(folder_),
            (std::vector<UnfinishedMovie>{{folder_ / ".Screen Recording.mov.123456.partial",
                                           folder_ / "Screen Recording.mov"},
                                          {folder_ / ".b.mov.7.partial", folder_ / "b.mov"}}));
  EXPECT_TRUE(movies_.unfinishedMovies(folder_ / "missing").empty());
}

// A finish stopped at its final link, as a killed process would be, leaves the finished movie
// under its temporary name, and after the link under both names.
TEST_F(FfmpegMoviesTest, AFinishHaltedAtItsFinalLinkLeavesTheFinishedMovie) {
  for (const auto halt :
       {FfmpegMovies::Halt::beforeFinalLink, FfmpegMovies::Halt::afterFinalLink}) {
    SCOPED_TRACE(int(halt));
    const auto path = folder_ / "halted.mov";
    movies_.haltNextFinish(halt);
    auto movie = writer(path);
    ASSERT_TRUE(movie);
    ASSERT_EQ(appendSeconds(*movie, 1), AppendResult::appended);
    EXPECT_EQ(movie->finish(), MovieError{"halted"});
    const auto left = movies_.unfinishedMovies(folder_);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(test::readMovieFacts(left[0].file).pts.size(), 60u);
    EXPECT_EQ(fs::exists(path), halt == FfmpegMovies::Halt::afterFinalLink);
    if (fs::exists(path)) {
      EXPECT_TRUE(fs::equivalent(path, left[0].file));
    }
    fs::remove(path);
    fs::remove(left[0].file);
  }
}

TEST_F(FfmpegMoviesTest, RefusesAnExistingNameAnOddSizeAndAMissingFolder) {
  std::ofstream(folder_ / "taken.mov") << "mine";
  const struct {
    fs::path path;
    MovieFormat format;
  } cases[] = {
      {folder_ / "taken.mov", smallFormat()},
      {folder_ / "odd.mov", {.width = 63, .height = 48, .averageBitRate = 1000}},
      {folder_ / "none" / "x.mov", smallFormat()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_TRUE(std::holds_alternative<MovieError>(movies_.makeWriter(c.path, c.format)));
  }
  EXPECT_EQ(files(), std::vector<fs::path>{"taken.mov"});
}

TEST_F(FfmpegMoviesTest, ReadingSomethingThatIsNoMovieGivesNothing) {
  std::ofstream(folder_ / "fake.mov") << "not a movie";
  EXPECT_FALSE(movies_.duration(folder_ / "fake.mov"));
  EXPECT_FALSE(movies_.frame(folder_ / "fake.mov", 0, 100));
  EXPECT_FALSE(movies_.duration(folder_ / "missing.mov"));
}

// A busy picture, different for every seed, so each frame of a movie is its own.
Image noisyFrame(int width, int height, std::uint32_t seed) {
  std::vector<std::uint32_t> pixels;
  for (int i = 0; i < width * height; ++i) {
    seed = seed * 1103515245u + 12345u;
    pixels.push_back(0xFF000000u | (seed >> 8 & 0xFFFFFFu));
  }
  return Image(width, height, std::move(pixels));
}

std::vector<std::uint8_t> bytesOf(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Workers that convert in bands and encode beside the caller write the very movie the caller
// writes alone: the same pictures, areas, still stretches and key frames, byte for byte, whether
// the caller waits for each frame to be encoded or only for room in the queue, so that the next
// frame is converted while the one before is encoded.
TEST_F(FfmpegMoviesTest, TheThreadedWriterWritesTheMovieThePlainOneWrites) {
  const Image pictures[] = {noisyFrame(256, 192, 1), noisyFrame(256, 192, 2),
                            noisyFrame(256, 192, 3)};
  const MovieFormat format{.width = 128, .height = 96, .averageBitRate = 128 * 96 * 5};
  const auto write = [&](FfmpegMovies::Handover handover, const fs::path& path) {
    FfmpegMovies movies(handover);
    auto made = movies.makeWriter(path, format);
    auto& movie = std::get<std::unique_ptr<MovieWriter>>(made);
    for (int i = 0; i < 150; ++i) {
      // A picture held for a while, then the next; the view zooms and pans at fractions.
      const Image& picture = pictures[(i / 7) % 3];
      const double zoom = 1 + (i % 40) / 20.0;
      const Rect area{(i % 13) * 1.37, (i % 11) * 0.91, 256 / zoom, 192 / zoom};
      EXPECT_EQ(movie->append(picture, i % 5 == 4 ? Rect{0, 0, 256, 192} : area, i / 60.0),
                AppendResult::appended);
    }
    EXPECT_FALSE(movie->finish());
    return bytesOf(path);
  };
  const auto plain = write(FfmpegMovies::Handover::onCaller, folder_ / "plain.mov");
  ASSERT_GT(plain.size(), 1000u);
  for (const auto handover :
       {FfmpegMovies::Handover::lockstep, FfmpegMovies::Handover::waitForRoom}) {
    SCOPED_TRACE(int(handover));
    const auto path = folder_ / ("threaded-" + std::to_string(int(handover)) + ".mov");
    EXPECT_TRUE(plain == write(handover, path));
    EXPECT_EQ(test::readMovieFacts(path).pts.size(), 150u);
  }
}

// While the encoder is stalled its queue fills: further frames are refused, not queued, and
// the movie holds those taken, encoded when the writer finishes.
TEST_F(FfmpegMoviesTest, AFullQueueRefusesTheFrameAndTheMovieKeepsThoseTaken) {
  const Image frame = twoColourFrame(64, 48, 0xFF103070u, 0xFFE0E0E0u);
  for (const auto handover : {FfmpegMovies::Handover::realTime, FfmpegMovies::Handover::lockstep,
                              FfmpegMovies::Handover::waitForRoom}) {
    SCOPED_TRACE(int(handover));
    const auto path = folder_ / ("held-" + std::to_string(int(handover)) + ".mov");
    FfmpegMovies movies(handover);
    movies.holdEncoding(true);
    auto made = movies.makeWriter(path, smallFormat());
    auto& movie = std::get<std::unique_ptr<MovieWriter>>(made);
    for (int i = 0; i < 8; ++i) {
      EXPECT_EQ(movie->append(frame, {0, 0, 64, 48}, i / 60.0),
                i < FfmpegMovies::queuedFrames ? AppendResult::appended : AppendResult::notReady)
          << i;
    }
    EXPECT_EQ(movie->framesWritten(), FfmpegMovies::queuedFrames);
    movies.holdEncoding(false);
    // A lockstep writer waits for the queue again, as does one that waits for room; a real-time
    // one may still find it full.
    const bool waits = handover != FfmpegMovies::Handover::realTime;
    if (waits) {
      EXPECT_EQ(movie->append(frame, {0, 0, 64, 48}, 10 / 60.0), AppendResult::appended);
    }
    EXPECT_FALSE(movie->finish());
    std::vector<std::int64_t> want = {0, 10, 20};
    if (waits) want.push_back(100);
    EXPECT_EQ(test::readMovieFacts(path).pts, want);
  }
}

}  // namespace
}  // namespace moxel::sim
