// The terminal's screen is its prompt lines; the accessibility value shows them as the real
// text view does, and the window shows the same lines for a screen capture.
#include "platform/sim/apps/sim_terminal.h"

#include <utility>

#include "platform/key_events.h"
#include "platform/sim/desktop/sim_desktop.h"
#include "platform/sim/desktop/sim_pasteboard.h"

namespace moxel::sim {

namespace {

constexpr double kTerminalTitleBarHeight = 28;

}  // namespace

SimTerminal::SimTerminal(SimAppServices services, SimTerminalConfig config)
    : SimApp(services, config.bundleIdentifier, config.name, config.frontmost),
      config_(std::move(config)) {
  openWindow(config_.window, config_.windowTitle);
  const Rect& w = config_.window;
  frame_ = {w.x, w.y + kTerminalTitleBarHeight, w.width, w.height - kTerminalTitleBarHeight};
  const SimNodeId scroll = add(windowNode(), "AXScrollArea", frame_);
  if (config_.role) {
    view_ = add(scroll, *config_.role, frame_);
    set(view_, "AXDescription", "shell");
  } else {
    view_ = add(scroll, "AXGroup", frame_);
    ax_.removeAttribute(view_, "AXRole");
  }
  focus(view_);
  refresh();
}

std::string SimTerminal::screen() const {
  std::string text;
  for (const auto& command : commands_) text += config_.prompt + command + "\n";
  return text + config_.prompt + line_;
}

void SimTerminal::type(std::string_view text) {
  line_ += text;
  refresh();
}

void SimTerminal::copySelection() {
  if (config_.selection.empty()) return;
  std::vector<PasteboardItem> items;
  items.push_back(SimPasteboard::textItem(config_.selection));
  services_.pasteboard.writeAs(pid(), std::move(items));
}

void SimTerminal::keyDown(const InputEvent& event) {
  if (!hasFocus(view_)) return;
  if (const std::string_view typed = typedCharacters(event); !typed.empty()) {
    typeAtPrompt(view_, typed, line_, [this] { enter(); });
    refresh();
    return;
  }
  if (isCommand(event, key_code::v)) {
    whenReading(config_.reads, [this] { paste(); });
  } else if (isCommand(event, key_code::c)) {
    copySelection();
  } else if (isPlain(event, key_code::returnKey)) {
    typeAtPrompt(view_, "\n", line_, [this] { enter(); });
  }
}

void SimTerminal::enter() {
  // The line stays on the screen as a command line behind its prompt; nothing runs it.
  commands_.push_back(std::move(line_));
  line_.clear();
  refresh();
}

void SimTerminal::paste() {
  if (!firstOffered(pasteboardTypes(), {pasteboard_type::string})) return;
  const PasteboardData data = read(pasteboard_type::string);
  if (!data.ok()) return;
  type(std::string(data.bytes->begin(), data.bytes->end()));
  if (config_.copiesSelectionAfterReadSeconds) {
    after(*config_.copiesSelectionAfterReadSeconds, [this] { copySelection(); });
  }
}

void SimTerminal::refresh() {
  const std::string text = screen();
  if (config_.role) {
    const std::int64_t length = utf16Length(text);
    set(view_, "AXValue", text);
    set(view_, "AXNumberOfCharacters", double(length));
    set(view_, "AXSelectedTextRange", TextRange{length, 0});
  }
  SimWindowAppearance appearance;
  appearance.fill = 0x1E1E1E;
  for (const auto& command : commands_) appearance.lines.push_back(config_.prompt + command);
  appearance.lines.push_back(config_.prompt + line_);
  services_.desktop.windowServer().setAppearance(windowId(), std::move(appearance));
}

}  // namespace moxel::sim
