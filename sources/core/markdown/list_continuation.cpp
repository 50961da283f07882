// The item pattern tries a task first, then a plain bullet, then a number, and always wants a
// blank after the marker, so "-word" is text and "- [ ]" with nothing behind is a bullet whose
// content is the box.
#include "core/markdown/list_continuation.h"

#include <unicode/regex.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>

namespace moxel {
namespace {

std::u16string groupText(icu::RegexMatcher& m, int n) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::UnicodeString g = m.group(n, status);
  if (U_FAILURE(status) || m.start(n, status) < 0) return {};
  return std::u16string(g.getBuffer(), static_cast<std::size_t>(g.length()));
}

bool participated(icu::RegexMatcher& m, int n) {
  UErrorCode status = U_ZERO_ERROR;
  return m.start(n, status) >= 0;
}

// Plain ASCII decimal that fits a 64-bit signed integer; other digits the pattern accepts do not.
std::optional<std::int64_t> readInteger(std::u16string_view digits) {
  std::int64_t value = 0;
  for (const char16_t c : digits) {
    if (c < u'0' || c > u'9') return std::nullopt;
    const int d = c - u'0';
    if (value > (std::numeric_limits<std::int64_t>::max() - d) / 10) return std::nullopt;
    value = value * 10 + d;
  }
  return value;
}

std::u16string decimal(std::int64_t n) {
  const std::string s = std::to_string(n);
  return std::u16string(s.begin(), s.end());
}

}  // namespace

ListContinuation continueList(std::u16string_view lineToCaret) {
  UErrorCode status = U_ZERO_ERROR;
  static constexpr char16_t pattern[] =
      u"^([ \\t]*)(?:([-*+])[ \\t]+\\[[ xX]\\]|([-*+])|(\\d+)([.)]))[ \\t]+(.*)$";
  icu::RegexMatcher m(icu::UnicodeString(pattern), 0, status);
  if (U_FAILURE(status)) throw std::logic_error("list pattern does not compile");
  const icu::UnicodeString input(false, lineToCaret.data(),
                                 static_cast<std::int32_t>(lineToCaret.size()));
  m.reset(input);
  if (!m.find(status)) return {};

  const std::u16string content = groupText(m, 6);
  const auto first = content.find_first_not_of(u" \t");
  if (first == std::u16string::npos) return {ListContinuation::Kind::endList, {}};

  std::u16string marker;
  if (participated(m, 2)) {
    marker = groupText(m, 2) + u" [ ] ";
  } else if (participated(m, 3)) {
    marker = groupText(m, 3) + u" ";
  } else {
    // A number with no room left after it starts the count again rather than wrapping.
    const std::int64_t current = readInteger(groupText(m, 4)).value_or(0);
    const std::int64_t next = current == std::numeric_limits<std::int64_t>::max() ? 1 : current + 1;
    const std::u16string delimiter = participated(m, 5) ? groupText(m, 5) : u".";
    marker = decimal(next) + delimiter + u" ";
  }
  return {ListContinuation::Kind::continueList, u"\n" + groupText(m, 1) + marker};
}

}  // namespace moxel
