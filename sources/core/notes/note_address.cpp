// Addresses come from other applications; nothing here trusts their shape.
#include "core/notes/note_address.h"

#include <cctype>

#include "core/text/utf8.h"

namespace moxel {
namespace {

bool isSchemeChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Where the authority ends and the rest of the address begins.
std::size_t authorityEnd(std::string_view text, std::size_t from) {
  const std::size_t end = text.find_first_of("/?#", from);
  return end == std::string_view::npos ? text.size() : end;
}

}  // namespace

std::optional<AddressParts> parseAddress(std::string_view text) {
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte == 0x7F) return std::nullopt;
  }
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos || colon == 0 ||
      !std::isalpha(static_cast<unsigned char>(text[0])))
    return std::nullopt;
  for (std::size_t i = 0; i < colon; ++i) {
    if (!isSchemeChar(text[i])) return std::nullopt;
  }
  AddressParts parts;
  parts.scheme = std::string(text.substr(0, colon));
  std::size_t at = colon + 1;
  if (text.substr(at, 2) == "//") {
    parts.hasAuthority = true;
    at += 2;
    const std::size_t end = authorityEnd(text, at);
    std::string_view authority = text.substr(at, end - at);
    if (const std::size_t atSign = authority.rfind('@'); atSign != std::string_view::npos) {
      parts.userInfo = std::string(authority.substr(0, atSign));
      authority.remove_prefix(atSign + 1);
    }
    if (!authority.empty() && authority.front() == '[') {
      const std::size_t close = authority.find(']');
      if (close == std::string_view::npos) return std::nullopt;
      parts.host = std::string(authority.substr(1, close - 1));
    } else {
      parts.host = std::string(authority.substr(0, authority.find(':')));
    }
    at = end;
  }
  const std::size_t pathEnd = text.find_first_of("?#", at);
  parts.path =
      std::string(text.substr(at, pathEnd == std::string_view::npos ? text.npos : pathEnd - at));
  return parts;
}

bool isPageAddress(std::string_view text) {
  const auto parts = parseAddress(text);
  if (!parts) return false;
  if (parts->scheme == "http" || parts->scheme == "https") return !parts->host.empty();
  return parts->scheme == "file";
}

std::string withoutUserInfo(std::string_view text) {
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos || text.substr(colon + 1, 2) != "//")
    return std::string(text);
  const std::size_t start = colon + 3;
  const std::size_t end = authorityEnd(text, start);
  const std::size_t atSign = text.substr(start, end - start).rfind('@');
  if (atSign == std::string_view::npos) return std::string(text);
  return std::string(text.substr(0, start)) + std::string(text.substr(start + atSign + 1));
}

std::optional<std::string> lastPathComponent(const AddressParts& address) {
  std::string_view path = address.path;
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  if (path.empty()) return std::nullopt;
  if (path == "/") return std::string("/");
  const std::string_view component = path.substr(path.rfind('/') + 1);
  std::string decoded;
  for (std::size_t i = 0; i < component.size(); ++i) {
    if (component[i] == '%' && i + 2 < component.size() && hexValue(component[i + 1]) >= 0 &&
        hexValue(component[i + 2]) >= 0) {
      decoded += char(hexValue(component[i + 1]) * 16 + hexValue(component[i + 2]));
      i += 2;
    } else {
      decoded += component[i];
    }
  }
  // Escapes that do not spell UTF-8 text leave the component as written.
  if (!isValidUtf8(decoded)) return std::string(component);
  return decoded;
}

}  // namespace moxel
