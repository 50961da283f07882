// The characters of an editable text with their look: UTF-16 units, as the platform's text
// system indexes them, and runs of attributes that cover them end to end.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ui/view_style.h"

namespace moxel {

struct StyledAttributes {
  Font font{};
  bool monospace = false;  // the system's monospaced face at the font's size and weight
  Color foreground = Color::black();
  std::optional<Color> background{};
  double obliqueness = 0;  // a slant of the face, not an italic face
  bool strikethrough = false;
  bool underline = false;
  std::string link{};  // empty: no link
  double lineSpacing = 0;
  double paragraphSpacing = 0;
  friend bool operator==(const StyledAttributes&, const StyledAttributes&) = default;
};

struct StyledRun {
  std::int32_t start = 0;
  std::int32_t length = 0;
  StyledAttributes attributes{};
  friend bool operator==(const StyledRun&, const StyledRun&) = default;
};

// A range of UTF-16 units.
struct StyledRange {
  std::int32_t location = 0;
  std::int32_t length = 0;
  std::int32_t end() const { return location + length; }
  friend bool operator==(const StyledRange&, const StyledRange&) = default;
};

// Runs are kept compact: each names its look by an index into a table of the distinct looks of
// the text, so an edit near the start of a long text moves small records, not attribute sets.
class TextStorage {
 public:
  const std::u16string& string() const { return text_; }
  std::int32_t length() const { return static_cast<std::int32_t>(text_.size()); }
  // Every run of the text, made up on demand: for looking at a whole text, not for each edit.
  std::vector<StyledRun> runs() const;
  std::size_t runCount() const { return runs_.size(); }

  // Replaces `range` (clamped to the text) by `replacement` drawn with `attributes`.
  void replace(StyledRange range, std::u16string_view replacement,
               const StyledAttributes& attributes);
  // The runs of `range`, cut to it, positioned from the range's start.
  std::vector<StyledRun> runsIn(StyledRange range) const;
  // Sets the runs of `range` (positions from the range's start), which must cover it end to end
  // in order; runs that do not are refused whole. Neighbours merge.
  void setRuns(StyledRange range, const std::vector<StyledRun>& runs);
  // The attributes of the unit at `index`; past the end, those of the last unit.
  std::optional<StyledAttributes> attributesAt(std::int32_t index) const;

 private:
  struct Run {
    std::int32_t start = 0;
    std::int32_t length = 0;
    std::uint32_t look = 0;
  };
  std::uint32_t intern(const StyledAttributes& attributes);
  // The first run that ends after `index`.
  std::vector<Run>::const_iterator firstRunEndingAfter(std::int32_t index) const;
  // Puts `fresh` (positions in the new text) where `range` was, now `newLength` long.
  void splice(StyledRange range, std::int32_t newLength, const std::vector<Run>& fresh);
  void mergeAround(std::size_t from, std::size_t to);

  std::u16string text_;
  std::vector<Run> runs_;
  std::vector<StyledAttributes> looks_;
  std::unordered_multimap<std::size_t, std::uint32_t> looksByHash_;
};

}  // namespace moxel
