// Running AppleScript: the way to ask the Finder which folder a window shows and a browser which
// page it has open. A script sends Apple events to another application, which may refuse, be
// busy or not answer at all, so the caller's queue waits until it has an answer or the time-out.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace moxel {

struct AppleScriptError {
  std::string message;
  int number = 0;
  friend bool operator==(const AppleScriptError&, const AppleScriptError&) = default;
};

enum class AppleScriptStatus {
  success,
  // The script did not compile, or it or its target reported an error.
  failed,
  // The target did not answer within the time-out.
  timedOut,
};

struct AppleScriptResult {
  AppleScriptStatus status = AppleScriptStatus::failed;
  // On success, the result's text value; absent when the result has none.
  std::optional<std::string> text;
  // On failure or time-out, what the script system reported.
  AppleScriptError error;

  static AppleScriptResult success(std::optional<std::string> text) {
    return {AppleScriptStatus::success, std::move(text), {}};
  }
  static AppleScriptResult failure(std::string message, int number) {
    return {AppleScriptStatus::failed, std::nullopt, {std::move(message), number}};
  }
  static AppleScriptResult timeout() {
    return {AppleScriptStatus::timedOut, std::nullopt, {"AppleEvent timed out.", kTimedOutNumber}};
  }
  bool ok() const { return status == AppleScriptStatus::success; }

  // The script system's own numbers for the common failures.
  static constexpr int kTimedOutNumber = -1712;
  static constexpr int kSyntaxErrorNumber = -2741;
};

struct AppleScriptRequest {
  // The platform's default wait for an Apple event's answer.
  static constexpr double kDefaultTimeoutSeconds = 120;

  std::string source;
  // Handed to the script's run handler as a list of texts (`on run argv`), never parsed as
  // source, so outside text can travel here unescaped.
  std::vector<std::string> arguments{};
  double timeoutSeconds = kDefaultTimeoutSeconds;
};

class AppleScript {
 public:
  virtual ~AppleScript() = default;

  // Compiles and runs the script on the caller's queue, which waits until it has finished.
  virtual AppleScriptResult run(const AppleScriptRequest& request) = 0;
};

}  // namespace moxel
