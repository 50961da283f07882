// The page's element tree follows what a browser exposes for such a terminal once its web
// accessibility is on: the web area carries the page's address, and each element its class
// names, which is all that tells a terminal page from any other.
#include "platform/sim/apps/sim_web_terminal.h"

#include <utility>

#include "platform/key_events.h"
#include "platform/sim/desktop/sim_apple_script.h"
#include "platform/sim/desktop/sim_desktop.h"

namespace moxel::sim {

namespace {

constexpr double kBrowserChromeHeight = 76;
constexpr double kWebTerminalRowHeight = 17;
constexpr double kPadding = 8;
// The script system's number for a message the application does not understand.
constexpr int kDoesNotUnderstandNumber = -1708;
constexpr double kSearchStripHeight = 40;
constexpr double kSearchBoxHeight = 24;
constexpr double kAddressTop = 44;
constexpr double kAddressHeight = 26;

AccessibilityValue classes(std::initializer_list<const char*> names) {
  AccessibilityValue::List list;
  for (const char* name : names) list.emplace_back(name);
  return list;
}

}  // namespace

SimWebTerminal::SimWebTerminal(SimAppServices services, SimWebTerminalConfig config)
    : SimApp(services, config.bundleIdentifier, config.name, config.frontmost),
      config_(std::move(config)) {
  openWindow(config_.window, config_.pageTitle);
  const Rect& w = config_.window;
  add(windowNode(), "AXToolbar", Rect{w.x, w.y, w.width, kBrowserChromeHeight});
  const Rect page{w.x, w.y + kBrowserChromeHeight, w.width, w.height - kBrowserChromeHeight};
  webArea_ = add(windowNode(), "AXWebArea", page);
  if (config_.exposesAddress) set(webArea_, "AXURL", AccessibilityURL{config_.url});
  services_.appleScript.setResponder(
      config_.bundleIdentifier,
      [url = config_.url](const SimScriptCall& call) {
        if (call.statement == "to return URL of active tab of front window")
          return AppleScriptResult::success(url);
        return AppleScriptResult::failure("The browser doesn’t understand the message.",
                                          kDoesNotUnderstandNumber);
      },
      config_.scriptDelaySeconds);
  set(webArea_, "AXTitle", config_.pageTitle);
  Rect below = page;
  if (config_.searchPlaceholder) {
    searchFrame_ = Rect{page.x + 12, page.y + (kSearchStripHeight - kSearchBoxHeight) / 2,
                        page.width - 24, kSearchBoxHeight};
    search_ = add(webArea_, "AXTextField", *searchFrame_);
    set(*search_, "AXSubrole", "AXSearchField");
    set(*search_, "AXPlaceholderValue", *config_.searchPlaceholder);
    set(*search_, "AXDOMClassList", classes({"search"}));
    set(*search_, "AXValue", "");
    set(*search_, "AXNumberOfCharacters", 0.0);
    set(*search_, "AXSelectedTextRange", TextRange{0, 0});
    ax_.setSettable(*search_, "AXValue");
    ax_.setSettable(*search_, "AXSelectedTextRange");
    below = {page.x, page.y + kSearchStripHeight, page.width, page.height - kSearchStripHeight};
  }
  frame_ = below.insetBy(kPadding, kPadding);
  terminal_ = add(webArea_, "AXGroup", frame_);
  set(terminal_, "AXDOMClassList", classes({"terminal", "xterm"}));
  // First, so that the screen drawn over it is what a point hits.
  input_ = add(terminal_, "AXTextArea", Rect{frame_.x, frame_.y, 1, 1});
  set(input_, "AXDOMClassList", classes({"xterm-helper-textarea"}));
  set(input_, "AXValue", "");
  set(input_, "AXSelectedTextRange", TextRange{0, 0});
  ax_.setSettable(input_, "AXValue");
  ax_.setSettable(input_, "AXSelectedTextRange");
  const SimNodeId screen = add(terminal_, "AXGroup", frame_);
  set(screen, "AXDOMClassList", classes({"xterm-screen"}));
  rowsGroup_ = add(screen, "AXGroup", frame_);
  set(rowsGroup_, "AXDOMClassList", classes({"xterm-rows"}));
  addRow();
  focus(input_);
  refresh();
}

SimWebTerminal::~SimWebTerminal() {
  services_.appleScript.removeResponder(config_.bundleIdentifier);
}

std::string SimWebTerminal::searchText() const {
  return search_ ? storedString(*search_, "AXValue") : std::string();
}

void SimWebTerminal::mouseDown(const InputEvent& event, WindowId) {
  if (searchFrame_ && searchFrame_->contains(event.location)) {
    focus(*search_);
  } else if (frame_.contains(event.location)) {
    focus(input_);
  }
}

void SimWebTerminal::addToSearch(std::string_view added) {
  const std::string text = searchText() + std::string(added);
  const std::int64_t length = utf16Length(text);
  set(*search_, "AXValue", text);
  set(*search_, "AXNumberOfCharacters", double(length));
  set(*search_, "AXSelectedTextRange", TextRange{length, 0});
  refresh();
}

void SimWebTerminal::pasteIntoSearch() {
  const std::vector<std::string> types = pasteboardTypes();
  if (firstOffered(types, {pasteboard_type::string})) {
    const PasteboardData data = read(pasteboard_type::string);
    if (!data.ok()) return;
    addToSearch(std::string(data.bytes->begin(), data.bytes->end()));
    return;
  }
  // The page is handed the picture and its box has no use for it.
  if (const auto other = firstOffered(
          types, {pasteboard_type::png, pasteboard_type::tiff, pasteboard_type::fileURL})) {
    read(*other);
  }
}

void SimWebTerminal::keyDown(const InputEvent& event) {
  const std::string_view typed = typedCharacters(event);
  if (search_ && hasFocus(*search_)) {
    if (!typed.empty()) {
      // A search box holds one line; Return would submit it, which the page ignores.
      std::string text(typed);
      std::erase(text, '\n');
      tookTyping(*search_, text);
      addToSearch(text);
    } else if (isCommand(event, key_code::v)) {
      whenReading(config_.reads, [this] { pasteIntoSearch(); });
    }
    return;
  }
  if (!hasFocus(input_)) return;
  if (!typed.empty()) {
    typeAtPrompt(input_, typed, line_, [this] { enter(); });
    refresh();
  } else if (isCommand(event, key_code::v)) {
    whenReading(config_.reads, [this] { paste(); });
  } else if (isPlain(event, key_code::returnKey)) {
    typeAtPrompt(input_, "\n", line_, [this] { enter(); });
  }
}

void SimWebTerminal::enter() {
  commands_.push_back(std::move(line_));
  line_.clear();
  addRow();
  refresh();
}

void SimWebTerminal::paste() {
  const std::vector<std::string> types = pasteboardTypes();
  if (firstOffered(types, {pasteboard_type::string})) {
    const PasteboardData data = read(pasteboard_type::string);
    if (!data.ok()) return;
    line_.append(data.bytes->begin(), data.bytes->end());
    refresh();
    return;
  }
  // The browser gives the page the image or file as well; the terminal takes only text.
  if (const auto other = firstOffered(
          types, {pasteboard_type::png, pasteboard_type::tiff, pasteboard_type::fileURL})) {
    read(*other);
  }
}

void SimWebTerminal::addRow() {
  const double top = frame_.y + kWebTerminalRowHeight * double(rows_.size());
  rows_.push_back(
      add(rowsGroup_, "AXStaticText", Rect{frame_.x, top, frame_.width, kWebTerminalRowHeight}));
}

void SimWebTerminal::refresh() {
  SimWindowAppearance appearance;
  appearance.fill = 0xFFFFFF;
  appearance.chromeHeight = kBrowserChromeHeight;
  const Rect& w = config_.window;
  const auto local = [&w](const Rect& r) { return Rect{r.x - w.x, r.y - w.y, r.width, r.height}; };
  const Rect address{12, kAddressTop, w.width - 24, kAddressHeight};
  appearance.marks.push_back({.kind = SimWindowMark::Kind::box, .frame = address});
  appearance.marks.push_back({.kind = SimWindowMark::Kind::text,
                              .frame = address.insetBy(10, 0),
                              .text = config_.url,
                              .colour = 0x5F6368});
  if (searchFrame_) {
    const Rect box = local(*searchFrame_);
    const std::string typed = searchText();
    appearance.marks.push_back({.kind = SimWindowMark::Kind::box, .frame = box});
    appearance.marks.push_back({.kind = SimWindowMark::Kind::text,
                                .frame = box.insetBy(10, 0),
                                .text = typed.empty() ? *config_.searchPlaceholder : typed,
                                .colour = typed.empty() ? 0x9AA0A6u : 0x1D1D1Fu});
  }
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    const std::string text = config_.prompt + (i < commands_.size() ? commands_[i] : line_);
    set(rows_[i], "AXValue", text);
    const Rect row{frame_.x, frame_.y + kWebTerminalRowHeight * double(i), frame_.width,
                   kWebTerminalRowHeight};
    appearance.marks.push_back(
        {.kind = SimWindowMark::Kind::text, .frame = local(row), .text = text});
  }
  services_.desktop.windowServer().setAppearance(windowId(), std::move(appearance));
}

}  // namespace moxel::sim
