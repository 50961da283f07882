// The whole part of a fragmented movie's file, told from its top-level box headers alone.
#include "core/movie_boxes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace moxel {
namespace {

// A box of `size` bytes in all, its body zeros; `large` writes the size in 64 bits.
std::string box(const char* type, std::uint64_t size, bool large = false) {
  std::string bytes;
  const auto put = [&bytes](std::uint64_t value, int count) {
    for (int i = count - 1; i >= 0; --i) bytes.push_back(char((value >> (8 * i)) & 0xFF));
  };
  put(large ? 1 : size, 4);
  bytes.append(type, 4);
  if (large) put(size, 8);
  bytes.resize(std::max<std::size_t>(bytes.size(), size), '\0');
  return bytes;
}

MovieBoxScan scan(const std::string& file) {
  return scanMovieBoxes(
      file.size(), [&file](std::uint64_t offset, std::uint8_t* into, std::size_t length) {
        if (offset >= file.size()) return std::size_t(0);
        const std::size_t got = std::min<std::size_t>(length, file.size() - offset);
        std::memcpy(into, file.data() + offset, got);
        return got;
      });
}

TEST(MovieBoxesTest, TheWholePartEndsAfterTheLastWholeFragment) {
  const std::string head = box("ftyp", 20) + box("moov", 100);
  const std::string fragment = box("moof", 40) + box("mdat", 300);
  const std::size_t headSize = head.size(), fragmentSize = fragment.size();
  const struct {
    const char* name;
    std::string file;
    MovieBoxScan expected;
  } cases[] = {
      {"nothing", "", {0, 0}},
      {"a file type alone", box("ftyp", 20), {0, 0}},
      {"the index cut", box("ftyp", 20) + box("moov", 100).substr(0, 50), {0, 0}},
      {"the index and no fragment", head, {headSize, 0}},
      {"one fragment", head + fragment, {headSize + fragmentSize, 1}},
      {"two fragments", head + fragment + fragment, {headSize + 2 * fragmentSize, 2}},
      {"a fragment header without its media",
       head + fragment + box("moof", 40),
       {headSize + fragmentSize, 1}},
      {"media cut short",
       head + fragment + (box("moof", 40) + box("mdat", 300)).substr(0, 200),
       {headSize + fragmentSize, 1}},
      {"a header cut short",
       head + fragment + std::string("\0\0\0", 3),
       {headSize + fragmentSize, 1}},
      {"the finishing index", head + fragment + box("mfra", 16), {headSize + fragmentSize + 16, 1}},
      {"a movie finished in one piece",
       box("ftyp", 20) + box("mdat", 500) + box("moov", 100),
       {620, 0}},
      {"a 64-bit size", head + box("moof", 40) + box("mdat", 300, true), {headSize + 40 + 300, 1}},
      {"media to the end of the file",
       head + box("moof", 40) + box("mdat", 0) + std::string(99, 'x'),
       {headSize + 40 + 8 + 99, 1}},
      {"no file type first", box("moov", 100) + fragment, {0, 0}},
      {"fragments before the index", box("ftyp", 20) + fragment + box("moov", 100), {0, 0}},
      {"a size smaller than its header", head + box("moof", 4) + fragment, {headSize, 0}},
      {"a type that is not text",
       head + std::string("\0\0\0\x10\x01\x02\x03\x04", 8) + fragment,
       {headSize, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(scan(c.file), c.expected);
  }
}

// However the file is cut, the whole part never reaches past the cut and only grows with it.
TEST(MovieBoxesTest, EveryCutOfAFileKeepsWhatLiesWholeBeforeIt) {
  std::string file = box("ftyp", 20) + box("moov", 100);
  for (int i = 0; i < 3; ++i) file += box("moof", 40) + box("mdat", 200 + 50 * i);
  MovieBoxScan previous;
  for (std::size_t length = 0; length <= file.size(); ++length) {
    const MovieBoxScan cut = scan(file.substr(0, length));
    EXPECT_LE(cut.wholeBytes, length);
    EXPECT_GE(cut.wholeBytes, previous.wholeBytes);
    EXPECT_GE(cut.fragments, previous.fragments);
    previous = cut;
  }
  EXPECT_EQ(previous, (MovieBoxScan{file.size(), 3}));
}

}  // namespace
}  // namespace moxel
