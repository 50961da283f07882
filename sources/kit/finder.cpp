// Script failures are logged whole: a Finder that refuses Apple events or has no window is
// exactly what someone looking at a failed delivery needs to see.
#include "kit/finder.h"

#include "kit/moxel_log.h"

namespace moxel {

Finder::Finder(AppleScript& scripts, SystemLog& log) : scripts_(scripts), log_(log) {}

std::optional<std::string> Finder::runAppleScript(std::string_view source,
                                                  std::vector<std::string> arguments,
                                                  double timeoutSeconds) {
  AppleScriptResult result =
      scripts_.run(AppleScriptRequest{std::string(source), std::move(arguments), timeoutSeconds});
  if (!result.ok()) {
    logDiagnostic(log_, "AppleScript error: " + result.error.message + " (" +
                            std::to_string(result.error.number) + ")");
    return std::nullopt;
  }
  if (!result.text || result.text->empty()) return std::nullopt;
  return std::move(result.text);
}

}  // namespace moxel
