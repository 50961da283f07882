// ICU's regular expressions, the dialect the text rules are written in. The compiled pattern is
// immutable and shared; each match call makes its own matcher over the caller's text, without
// copying it.
#include "core/text/regex.h"

#include <unicode/regex.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>

#include <new>

#include "core/text/utf8.h"

namespace moxel {

struct Regex::Compiled {
  std::unique_ptr<icu::RegexPattern> pattern;
};

namespace {

std::optional<RegexMatch> readMatch(icu::RegexMatcher& matcher) {
  UErrorCode status = U_ZERO_ERROR;
  RegexMatch match;
  const int32_t groups = matcher.groupCount();
  match.groups.reserve(static_cast<std::size_t>(groups) + 1);
  for (int32_t g = 0; g <= groups; ++g) {
    const int64_t start = matcher.start64(g, status);
    const int64_t end = matcher.end64(g, status);
    if (U_FAILURE(status)) return std::nullopt;
    if (start < 0) {
      match.groups.emplace_back();
    } else {
      match.groups.emplace_back(
          Utf16Range{static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)});
    }
  }
  return match;
}

// A matcher over `text` that closes its UText when done.
class Matching {
 public:
  Matching(const icu::RegexPattern& pattern, std::u16string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    text_ = utext_openUChars(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
    if (U_FAILURE(status)) return;
    matcher_.reset(pattern.matcher(status));
    if (U_FAILURE(status)) {
      matcher_.reset();
      return;
    }
    matcher_->reset(text_);
  }
  ~Matching() {
    matcher_.reset();
    utext_close(text_);
  }
  Matching(const Matching&) = delete;
  Matching& operator=(const Matching&) = delete;

  icu::RegexMatcher* matcher() { return matcher_.get(); }

 private:
  UText* text_ = nullptr;
  std::unique_ptr<icu::RegexMatcher> matcher_;
};

}  // namespace

std::u16string_view RegexMatch::group(std::u16string_view text, std::size_t index) const {
  if (!matched(index) || groups[index]->end() > text.size()) return {};
  return text.substr(groups[index]->location, groups[index]->length);
}

std::optional<Regex> Regex::compile(std::string_view pattern, RegexOptions options,
                                    std::string* error) {
  uint32_t flags = 0;
  if (options.anchorsMatchLines) flags |= UREGEX_MULTILINE;
  if (options.caseInsensitive) flags |= UREGEX_CASE_INSENSITIVE;
  if (options.dotMatchesLineEnds) flags |= UREGEX_DOTALL;
  const std::u16string utf16 = toUtf16(pattern);
  const icu::UnicodeString source(utf16.data(), static_cast<int32_t>(utf16.size()));
  UParseError where{};
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::RegexPattern> compiled(
      icu::RegexPattern::compile(source, flags, where, status));
  if (U_FAILURE(status) || !compiled) {
    if (error) {
      *error = std::string(u_errorName(status)) + " at offset " + std::to_string(where.offset);
    }
    return std::nullopt;
  }
  return Regex(std::make_unique<Compiled>(Compiled{std::move(compiled)}));
}

Regex::Regex(std::unique_ptr<Compiled> compiled) : compiled_(std::move(compiled)) {}
Regex::Regex(Regex&&) noexcept = default;
Regex& Regex::operator=(Regex&&) noexcept = default;
Regex::~Regex() = default;

std::size_t Regex::groupCount() const {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::RegexMatcher> matcher(compiled_->pattern->matcher(status));
  return U_FAILURE(status) ? 0 : static_cast<std::size_t>(matcher->groupCount());
}

std::optional<RegexMatch> Regex::firstMatch(std::u16string_view text, std::size_t from) const {
  if (from > text.size()) return std::nullopt;
  Matching matching(*compiled_->pattern, text);
  icu::RegexMatcher* matcher = matching.matcher();
  if (!matcher) return std::nullopt;
  UErrorCode status = U_ZERO_ERROR;
  if (!matcher->find(static_cast<int64_t>(from), status) || U_FAILURE(status)) return std::nullopt;
  return readMatch(*matcher);
}

std::vector<RegexMatch> Regex::allMatches(std::u16string_view text) const {
  std::vector<RegexMatch> matches;
  Matching matching(*compiled_->pattern, text);
  icu::RegexMatcher* matcher = matching.matcher();
  if (!matcher) return matches;
  UErrorCode status = U_ZERO_ERROR;
  while (matcher->find(status) && U_SUCCESS(status)) {
    if (auto match = readMatch(*matcher)) matches.push_back(std::move(*match));
  }
  return matches;
}

struct RegexScanner::Matching {
  std::unique_ptr<icu::RegexMatcher> matcher;
  UText* text = nullptr;
};

RegexScanner::RegexScanner(const Regex& regex) : matching_(std::make_unique<Matching>()) {
  UErrorCode status = U_ZERO_ERROR;
  matching_->matcher.reset(regex.compiled_->pattern->matcher(status));
  if (U_FAILURE(status) || !matching_->matcher) throw std::bad_alloc();
  matching_->matcher->useTransparentBounds(true);
  matching_->matcher->useAnchoringBounds(false);
}

RegexScanner::~RegexScanner() {
  matching_->matcher.reset();
  if (matching_->text) utext_close(matching_->text);
}

void RegexScanner::reset(std::u16string_view text) {
  UErrorCode status = U_ZERO_ERROR;
  // An open UText is pointed at the new characters in place, without allocating.
  matching_->text =
      utext_openUChars(matching_->text, text.data(), static_cast<int64_t>(text.size()), &status);
  matching_->matcher->reset(matching_->text);
}

void RegexScanner::region(std::size_t from, std::size_t to) {
  UErrorCode status = U_ZERO_ERROR;
  matching_->matcher->region(static_cast<int64_t>(from), static_cast<int64_t>(to), status);
}

bool RegexScanner::findNext() {
  UErrorCode status = U_ZERO_ERROR;
  return matching_->matcher->find(status) && U_SUCCESS(status);
}

std::optional<Utf16Range> RegexScanner::group(std::size_t n) const {
  UErrorCode status = U_ZERO_ERROR;
  const int64_t start = matching_->matcher->start64(static_cast<int32_t>(n), status);
  const int64_t end = matching_->matcher->end64(static_cast<int32_t>(n), status);
  if (U_FAILURE(status) || start < 0) return std::nullopt;
  return Utf16Range{static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)};
}

}  // namespace moxel
