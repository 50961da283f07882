// The paste job's decisions, and the quoting of a path pasted at a shell prompt.
#include "core/paste_policy.h"

#include <cstddef>

#include "core/text/utf8.h"

namespace moxel::PastePolicy {

MouseUpStep mouseUpStep(double elapsed, bool buttonsDown) {
  return !buttonsDown || elapsed >= mouseUpTimeout ? MouseUpStep::proceed : MouseUpStep::wait;
}

MouseUpStep TerminalSettle::step(double elapsed, bool buttonsDown, double sinceMouseUp,
                                 std::optional<double> sinceClipboardChange) const {
  if (elapsed >= timeout) return MouseUpStep::proceed;
  if (buttonsDown) return MouseUpStep::wait;
  if (sinceMouseUp < afterMouseUp) return MouseUpStep::wait;
  if (!sinceClipboardChange || *sinceClipboardChange >= clipboardQuiet) {
    return MouseUpStep::proceed;
  }
  return MouseUpStep::wait;
}

bool needsActivation(std::optional<ProcessId> target, std::optional<ProcessId> frontmost) {
  return target && *target > 0 && (!frontmost || *frontmost != *target);
}

KeyRoute keyRoute(std::optional<ProcessId> target, std::optional<ProcessId> frontmost) {
  // With no frontmost application known the session is the only sure way in, although the
  // target still has to be brought forward.
  if (target && *target > 0 && frontmost && *frontmost != *target) {
    return KeyRoute::process(*target);
  }
  return KeyRoute::session();
}

OverwriteStep overwriteStep(double sinceSend, int reads, int rewrites, bool isTerminal) {
  if (sinceSend >= overwriteWindow) return OverwriteStep::leave;
  // A terminal copies its selection after reading the paste; that new content is the job's to
  // restore over, not the user's.
  if (reads >= 1) return isTerminal ? OverwriteStep::adopt : OverwriteStep::leave;
  return rewrites < maxRewrites ? OverwriteStep::rewrite : OverwriteStep::leave;
}

bool useRememberedClipboard(std::optional<ChangeCount> rememberedCount, ChangeCount currentCount,
                            std::optional<double> age) {
  if (!rememberedCount || !age) return false;
  if (*rememberedCount == currentCount) return true;
  return *age <= rememberedClipboardMaxAge;
}

OutcomeRules::OutcomeRules(bool targetHasProbe, bool targetIsCanvas)
    : hasProbe(targetHasProbe),
      noReadTimeout(targetIsCanvas ? 1.0 : 1.6),
      isCanvas(targetIsCanvas) {}

Outcome OutcomeRules::evaluate(double elapsed, int reads, bool probeChanged) const {
  if (probeChanged) return Outcome::accepted;
  if (!hasProbe) {
    if (reads >= 1 && elapsed >= readSettle) return Outcome::accepted;
    if (elapsed >= noReadTimeout) return Outcome::failed;
    return Outcome::pending;
  }
  // Where a probe watches the field, a read without a visible change means the target refused
  // the contents.
  if (reads == 0 && elapsed >= noReadTimeout) return Outcome::failed;
  if (elapsed >= probeTimeout) return reads >= 1 ? Outcome::rejected : Outcome::failed;
  return Outcome::pending;
}

RestoreStep RestoreRules::step(double sinceSend, std::optional<double> sinceLastRead,
                               bool pasteboardUnchanged) const {
  // Someone else owns the pasteboard now; putting the old snapshot back would lose their copy.
  if (!pasteboardUnchanged) return RestoreStep::abandon;
  if (!sinceLastRead) return sinceSend >= noReadDelay ? RestoreStep::restore : RestoreStep::wait;
  if (sinceSend >= maxDelay) return RestoreStep::restore;
  if (sinceSend < minDelay) return RestoreStep::wait;
  return *sinceLastRead >= quietAfterRead ? RestoreStep::restore : RestoreStep::wait;
}

std::vector<std::string_view> imageTypes(bool forTerminal) {
  if (forTerminal) {
    return {"public.utf8-plain-text", "public.file-url", "public.png", "public.tiff"};
  }
  return {"public.png", "public.tiff"};
}

namespace {

// Characters no shell gives a meaning to in any position of a word.
bool isSafe(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' ||
         c == '.' || c == '_' || c == '-' || c == '+' || c == ',' || c == ':' || c == '@';
}

// One character of the path as the quoting sees it: how many bytes it takes, and whether it
// is a control character (C0 but newline, DEL, C1) or a byte that is not UTF-8.
struct Unit {
  std::size_t length = 1;
  bool isControl = false;
};

Unit unitAt(std::string_view s, std::size_t i) {
  const auto c = static_cast<unsigned char>(s[i]);
  if (c == '\n') return {1, false};
  if (c < 0x20 || c == 0x7F) return {1, true};
  if (c < 0x80) return {1, false};
  std::size_t next = i;
  const char32_t codePoint = decodeUtf8(s, next);
  const std::size_t length = next - i;
  // A byte that starts no well-formed sequence reads as U+FFFD of one byte.
  if (codePoint == kReplacementCharacter && length == 1) return {1, true};
  const bool isC1 = c == 0xC2 && static_cast<unsigned char>(s[i + 1]) <= 0x9F;
  return {length, isC1};
}

}  // namespace

std::string shellQuoted(std::string_view path) {
  bool allSafe = !path.empty();
  for (char c : path) allSafe = allSafe && isSafe(static_cast<unsigned char>(c));
  if (allSafe) return std::string(path) + ' ';

  std::string out;
  bool quoteOpen = false;
  const auto closeQuote = [&] {
    if (quoteOpen) out += '\'';
    quoteOpen = false;
  };
  std::size_t i = 0;
  while (i < path.size()) {
    if (path[i] == '\'') {
      closeQuote();
      out += "\\'";
      ++i;
      continue;
    }
    Unit unit = unitAt(path, i);
    if (unit.isControl) {
      closeQuote();
      out += "\"$(printf '";
      while (unit.isControl) {
        for (const std::size_t end = i + unit.length; i < end; ++i) {
          const auto byte = static_cast<unsigned char>(path[i]);
          out += '\\';
          out += char('0' + (byte >> 6));
          out += char('0' + ((byte >> 3) & 7));
          out += char('0' + (byte & 7));
        }
        if (i == path.size()) break;
        unit = unitAt(path, i);
      }
      out += "')\"";
      continue;
    }
    if (!quoteOpen) out += '\'';
    quoteOpen = true;
    out.append(path.substr(i, unit.length));
    i += unit.length;
  }
  closeQuote();
  if (out.empty()) out = "''";  // the empty path is still one (empty) word
  return out + ' ';
}

}  // namespace moxel::PastePolicy
