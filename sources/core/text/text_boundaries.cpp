// Cluster and word boundaries through ICU's break iterators. An iterator costs a rule-table
// lookup to make, which is small next to one note's text, so each call makes its own: nothing
// is shared between threads or calls.
#include "core/text/text_boundaries.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>

#include <algorithm>
#include <memory>

#include "core/text/utf8.h"

namespace moxel {
namespace {

enum class Unit { kCharacter, kWord };

// A break iterator over `text`, which must outlive it. ICU fails only when it cannot load its
// own rule data, which would be a broken installation; every caller then treats the text as one
// unbroken segment rather than inventing boundaries.
class Breaks {
 public:
  Breaks(Unit unit, std::u16string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale& locale = icu::Locale::getRoot();
    iterator_.reset(unit == Unit::kCharacter
                        ? icu::BreakIterator::createCharacterInstance(locale, status)
                        : icu::BreakIterator::createWordInstance(locale, status));
    if (U_FAILURE(status)) {
      iterator_.reset();
      return;
    }
    text_ = utext_openUChars(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
    if (U_FAILURE(status)) {
      iterator_.reset();
      return;
    }
    iterator_->setText(text_, status);
    if (U_FAILURE(status)) iterator_.reset();
  }
  ~Breaks() { utext_close(text_); }
  Breaks(const Breaks&) = delete;
  Breaks& operator=(const Breaks&) = delete;

  bool ok() const { return iterator_ != nullptr; }
  icu::BreakIterator& operator*() { return *iterator_; }
  icu::BreakIterator* operator->() { return iterator_.get(); }

 private:
  std::unique_ptr<icu::BreakIterator> iterator_;
  UText* text_ = nullptr;
};

std::size_t toIndex(int32_t position, std::size_t fallback) {
  return position == icu::BreakIterator::DONE ? fallback : static_cast<std::size_t>(position);
}

std::int32_t clampIndex(std::u16string_view text, std::size_t index) {
  return static_cast<std::int32_t>(std::min(index, text.size()));
}

// True when the segment that ends at the iterator's current position is a word (letters,
// numbers, kana or ideographs) rather than spaces or punctuation.
bool segmentIsWord(icu::BreakIterator& breaks) {
  return breaks.getRuleStatus() >= UBRK_WORD_NUMBER;
}

}  // namespace

std::vector<std::size_t> graphemeBoundaries(std::u16string_view text) {
  std::vector<std::size_t> boundaries{0};
  Breaks breaks(Unit::kCharacter, text);
  if (!breaks.ok()) {
    if (!text.empty()) boundaries.push_back(text.size());
    return boundaries;
  }
  for (int32_t p = breaks->next(); p != icu::BreakIterator::DONE; p = breaks->next()) {
    boundaries.push_back(static_cast<std::size_t>(p));
  }
  return boundaries;
}

std::size_t nextGraphemeBoundary(std::u16string_view text, std::size_t index) {
  if (index >= text.size()) return text.size();
  Breaks breaks(Unit::kCharacter, text);
  if (!breaks.ok()) return text.size();
  return toIndex(breaks->following(clampIndex(text, index)), text.size());
}

std::size_t previousGraphemeBoundary(std::u16string_view text, std::size_t index) {
  if (index == 0) return 0;
  Breaks breaks(Unit::kCharacter, text);
  if (!breaks.ok()) return 0;
  return toIndex(breaks->preceding(clampIndex(text, index)), 0);
}

std::size_t graphemeStartAtOrBefore(std::u16string_view text, std::size_t index) {
  if (index >= text.size()) return text.size();
  Breaks breaks(Unit::kCharacter, text);
  if (!breaks.ok()) return 0;
  const auto at = clampIndex(text, index);
  return breaks->isBoundary(at) ? index : toIndex(breaks->preceding(at), 0);
}

std::size_t graphemeCount(std::u16string_view text) {
  return graphemeBoundaries(text).size() - 1;
}

std::size_t graphemeCount(std::string_view utf8) {
  return graphemeCount(toUtf16(utf8));
}

std::string graphemePrefix(std::string_view utf8, std::size_t maxClusters) {
  const std::u16string text = toUtf16(utf8);
  const std::vector<std::size_t> boundaries = graphemeBoundaries(text);
  const std::size_t last = std::min(maxClusters, boundaries.size() - 1);
  return toUtf8(std::u16string_view(text).substr(0, boundaries[last]));
}

std::string_view graphemePrefixWithinBytes(std::string_view utf8, std::size_t maxBytes) {
  if (utf8.size() <= maxBytes) return utf8;
  const std::u16string text = toUtf16(utf8);
  // The text and its UTF-16 twin are walked side by side to find each boundary's byte.
  std::size_t byte = 0;
  std::size_t unit = 0;
  std::size_t end = 0;
  for (const std::size_t boundary : graphemeBoundaries(text)) {
    while (unit < boundary && byte < utf8.size()) unit += decodeUtf8(utf8, byte) >= 0x10000 ? 2 : 1;
    if (byte > maxBytes) break;
    end = byte;
  }
  return utf8.substr(0, end);
}

Utf16Range wordAt(std::u16string_view text, std::size_t index) {
  if (text.empty()) return {};
  Breaks breaks(Unit::kWord, text);
  if (!breaks.ok()) return {0, text.size()};
  const auto at = clampIndex(text, std::min(index, text.size() - 1));
  const std::size_t end = toIndex(breaks->following(at), text.size());
  const std::size_t start = toIndex(breaks->preceding(static_cast<int32_t>(end)), 0);
  return {start, end - start};
}

std::size_t nextWordEnd(std::u16string_view text, std::size_t index) {
  if (index >= text.size()) return text.size();
  Breaks breaks(Unit::kWord, text);
  if (!breaks.ok()) return text.size();
  for (int32_t p = breaks->following(clampIndex(text, index)); p != icu::BreakIterator::DONE;
       p = breaks->next()) {
    if (segmentIsWord(*breaks)) return static_cast<std::size_t>(p);
  }
  return text.size();
}

std::size_t previousWordStart(std::u16string_view text, std::size_t index) {
  if (index == 0) return 0;
  Breaks breaks(Unit::kWord, text);
  if (!breaks.ok()) return 0;
  int32_t end = clampIndex(text, index);
  // A caret inside a word starts from that word's end, so the word it sits in is found first.
  if (!breaks->isBoundary(end)) end = breaks->following(end);
  while (end != icu::BreakIterator::DONE && end > 0) {
    const int32_t start = breaks->preceding(end);
    if (start == icu::BreakIterator::DONE) break;
    breaks->following(start);  // the rule status belongs to the segment ending here
    if (segmentIsWord(*breaks) && static_cast<std::size_t>(start) < index) {
      return static_cast<std::size_t>(start);
    }
    end = start;
  }
  return 0;
}

}  // namespace moxel
