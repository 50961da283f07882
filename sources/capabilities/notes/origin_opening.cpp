// Files the Finder would run when opened (scripts it hands to a terminal or an interpreter) are
// treated as executables whatever their permission bits say.
#include "capabilities/notes/origin_opening.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

namespace moxel {
namespace {

std::string lowercase(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

std::string schemeOf(const std::string& url) {
  const auto colon = url.find(':');
  if (colon == std::string::npos || colon == 0) return {};
  for (std::size_t i = 0; i < colon; ++i) {
    const auto c = static_cast<unsigned char>(url[i]);
    const bool ok =
        std::isalpha(c) || (i > 0 && (std::isdigit(c) || c == '+' || c == '-' || c == '.'));
    if (!ok) return {};
  }
  return lowercase(url.substr(0, colon));
}

// An address a browser can be handed: "http" or "https" with a host, printable ASCII only.
bool isWebAddress(const std::string& url) {
  const std::string scheme = schemeOf(url);
  if (scheme != "http" && scheme != "https") return false;
  const std::string_view rest = std::string_view(url).substr(scheme.size() + 1);
  if (rest.substr(0, 2) != "//" || rest.size() <= 2 || rest[2] == '/') return false;
  return std::all_of(url.begin(), url.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return u > 0x20 && u < 0x7f && c != '"' && c != '<' && c != '>' && c != '\\' && c != '`' &&
           c != '{' && c != '}' && c != '|' && c != '^';
  });
}

}  // namespace

bool runsWhenOpened(const std::string& path) {
  static constexpr std::array<std::string_view, 9> extensions = {
      ".app",      ".command", ".tool",        ".sh",    ".terminal",
      ".workflow", ".scpt",    ".applescript", ".action"};
  const std::string lower = lowercase(path);
  std::string_view trimmed = lower;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.remove_suffix(1);
  return std::any_of(extensions.begin(), extensions.end(),
                     [&](std::string_view e) { return trimmed.ends_with(e); });
}

namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A document the workspace may open, or what it does with anything else.
OriginOpening openOrReveal(const std::string& url, const std::string& path,
                           const std::optional<std::string>& applicationPath,
                           const std::function<FileKind(const std::string&)>& kindOf) {
  const FileKind kind = kindOf(path);
  if (kind == FileKind::missing) return {};
  const bool safe = kind == FileKind::document && !runsWhenOpened(path);
  if (!safe) return {OriginOpening::Action::reveal, path, {}};
  if (applicationPath) return {OriginOpening::Action::openWithApplication, url, *applicationPath};
  return {OriginOpening::Action::openAddress, url, {}};
}

}  // namespace

std::optional<std::string> filePathOfURL(const std::string& url) {
  if (schemeOf(url) != "file") return std::nullopt;
  std::string_view rest = std::string_view(url).substr(5);
  if (rest.substr(0, 2) == "//") {
    rest.remove_prefix(2);
    const auto slash = rest.find('/');
    if (slash == std::string_view::npos) return std::nullopt;
    const std::string_view host = rest.substr(0, slash);
    if (!host.empty() && lowercase(std::string(host)) != "localhost") return std::nullopt;
    rest.remove_prefix(slash);
  }
  if (rest.empty() || rest.front() != '/') return std::nullopt;
  const auto end = rest.find_first_of("?#");
  rest = rest.substr(0, end);
  std::string path;
  for (std::size_t i = 0; i < rest.size(); ++i) {
    if (rest[i] == '%') {
      if (i + 2 >= rest.size()) return std::nullopt;
      const int hi = hexValue(rest[i + 1]), lo = hexValue(rest[i + 2]);
      if (hi < 0 || lo < 0 || (hi == 0 && lo == 0)) return std::nullopt;
      path += static_cast<char>(hi * 16 + lo);
      i += 2;
    } else {
      path += rest[i];
    }
  }
  return path;
}

OriginOpening planOriginOpening(const NoteOrigin& origin,
                                const std::optional<std::string>& applicationPath,
                                const std::string& desktopFolder,
                                const std::function<FileKind(const std::string&)>& kindOf) {
  using Action = OriginOpening::Action;
  switch (origin.kind) {
    case NoteOrigin::Kind::desktop:
      return {Action::openFolder, desktopFolder, {}};
    case NoteOrigin::Kind::app: {
      if (!applicationPath) return {};
      if (origin.url) {
        if (const auto path = filePathOfURL(*origin.url))
          return openOrReveal(*origin.url, *path, applicationPath, kindOf);
      }
      return {Action::launchApplication, {}, *applicationPath};
    }
    case NoteOrigin::Kind::web: {
      if (!origin.url) return {};
      if (isWebAddress(*origin.url)) {
        if (applicationPath) return {Action::openWithApplication, *origin.url, *applicationPath};
        return {Action::openAddress, *origin.url, {}};
      }
      if (const auto path = filePathOfURL(*origin.url))
        return openOrReveal(*origin.url, *path, applicationPath, kindOf);
      return {};
    }
  }
  return {};
}

}  // namespace moxel
