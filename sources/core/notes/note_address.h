// Just enough of an address parser for the notes: a page's host for a label, a document's file
// name, and whether an answer from a browser is a page address at all.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace moxel {

struct AddressParts {
  std::string scheme;  // as written
  bool hasAuthority = false;
  std::string userInfo;  // without its "@"
  std::string host;      // as written, percent escapes kept; IPv6 without brackets
  std::string path;      // as written
};

// Absent when the text has no valid scheme or holds white space or control characters.
std::optional<AddressParts> parseAddress(std::string_view text);
// An http or https address with a host, or a file address.
bool isPageAddress(std::string_view text);
// The address without its user name and password.
std::string withoutUserInfo(std::string_view text);
// The last non-empty path component, percent escapes decoded ("/" for the root path).
std::optional<std::string> lastPathComponent(const AddressParts& address);

}  // namespace moxel
