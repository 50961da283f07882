// The item pattern tries a task first, then a plain bullet, then a number, and always wants a
// blank after the marker, so "-word" is text and "- [ ]" with nothing behind is a bullet whose
// content is the box.
#include "core/markdown/list_continuation.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>

#include "core/text/regex.h"

namespace moxel {
namespace {

// Compiled once for the process; a compiled pattern is shared by every caller on any thread.
const Regex& itemPattern() {
  static const Regex pattern = [] {
    std::optional<Regex> compiled =
        Regex::compile(R"(^([ \t]*)(?:([-*+])[ \t]+\[[ xX]\]|([-*+])|(\d+)([.)]))[ \t]+(.*)$)");
    if (!compiled) throw std::logic_error("list pattern does not compile");
    return std::move(*compiled);
  }();
  return pattern;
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
  const std::optional<RegexMatch> m = itemPattern().firstMatch(lineToCaret);
  if (!m) return {};
  const auto groupText = [&](std::size_t n) { return std::u16string(m->group(lineToCaret, n)); };

  const std::u16string content = groupText(6);
  const auto first = content.find_first_not_of(u" \t");
  if (first == std::u16string::npos) return {ListContinuation::Kind::endList, {}};

  std::u16string marker;
  if (m->matched(2)) {
    marker = groupText(2) + u" [ ] ";
  } else if (m->matched(3)) {
    marker = groupText(3) + u" ";
  } else {
    // A number with no room left after it starts the count again rather than wrapping.
    const std::int64_t current = readInteger(groupText(4)).value_or(0);
    const std::int64_t next = current == std::numeric_limits<std::int64_t>::max() ? 1 : current + 1;
    const std::u16string delimiter = m->matched(5) ? groupText(5) : u".";
    marker = decimal(next) + delimiter + u" ";
  }
  return {ListContinuation::Kind::continueList, u"\n" + groupText(1) + marker};
}

}  // namespace moxel
