// The Finder as the system asks it things: which folder the front window shows, where new files
// would go. Questions go as AppleScript, which may fail or hang, so every answer may be absent.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/apple_script.h"
#include "platform/system_log.h"

namespace moxel {

class Finder {
 public:
  static constexpr std::string_view bundleID = "com.apple.finder";

  Finder(AppleScript& scripts, SystemLog& log);

  // Runs the script and answers its text result. Absent when the script fails or times out
  // (logged as "[MoxelCursor] AppleScript error: " with the script system's message and number,
  // always, whatever MOXEL_DEBUG says) and when the result is no text or empty (not logged).
  // Outside text goes in `arguments` or through appleScriptStringLiteral, never spliced raw.
  // A script to another application that may hang gets a deadline of its own.
  std::optional<std::string> runAppleScript(
      std::string_view source, std::vector<std::string> arguments = {},
      double timeoutSeconds = AppleScriptRequest::kDefaultTimeoutSeconds);

 private:
  AppleScript& scripts_;
  SystemLog& log_;
};

}  // namespace moxel
