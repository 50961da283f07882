// Regular expressions in the ICU dialect, matched over UTF-16 text so that every range is in
// the same units as an editor's selection. A pattern is compiled once and may then be matched
// from any number of threads at the same time.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/text/utf16_range.h"

namespace moxel {

struct RegexOptions {
  // "^" and "$" match at the start and end of every line, not only of the whole text.
  bool anchorsMatchLines = false;
  bool caseInsensitive = false;
  // "." also matches a line end.
  bool dotMatchesLineEnds = false;
};

struct RegexMatch {
  // Group 0 is the whole match; a group that took no part in the match is absent.
  std::vector<std::optional<Utf16Range>> groups;

  Utf16Range range() const { return *groups[0]; }
  bool matched(std::size_t group) const {
    return group < groups.size() && groups[group].has_value();
  }
  // The text of `group` in `text`, empty when the group did not match.
  std::u16string_view group(std::u16string_view text, std::size_t group) const;
};

class Regex {
 public:
  // Absent when `pattern` (UTF-8) is not a valid expression; `error` then says why.
  static std::optional<Regex> compile(std::string_view pattern, RegexOptions options = {},
                                      std::string* error = nullptr);

  Regex(Regex&&) noexcept;
  Regex& operator=(Regex&&) noexcept;
  ~Regex();

  // The first match that starts at or after `from`, or absent.
  std::optional<RegexMatch> firstMatch(std::u16string_view text, std::size_t from = 0) const;

  // Every match over the whole text, in text order; an empty match advances by one character.
  std::vector<RegexMatch> allMatches(std::u16string_view text) const;

  std::size_t groupCount() const;

 private:
  friend class RegexScanner;
  struct Compiled;
  explicit Regex(std::unique_ptr<Compiled> compiled);
  std::unique_ptr<Compiled> compiled_;
};

// Finds one pattern's matches in a text again and again without making anything anew: for a
// styler that runs the same patterns over a note at every keystroke. A scanner is used by one
// thread at a time; the pattern must outlive it, and the text it is pointed at must outlive the
// matches read from it.
class RegexScanner {
 public:
  explicit RegexScanner(const Regex& regex);
  ~RegexScanner();
  RegexScanner(const RegexScanner&) = delete;
  RegexScanner& operator=(const RegexScanner&) = delete;

  // Points the scanner at `text`, which it does not copy.
  void reset(std::u16string_view text);
  // Looks for matches only within [from, to); lookarounds and line anchors still see the text
  // outside, so a line scanned alone matches exactly as it does inside the whole text.
  void region(std::size_t from, std::size_t to);
  // The next match in the region, whose groups `group` then reads; false when there is none.
  bool findNext();
  // Where group `n` of the last match lies; absent when it took no part in the match.
  std::optional<Utf16Range> group(std::size_t n = 0) const;

 private:
  struct Matching;
  std::unique_ptr<Matching> matching_;
};

}  // namespace moxel
