// The simulated preferences file's format, apart from the store that keeps it on disk, so the
// reader can be fed any bytes at all (by tests and by the fuzzer) without a file system.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/user_defaults.h"

namespace moxel::sim {

using DefaultsDomain = std::map<std::string, DefaultsValue, std::less<>>;

struct DefaultsFileContents {
  std::map<std::string, DefaultsDomain, std::less<>> domains;
  // What this system cannot read (a value of a type it does not know, or of the wrong shape),
  // each as the JSON text it had, so it is written back exactly as it was: the file is shared
  // with other programs, and their entries are not ours to drop.
  std::map<std::string, std::map<std::string, std::string, std::less<>>, std::less<>> keptEntries;
  // Domains that are not an object of keys, kept the same way.
  std::map<std::string, std::string, std::less<>> keptDomains;
  // The text each value in `domains` was read from. A value nobody has set since is written
  // back as these very bytes, so reading and saving never respells what another program wrote
  // (a number too long for a double, an escape). Whoever changes a value drops its text here.
  std::map<std::string, std::map<std::string, std::string, std::less<>>, std::less<>> readTexts;
};

struct DefaultsFileReading {
  // Absent when the text is not a file of domains at all.
  std::optional<DefaultsFileContents> contents;
  // Why the text could not be read, when it could not.
  std::string problem;
  // "domain: key" for each entry kept unread, and "domain" for each domain kept unread.
  std::vector<std::string> skipped;
};

// Never throws: any text gives either contents or a problem. Any JSON document is read, even
// one with a number past the range of a double: such a value is one that cannot be used.
DefaultsFileReading readDefaultsFile(std::string_view text);

// The file's text for `contents`, with the kept entries as they were read. Never throws.
std::string writeDefaultsFile(const DefaultsFileContents& contents);

}  // namespace moxel::sim
