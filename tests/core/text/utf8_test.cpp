// Bytes from outside may be broken anywhere; each conversion must keep every good character
// and replace each bad byte by exactly one U+FFFD, the same way in every direction.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include <string>

#include "core/text/utf8.h"

namespace moxel {
namespace {

const std::string kReplacement = "\xEF\xBF\xBD";

TEST(Utf8, ReplacesEachBadByteAndKeepsTheRest) {
  struct Row {
    const char* name;
    std::string in;
    std::string out;
  };
  const Row rows[] = {
      {"ascii", "plain", "plain"},
      {"two-byte", "caf\xC3\xA9", "caf\xC3\xA9"},
      {"four-byte", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
      {"real replacement character stays", kReplacement, kReplacement},
      {"truncated sequence", "ok\xE2\x82", "ok" + kReplacement + kReplacement},
      {"stray continuation", "a\x80z", "a" + kReplacement + "z"},
      {"overlong slash", "\xC0\xAF", kReplacement + kReplacement},
      {"encoded surrogate", "\xED\xA0\x80", kReplacement + kReplacement + kReplacement},
      {"past U+10FFFF", "\xF4\x90\x80\x80",
       kReplacement + kReplacement + kReplacement + kReplacement},
      {"nul kept", std::string("a\0b", 3), std::string("a\0b", 3)},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(validUtf8(row.in), row.out) << row.name;
    EXPECT_EQ(isValidUtf8(row.in), row.in == row.out) << row.name;
    EXPECT_EQ(toUtf8(toUtf16(row.in)), row.out) << row.name;
    EXPECT_EQ(toUtf8(toUtf32(row.in)), row.out) << row.name;
    EXPECT_EQ(utf16Length(row.in), toUtf16(row.in).size()) << row.name;
  }
}

TEST(Utf8, UnpairedSurrogatesBecomeReplacementCharacters) {
  const std::u16string lone = {u'a', 0xD83D, u'b', 0xDE00};
  EXPECT_EQ(toUtf8(lone), "a" + kReplacement + "b" + kReplacement);
  std::string out;
  appendUtf8(0xD800, out);
  appendUtf8(0x110000, out);
  EXPECT_EQ(out, kReplacement + kReplacement);
}

TEST(Utf8, MapsUtf16IndicesToByteOffsetsAndBack) {
  // "a", "é" (2 bytes, 1 unit), "😀" (4 bytes, 2 units), "b"
  const std::string text = "a\xC3\xA9\xF0\x9F\x98\x80z";
  struct Row {
    std::size_t utf16;
    std::size_t byte;
  };
  const Row rows[] = {{0, 0}, {1, 1}, {2, 3}, {4, 7}, {5, 8}, {9, 8}};
  for (const Row& row : rows) {
    EXPECT_EQ(utf8OffsetOfUtf16Index(text, row.utf16), row.byte) << row.utf16;
  }
  EXPECT_EQ(utf8OffsetOfUtf16Index(text, 3), 7u) << "inside a pair rounds forward";
  EXPECT_EQ(utf16IndexOfUtf8Offset(text, 3), 2u);
  EXPECT_EQ(utf16IndexOfUtf8Offset(text, 7), 4u);
  EXPECT_EQ(utf16IndexOfUtf8Offset(text, 4), 4u) << "inside a sequence rounds forward";
  EXPECT_EQ(utf16IndexOfUtf8Offset(text, 100), 5u);
}

// Long runs of ASCII are read a word at a time; every index of a text that mixes them with
// longer sequences and bad bytes, at every alignment, lands where reading one code point at a
// time lands.
TEST(Utf8, MapsIndicesInLongMixedTextsAsOneCodePointAtATime) {
  const std::string pieces[] = {
      "abcdefghijklmnopq", "\xC3\xA9", "\xF0\x9F\x98\x80", "x", "\xFF", "0123456",
      "\xE2\x80\xA8",      "\n"};
  for (std::size_t shift = 0; shift < 9; ++shift) {
    std::string text(shift, ' ');
    for (int round = 0; round < 3; ++round)
      for (const std::string& piece : pieces) text += piece;
    std::vector<std::size_t> offsets{0};  // the byte offset after each UTF-16 unit
    for (std::size_t i = 0; i < text.size();) {
      const char32_t c = decodeUtf8(text, i);
      if (c > 0xFFFF) offsets.push_back(i);  // inside a pair rounds forward
      offsets.push_back(i);
    }
    for (std::size_t unit = 0; unit < offsets.size() + 3; ++unit) {
      EXPECT_EQ(utf8OffsetOfUtf16Index(text, unit), offsets[std::min(unit, offsets.size() - 1)])
          << "shift " << shift << " unit " << unit;
    }
  }
}

TEST(Utf8, DecodesOneCodePointAtATime) {
  const std::u16string text = u"x\U0001F600";
  std::size_t i = 0;
  EXPECT_EQ(decodeUtf16(text, i), U'x');
  EXPECT_EQ(decodeUtf16(text, i), U'\U0001F600');
  EXPECT_EQ(i, 3u);
  const std::string bytes = "\xC3\xA9!";
  std::size_t b = 0;
  EXPECT_EQ(decodeUtf8(bytes, b), U'\u00E9');
  EXPECT_EQ(b, 2u);
}

}  // namespace
}  // namespace moxel
