// Other programs edit note files too, so reading keeps whatever it does not understand: a block
// that is not a note header stays in the body, unknown header lines are kept for the next write,
// and files saved with carriage returns or a byte-order mark are read like ours.
#include "core/notes/note_file.h"

#include <nlohmann/json.hpp>

#include "core/notes/internet_date.h"
#include "core/text/character_properties.h"

namespace moxel {
namespace {

constexpr std::string_view kRule = "---";
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

std::string_view withoutCarriageReturn(std::string_view line) {
  while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

bool isRule(std::string_view line) {
  return trimSpacesAndTabs(withoutCarriageReturn(line)) == kRule;
}

bool isKnownKey(std::string_view key) {
  return key == "id" || key == "created" || key == "from" || key == "kind" || key == "app" ||
         key == "bundle" || key == "window" || key == "url";
}

// A key as front matter writes it: letters, digits, "_", "-" and ".", not opening with a
// punctuation mark, so list items, quotes and prose are not taken for keys.
bool isKey(std::string_view key) {
  if (key.empty()) return false;
  const auto isWordChar = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  };
  if (!isWordChar(key.front())) return false;
  for (char c : key) {
    if (!isWordChar(c) && c != '-' && c != '.') return false;
  }
  return true;
}

struct HeaderLine {
  std::string_view key;
  std::string_view value;
  std::string_view raw;
};

}  // namespace

std::string NoteFile::quote(std::string_view value) {
  return nlohmann::json(std::string(value))
      .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string NoteFile::unquote(std::string_view value) {
  if (value.empty() || value.front() != '"') return std::string(value);
  const auto decoded = nlohmann::json::parse(value, nullptr, false);
  if (decoded.is_discarded() || !decoded.is_string()) return std::string(value);
  return decoded.get<std::string>();
}

std::string NoteFile::render(const Note& note, const std::vector<std::string>& otherLines) {
  const NoteOrigin& origin = note.origin;
  std::string out;
  const auto bare = [&](std::string_view key, std::string_view value) {
    out += key;
    out += ": ";
    out += value;
    out += '\n';
  };
  const auto line = [&](std::string_view key, std::string_view value) { bare(key, quote(value)); };
  out += kRule;
  out += '\n';
  // Values of our own making, which never need quotes: tools that read front matter then see
  // the creation time as a date rather than text.
  bare("id", note.id.string());
  bare("created", internetDateTime(note.createdAt));
  line("from", origin.label());
  bare("kind", rawValue(origin.kind));
  if (origin.appName) line("app", *origin.appName);
  if (origin.bundleID) line("bundle", *origin.bundleID);
  if (origin.windowTitle && !origin.windowTitle->empty()) line("window", *origin.windowTitle);
  if (origin.url) line("url", *origin.url);
  for (const std::string& other : otherLines) {
    // Only single lines that cannot end the header.
    if (other.find('\n') != std::string::npos || isRule(other) ||
        withoutCarriageReturn(other).size() != other.size())
      continue;
    out += other;
    out += '\n';
  }
  out += kRule;
  out += "\n\n";
  out += note.text;
  return out;
}

std::optional<std::string> NoteFile::withId(std::string_view text, const Uuid& id) {
  // Only what the reader takes for a header's "id" line is changed.
  if (!parse(text).meta.id) return std::nullopt;
  std::string out;
  out.reserve(text.size() + 4);
  std::size_t at = text.find('\n') + 1;
  out.append(text.substr(0, at));
  while (at < text.size()) {
    const std::size_t newline = text.find('\n', at);
    const std::size_t end = newline == std::string_view::npos ? text.size() : newline;
    const std::string_view line = withoutCarriageReturn(text.substr(at, end - at));
    if (isRule(line)) break;
    const std::size_t colon = line.find(':');
    if (colon != std::string_view::npos && trimSpacesAndTabs(line.substr(0, colon)) == "id") {
      out.append(line.substr(0, colon + 1));
      out += ' ';
      out += id.string();
      out.append(text.substr(at + line.size(), end - at - line.size()));
    } else {
      out.append(text.substr(at, end - at));
    }
    if (newline != std::string_view::npos) out += '\n';
    at = end + 1;
  }
  if (at < text.size()) out.append(text.substr(at));
  return out;
}

NoteFile::Parsed NoteFile::parse(std::string_view text) {
  if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  Parsed all{Meta{}, std::string(text)};
  if (!text.starts_with("---\n") && !text.starts_with("---\r\n")) return all;

  // The header's lines, up to the closing rule.
  std::vector<HeaderLine> lines;
  std::size_t at = text.find('\n') + 1;
  std::optional<std::size_t> bodyStart;
  while (at < text.size()) {
    const std::size_t newline = text.find('\n', at);
    const std::size_t end = newline == std::string_view::npos ? text.size() : newline;
    const std::string_view raw = withoutCarriageReturn(text.substr(at, end - at));
    at = newline == std::string_view::npos ? text.size() : newline + 1;
    if (isRule(raw)) {
      bodyStart = at;
      break;
    }
    if (trimSpacesAndTabs(raw).empty()) continue;
    const std::size_t colon = raw.find(':');
    if (colon == std::string_view::npos) return all;
    const std::string_view key = trimSpacesAndTabs(raw.substr(0, colon));
    if (!isKey(key)) return all;
    lines.push_back({key, trimSpacesAndTabs(raw.substr(colon + 1)), raw});
  }
  if (!bodyStart || lines.empty()) return all;

  Parsed parsed;
  std::optional<std::string> id, created, kind, app, bundle, window, url;
  for (const HeaderLine& line : lines) {
    if (!isKnownKey(line.key)) {
      parsed.meta.otherLines.emplace_back(line.raw);
      continue;
    }
    std::string value = unquote(line.value);
    if (line.key == "id")
      id = std::move(value);
    else if (line.key == "created")
      created = std::move(value);
    else if (line.key == "kind")
      kind = std::move(value);
    else if (line.key == "app")
      app = std::move(value);
    else if (line.key == "bundle")
      bundle = std::move(value);
    else if (line.key == "window")
      window = std::move(value);
    else if (line.key == "url")
      url = std::move(value);
  }
  if (id) parsed.meta.id = Uuid::parse(*id);
  if (created) parsed.meta.created = parseInternetDateTime(*created);
  if (kind == "app")
    parsed.meta.origin.kind = NoteOrigin::Kind::app;
  else if (kind == "web")
    parsed.meta.origin.kind = NoteOrigin::Kind::web;
  parsed.meta.origin.appName = std::move(app);
  parsed.meta.origin.bundleID = std::move(bundle);
  parsed.meta.origin.windowTitle = std::move(window);
  parsed.meta.origin.url = std::move(url);

  std::string_view body = text.substr(*bodyStart);
  if (body.starts_with("\r\n"))
    body.remove_prefix(2);
  else if (body.starts_with('\n'))
    body.remove_prefix(1);
  parsed.body = std::string(body);
  return parsed;
}

}  // namespace moxel
