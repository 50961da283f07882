// What the transcript tells of a note window, and what it told last, so that a window is told
// again only when what it shows changed. A short note is told whole, line by line. A long one (a
// megabyte of text holds thousands of lines) is told by its first lines, the lines that changed
// since it was last told and how many lines it holds, so an edit costs the transcript what the
// edit changed rather than what the note holds.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace moxel::cli {

class ToldNote {
 public:
  // A note of more lines or characters (UTF-16 units) than these is told in part.
  static constexpr std::size_t kMostLinesTold = 40;
  static constexpr std::size_t kMostCharactersTold = 8192;
  // Of a long note: its first lines, and at most this many of the lines that changed, each cut
  // after kLongestLine characters.
  static constexpr std::size_t kFirstLines = 8;
  static constexpr std::size_t kMostChangedLines = 8;
  static constexpr std::size_t kLongestLine = 200;

  struct Telling {
    std::string heading;
    // To be shown indented under the heading.
    std::vector<std::string> lines;
  };

  // What to tell of the window as it shows now; absent when it shows what was told last.
  // `around` is what it shows besides its text: the chip first, then the thumbnails and label.
  std::optional<Telling> tell(std::vector<std::string> around, std::u16string_view text);

 private:
  bool told_ = false;
  std::vector<std::string> around_;
  std::u16string text_;
};

}  // namespace moxel::cli
