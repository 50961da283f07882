// A note's title and file name follow its first line, so they change as the user types; a
// place's label is what the menu and the note window show of where the note was made.
#include "core/notes/note.h"

#include <stdexcept>
#include <vector>

#include "core/notes/note_address.h"
#include "core/text/character_properties.h"
#include "core/text/regex.h"
#include "core/text/text_boundaries.h"
#include "core/text/utf8.h"

namespace moxel {
namespace {

constexpr std::size_t kTitleCharacters = 48;
constexpr std::string_view kEllipsis = "…";

// How many bytes of line end begin at `i`: a line feed, a carriage return (with the line feed
// after it, the two ending one line), a vertical tab, a form feed, or the next-line, line and
// paragraph separators; 0 when no line ends there.
std::size_t lineEndAt(std::string_view text, std::size_t i) {
  const auto byte = [&](std::size_t at) {
    return at < text.size() ? static_cast<unsigned char>(text[at]) : 0u;
  };
  switch (byte(i)) {
    case '\r':
      return byte(i + 1) == '\n' ? 2 : 1;
    case '\n':
    case '\v':
    case '\f':
      return 1;
    case 0xC2:
      return byte(i + 1) == 0x85 ? 2 : 0;
    case 0xE2:
      return byte(i + 1) == 0x80 && (byte(i + 2) == 0xA8 || byte(i + 2) == 0xA9) ? 3 : 0;
    default:
      return 0;
  }
}

// A line of three or more "-", "*" or "_" (all one of them, spaces and tabs between allowed):
// Markdown's rule, which says nothing, and the opening line of a header that never closes.
bool isRuleLine(std::string_view line) {
  char mark = 0;
  std::size_t marks = 0;
  for (const char c : line) {
    if (c == ' ' || c == '\t') continue;
    if (c != '-' && c != '*' && c != '_') return false;
    if (mark != 0 && c != mark) return false;
    mark = c;
    ++marks;
  }
  return marks >= 3;
}

// The first line that holds more than spaces and tabs, trimmed of them, passing over rules when
// a line with words follows. Lines end at every line end other programs write, so a title never
// holds one, which a menu would draw as a box. Only the text up to that line is looked at,
// however long the note.
std::string_view firstFilledLine(std::string_view text) {
  std::string_view firstRule;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= text.size();) {
    const std::size_t end = i < text.size() ? lineEndAt(text, i) : 1;
    if (end == 0) {
      ++i;
      continue;
    }
    const std::string_view trimmed = trimSpacesAndTabs(text.substr(start, i - start));
    if (!trimmed.empty() && !isRuleLine(trimmed)) return trimmed;
    if (!trimmed.empty() && firstRule.empty()) firstRule = trimmed;
    i += end;
    start = i;
  }
  return firstRule;
}

// One leading heading, bullet (with an optional task box), ordered-list or quote marker; the
// pattern is compiled once for the process.
std::string withoutLeadingMarker(std::string_view line) {
  static const Regex marker = [] {
    std::optional<Regex> compiled =
        Regex::compile(R"(^(#{1,6}\s+|[-*+]\s+(\[[ xX]\]\s+)?|\d+[.)]\s+|>\s*))");
    if (!compiled) throw std::logic_error("title marker pattern does not compile");
    return std::move(*compiled);
  }();
  const std::u16string subject = toUtf16(line);
  const std::optional<RegexMatch> match = marker.firstMatch(subject);
  if (!match || match->range().location != 0 || match->range().end() == 0) return std::string(line);
  return std::string(line.substr(utf8OffsetOfUtf16Index(line, match->range().end())));
}

std::string withoutEmphasis(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c != '*' && c != '_' && c != '`' && c != '~') out += c;
  }
  return out;
}

// Control and format characters would give names the file system refuses or names that read
// differently from what they are (a right-to-left override); joiners stay, as emoji need them.
bool isUnsafeInName(char32_t c) {
  if (c == 0x200C || c == 0x200D) return false;
  if (c >= 0xE0020 && c <= 0xE007F) return false;  // tags of flag emoji
  return isControlOrFormat(c);
}

bool isDesktop(const NoteOrigin& origin) {
  return origin.kind == NoteOrigin::Kind::desktop;
}

}  // namespace

std::string_view rawValue(NoteOrigin::Kind kind) {
  switch (kind) {
    case NoteOrigin::Kind::desktop:
      return "desktop";
    case NoteOrigin::Kind::app:
      return "app";
    case NoteOrigin::Kind::web:
      return "web";
  }
  return "desktop";
}

std::optional<NoteOrigin::Kind> kindFromRawValue(std::string_view raw) {
  if (raw == "desktop") return NoteOrigin::Kind::desktop;
  if (raw == "app") return NoteOrigin::Kind::app;
  if (raw == "web") return NoteOrigin::Kind::web;
  return std::nullopt;
}

bool Note::isBlank() const {
  return trimWhitespace(text).empty();
}

std::string Note::title() const {
  // A line of carriage returns is no title, however the line breaks fall.
  if (isBlank()) return "Empty note";
  const std::string_view trimmed = firstFilledLine(text);
  if (trimmed.empty()) return "Empty note";
  std::string candidate = withoutEmphasis(withoutLeadingMarker(trimmed));
  if (candidate.empty()) candidate = std::string(trimmed);
  if (graphemeCount(candidate) <= kTitleCharacters) return candidate;
  return graphemePrefix(candidate, kTitleCharacters - 1) + std::string(kEllipsis);
}

std::string Note::fileStem() const {
  if (isBlank()) return "Untitled";
  const std::string title = this->title();
  std::string stem;
  stem.reserve(title.size());
  std::size_t at = 0;
  while (at < title.size()) {
    const char32_t c = decodeUtf8(title, at);
    if (c == U'…' || c == U':') continue;
    if (c == U'/' || c == U'\\' || c == U'\n' || c == U'\r' || c == U'\t' || isUnsafeInName(c)) {
      stem += '-';
    } else {
      appendUtf8(c, stem);
    }
  }
  std::string_view trimmed = trimSpacesAndTabs(graphemePrefixWithinBytes(stem, kMaxFileStemBytes));
  while (!trimmed.empty() && trimmed.front() == '.') trimmed.remove_prefix(1);
  if (trimmed.empty()) return "Untitled";
  return std::string(trimmed);
}

std::string NoteOrigin::label() const {
  if (url) {
    if (const auto address = parseAddress(*url); address && address->scheme == "file") {
      if (auto name = lastPathComponent(*address); name && !name->empty()) return *name;
    }
  }
  switch (kind) {
    case Kind::desktop:
      return "Desktop";
    case Kind::app:
      return appName.value_or("App");
    case Kind::web: {
      if (url) {
        if (const auto address = parseAddress(*url); address && !address->host.empty()) {
          std::string_view host = address->host;
          if (host.starts_with("www.")) host.remove_prefix(4);
          return std::string(host);
        }
      }
      return appName.value_or("Web");
    }
  }
  return "Desktop";
}

std::string NoteOrigin::detail() const {
  std::vector<std::string_view> items;
  if (!isDesktop(*this) && appName) items.push_back(*appName);
  if (windowTitle && !windowTitle->empty()) items.push_back(*windowTitle);
  if (url) items.push_back(*url);
  if (items.empty()) return label();
  std::string out;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += '\n';
    out += items[i];
  }
  return out;
}

}  // namespace moxel
