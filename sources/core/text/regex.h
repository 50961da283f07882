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
  struct Compiled;
  explicit Regex(std::unique_ptr<Compiled> compiled);
  std::unique_ptr<Compiled> compiled_;
};

}  // namespace moxel
