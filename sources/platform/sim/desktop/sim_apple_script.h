// The simulated script system. It compiles just enough AppleScript to find the application a
// script is told to (`tell application "Name"` or `tell application id "bundle.id"`, the name
// being any text expression of string literals joined with `&` and `(character id N)`), so a
// script whose outside text was spliced in unescaped fails to compile here as it would on the
// real system. Each application answers through a responder set by the test, after a delay
// that keeps the asking queue busy on virtual time; a scripted Finder is there from the start.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/apple_script.h"
#include "platform/clock.h"
#include "platform/scheduler.h"

namespace moxel::sim {

// One script as an application receives it.
struct SimScriptCall {
  std::string source;
  std::vector<std::string> arguments;
  // The application as the script names it, decoded from its text expression.
  std::string application;
  bool byBundleID = false;
  // The rest of the source after the application's name.
  std::string statement;
};

// The Finder as scripts see it. It answers the two questions the system asks: the insertion
// location (the front window's folder, else the desktop) and the front window's target.
struct SimScriptedFinder {
  std::optional<std::filesystem::path> insertionLocation;
  // Absent: no Finder window is open.
  std::optional<std::filesystem::path> frontWindowTarget;
  // Every script fails with this (not allowed to send it Apple events, Finder not responding).
  std::optional<AppleScriptError> failure;
  // How long every answer takes.
  double delaySeconds = 0;
};

class SimAppleScript final : public AppleScript {
 public:
  using Responder = std::function<AppleScriptResult(const SimScriptCall&)>;

  // The Finder's insertion location starts as `desktop`, with no window open.
  SimAppleScript(Scheduler& scheduler, const Clock& clock, std::filesystem::path desktop);

  AppleScriptResult run(const AppleScriptRequest& request) override;

  // Scripts told to `application` (a name or a bundle identifier, as scripts write it) are
  // answered by `responder` after `delaySeconds`; a delay at or past the script's time-out makes
  // the script time out.
  void setResponder(std::string application, Responder responder, double delaySeconds = 0);
  void removeResponder(std::string_view application);
  SimScriptedFinder& finder() { return finder_; }

  struct Run {
    std::string source;
    std::vector<std::string> arguments;
    // Absent when the script did not compile.
    std::optional<std::string> application;
    double startedAtSeconds = 0;  // monotonic
    AppleScriptResult result;
  };
  // Every script run so far, oldest first.
  const std::vector<Run>& runs() const { return runs_; }

  // Reads one AppleScript text expression at the start of `source` (after blanks): string
  // literals with their backslash escapes, `(character id N)` and parentheses, joined with `&`.
  // Answers the text and sets `consumed` to the characters read; absent when no well-formed
  // expression starts there.
  static std::optional<std::string> parseText(std::string_view source, std::size_t& consumed);
  // The source's string literals, decoded, in order; absent when one is not closed or holds an
  // escape the script system does not know.
  static std::optional<std::vector<std::string>> stringLiterals(std::string_view source);

 private:
  struct Application {
    Responder responder;
    double delaySeconds = 0;
  };
  AppleScriptResult answer(const SimScriptCall& call, double timeoutSeconds);
  AppleScriptResult finderAnswer(const SimScriptCall& call) const;

  Scheduler& scheduler_;
  const Clock& clock_;
  SimScriptedFinder finder_;
  std::map<std::string, Application, std::less<>> applications_;
  std::vector<Run> runs_;
};

}  // namespace moxel::sim
