// A note's title and file name follow its first line, so they change as the user types; a
// place's label is what the menu and the note window show of where the note was made.
#include "core/notes/note.h"

#include <unicode/regex.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <memory>
#include <vector>

#include "core/notes/note_address.h"
#include "core/notes/note_text.h"

namespace moxel {
namespace {

constexpr std::size_t kTitleCharacters = 48;
constexpr std::string_view kEllipsis = "…";

// Lines cut at line feeds; a line feed right after a carriage return belongs to it and cuts
// nothing, as the two are one character. Empty pieces are dropped.
std::vector<std::string_view> titleLines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\n' || (i > 0 && text[i - 1] == '\r')) continue;
    if (i > start) lines.push_back(text.substr(start, i - start));
    start = i + 1;
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

// One leading heading, bullet (with an optional task box), ordered-list or quote marker.
std::string withoutLeadingMarker(std::string_view line) {
  UErrorCode status = U_ZERO_ERROR;
  static constexpr char16_t kPattern[] = uR"(^(#{1,6}\s+|[-*+]\s+(\[[ xX]\]\s+)?|\d+[.)]\s+|>\s*))";
  const icu::UnicodeString subject =
      icu::UnicodeString::fromUTF8(icu::StringPiece(line.data(), std::int32_t(line.size())));
  std::unique_ptr<icu::RegexPattern> pattern(
      icu::RegexPattern::compile(icu::UnicodeString(kPattern), 0, status));
  if (U_FAILURE(status)) return std::string(line);
  std::unique_ptr<icu::RegexMatcher> matcher(pattern->matcher(subject, status));
  if (U_FAILURE(status) || !matcher->lookingAt(status) || U_FAILURE(status))
    return std::string(line);
  const std::int32_t end = matcher->end(status);
  if (U_FAILURE(status) || end <= 0) return std::string(line);
  // The marker is ASCII and white space; cut the same code points off the UTF-8 text.
  const std::int32_t codePoints = subject.countChar32(0, end);
  std::size_t at = 0;
  for (std::int32_t i = 0; i < codePoints && at < line.size(); ++i) notetext::decodeAt(line, at);
  return std::string(line.substr(at));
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
  const auto type = u_charType(UChar32(c));
  return type == U_CONTROL_CHAR || type == U_FORMAT_CHAR;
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
  return notetext::trimWhitespaceAndNewlines(text).empty();
}

std::string Note::title() const {
  // A line of carriage returns is no title, however the line breaks fall.
  if (isBlank()) return "Empty note";
  for (std::string_view line : titleLines(text)) {
    const std::string_view trimmed = notetext::trimSpacesAndTabs(line);
    if (trimmed.empty()) continue;
    std::string candidate = withoutEmphasis(withoutLeadingMarker(trimmed));
    if (candidate.empty()) candidate = std::string(trimmed);
    if (notetext::graphemeCount(candidate) <= kTitleCharacters) return candidate;
    return std::string(notetext::firstGraphemes(candidate, kTitleCharacters - 1)) +
           std::string(kEllipsis);
  }
  return "Empty note";
}

std::string Note::fileStem() const {
  if (isBlank()) return "Untitled";
  const std::string title = this->title();
  std::string stem;
  stem.reserve(title.size());
  std::size_t at = 0;
  while (at < title.size()) {
    const char32_t c = notetext::decodeAt(title, at);
    if (c == U'…' || c == U':') continue;
    if (c == U'/' || c == U'\\' || c == U'\n' || c == U'\r' || c == U'\t' || isUnsafeInName(c)) {
      stem += '-';
    } else {
      notetext::appendUtf8(stem, c);
    }
  }
  std::string_view trimmed =
      notetext::trimSpacesAndTabs(notetext::prefixWithinBytes(stem, kMaxFileStemBytes));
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
