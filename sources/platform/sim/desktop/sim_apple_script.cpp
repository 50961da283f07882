// A script is first compiled (its string literals must all close and hold only known escapes),
// then sent to its application. The Finder's answers follow the real one's: folders come back
// as POSIX paths ending in a slash, and asking for the front window with none open is the
// error the real Finder gives.
#include "platform/sim/desktop/sim_apple_script.h"

#include <cctype>
#include <cstdint>

#include "core/text/utf8.h"

namespace moxel::sim {

namespace {

constexpr int kCannotGetNumber = -1728;
constexpr int kNotUnderstoodNumber = -1708;

void skipBlanks(std::string_view text, std::size_t& at) {
  while (at < text.size() &&
         (text[at] == ' ' || text[at] == '\t' || text[at] == '\n' || text[at] == '\r')) {
    ++at;
  }
}

bool takeWord(std::string_view text, std::size_t& at, std::string_view word) {
  std::size_t probe = at;
  skipBlanks(text, probe);
  if (text.substr(probe, word.size()) != word) return false;
  const std::size_t end = probe + word.size();
  if (end < text.size() &&
      (std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '_')) {
    return false;
  }
  at = end;
  return true;
}

// One string literal starting at `at` (on its opening quote).
std::optional<std::string> literal(std::string_view text, std::size_t& at) {
  if (at >= text.size() || text[at] != '"') return std::nullopt;
  std::string out;
  for (std::size_t i = at + 1; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"') {
      at = i + 1;
      return out;
    }
    if (c != '\\') {
      out += c;
      continue;
    }
    if (++i >= text.size()) return std::nullopt;
    switch (text[i]) {
      case '"':
        out += '"';
        break;
      case '\\':
        out += '\\';
        break;
      case 'n':
        out += '\n';
        break;
      case 'r':
        out += '\r';
        break;
      case 't':
        out += '\t';
        break;
      default:
        return std::nullopt;
    }
  }
  return std::nullopt;
}

std::optional<std::string> textTerm(std::string_view text, std::size_t& at);

std::optional<std::string> textExpression(std::string_view text, std::size_t& at) {
  auto value = textTerm(text, at);
  if (!value) return std::nullopt;
  for (;;) {
    std::size_t probe = at;
    skipBlanks(text, probe);
    if (probe >= text.size() || text[probe] != '&') return value;
    ++probe;
    auto next = textTerm(text, probe);
    if (!next) return std::nullopt;
    *value += *next;
    at = probe;
  }
}

std::optional<std::string> textTerm(std::string_view text, std::size_t& at) {
  std::size_t probe = at;
  skipBlanks(text, probe);
  if (probe >= text.size()) return std::nullopt;
  if (text[probe] == '"') {
    auto value = literal(text, probe);
    if (value) at = probe;
    return value;
  }
  if (text[probe] != '(') return std::nullopt;
  ++probe;
  std::optional<std::string> value;
  std::size_t inner = probe;
  if (takeWord(text, inner, "character") && takeWord(text, inner, "id")) {
    skipBlanks(text, inner);
    std::uint32_t code = 0;
    std::size_t digits = 0;
    while (inner < text.size() && std::isdigit(static_cast<unsigned char>(text[inner])) &&
           digits < 8) {
      code = code * 10 + std::uint32_t(text[inner] - '0');
      ++inner;
      ++digits;
    }
    if (digits == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return std::nullopt;
    value.emplace();
    appendUtf8(char32_t(code), *value);
    probe = inner;
  } else {
    value = textExpression(text, probe);
    if (!value) return std::nullopt;
  }
  skipBlanks(text, probe);
  if (probe >= text.size() || text[probe] != ')') return std::nullopt;
  at = probe + 1;
  return value;
}

std::string posixFolderPath(const std::filesystem::path& folder) {
  std::string text = folder.string();
  if (text.empty() || text.back() != '/') text += '/';
  return text;
}

}  // namespace

SimAppleScript::SimAppleScript(Scheduler& scheduler, const Clock& clock,
                               std::filesystem::path desktop)
    : scheduler_(scheduler), clock_(clock) {
  finder_.insertionLocation = std::move(desktop);
}

std::optional<std::string> SimAppleScript::parseText(std::string_view source,
                                                     std::size_t& consumed) {
  std::size_t at = 0;
  auto value = textExpression(source, at);
  if (value) consumed = at;
  return value;
}

std::optional<std::vector<std::string>> SimAppleScript::stringLiterals(std::string_view source) {
  std::vector<std::string> found;
  for (std::size_t at = 0; at < source.size();) {
    if (source[at] != '"') {
      ++at;
      continue;
    }
    auto value = literal(source, at);
    if (!value) return std::nullopt;
    found.push_back(std::move(*value));
  }
  return found;
}

void SimAppleScript::setResponder(std::string application, Responder responder,
                                  double delaySeconds) {
  applications_.insert_or_assign(std::move(application),
                                 Application{std::move(responder), delaySeconds});
}

void SimAppleScript::removeResponder(std::string_view application) {
  if (auto found = applications_.find(application); found != applications_.end()) {
    applications_.erase(found);
  }
}

AppleScriptResult SimAppleScript::run(const AppleScriptRequest& request) {
  Run record{request.source, request.arguments, std::nullopt, clock_.monotonicSeconds(), {}};

  std::optional<SimScriptCall> call;
  if (stringLiterals(request.source)) {
    const std::string_view source = request.source;
    std::size_t at = 0;
    if (takeWord(source, at, "tell") && takeWord(source, at, "application")) {
      const bool byID = takeWord(source, at, "id");
      std::size_t consumed = 0;
      if (auto name = parseText(source.substr(at), consumed)) {
        std::size_t rest = at + consumed;
        skipBlanks(source, rest);
        call = SimScriptCall{request.source, request.arguments, std::move(*name), byID,
                             std::string(source.substr(rest))};
      }
    }
  }
  if (!call) {
    record.result = AppleScriptResult::failure("Expected end of line but found unknown token.",
                                               AppleScriptResult::kSyntaxErrorNumber);
  } else {
    record.application = call->application;
    record.result = answer(*call, request.timeoutSeconds);
  }
  runs_.push_back(record);
  return record.result;
}

AppleScriptResult SimAppleScript::answer(const SimScriptCall& call, double timeoutSeconds) {
  const bool isFinder = (!call.byBundleID && call.application == "Finder") ||
                        (call.byBundleID && call.application == "com.apple.finder");
  double delay = 0;
  Responder responder;
  if (isFinder) {
    delay = finder_.delaySeconds;
  } else if (auto found = applications_.find(call.application); found != applications_.end()) {
    delay = found->second.delaySeconds;
    responder = found->second.responder;
  } else {
    return AppleScriptResult::failure("Can’t get application \"" + call.application + "\".",
                                      kCannotGetNumber);
  }
  if (delay >= timeoutSeconds) {
    scheduler_.block(timeoutSeconds);
    return AppleScriptResult::timeout();
  }
  if (delay > 0) scheduler_.block(delay);
  return isFinder ? finderAnswer(call) : responder(call);
}

AppleScriptResult SimAppleScript::finderAnswer(const SimScriptCall& call) const {
  if (finder_.failure) {
    return AppleScriptResult::failure(finder_.failure->message, finder_.failure->number);
  }
  const std::string_view statement = call.statement;
  if (statement.find("insertion location") != std::string_view::npos) {
    if (!finder_.insertionLocation) {
      return AppleScriptResult::failure("Finder got an error: Can’t get insertion location.",
                                        kCannotGetNumber);
    }
    return AppleScriptResult::success(posixFolderPath(*finder_.insertionLocation));
  }
  if (statement.find("target of front Finder window") != std::string_view::npos) {
    if (!finder_.frontWindowTarget) {
      return AppleScriptResult::failure("Finder got an error: Can’t get Finder window 1.",
                                        kCannotGetNumber);
    }
    return AppleScriptResult::success(posixFolderPath(*finder_.frontWindowTarget));
  }
  return AppleScriptResult::failure("Finder got an error: Can’t continue.", kNotUnderstoodNumber);
}

}  // namespace moxel::sim
