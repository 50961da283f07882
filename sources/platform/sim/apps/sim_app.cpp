// The common life of a simulated application. Keys and clicks arrive on the main queue, and so
// does its paste handling: a promise of this process can only be produced there, and the
// reading application waits for it as a real one waits for the writer's answer.
#include "platform/sim/apps/sim_app.h"

#include <algorithm>
#include <utility>

#include "core/text/utf8.h"
#include "platform/key_events.h"
#include "platform/sim/desktop/sim_desktop.h"
#include "platform/sim/desktop/sim_pasteboard.h"
#include "platform/sim/desktop/sim_workspace.h"
#include "platform/sim/render/sim_application_icon.h"

namespace moxel::sim {

namespace {

constexpr ModifierFlags kShortcutModifiers =
    modifier::command | modifier::control | modifier::option | modifier::shift;

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

SimApp::SimApp(SimAppServices services, std::string bundleIdentifier, std::string name,
               bool frontmost, ActivationPolicy policy)
    : services_(services),
      ax_(services.desktop.accessibility()),
      bundleIdentifier_(std::move(bundleIdentifier)) {
  // Installed as a bundle of its name, with its own icon, as the applications a user runs are.
  if (services_.workspace && !bundleIdentifier_.empty() &&
      !services_.workspace->applicationPath(bundleIdentifier_)) {
    services_.workspace->installApplication(bundleIdentifier_, "/Applications/" + name + ".app",
                                            drawApplicationIcon(bundleIdentifier_));
  }
  RunningApplication application;
  application.bundleIdentifier = bundleIdentifier_;
  application.localizedName = std::move(name);
  application.activationPolicy = policy;
  application.isFrontmost = frontmost;
  pid_ = services_.desktop.launch(std::move(application));
  services_.desktop.keyEvents().setKeyHandler(pid_, [this](const InputEvent& e) { receiveKey(e); });
}

SimApp::~SimApp() {
  *alive_ = false;
  services_.desktop.keyEvents().setKeyHandler(pid_, {});
}

bool SimApp::owns(WindowId window) const {
  return std::find(windows_.begin(), windows_.end(), window) != windows_.end();
}

bool SimApp::isRunning() const {
  return services_.desktop.applications().application(pid_).has_value();
}

void SimApp::quit() {
  services_.desktop.keyEvents().setKeyHandler(pid_, {});
  services_.desktop.quit(pid_);
}

void SimApp::receiveKey(const InputEvent& event) {
  if (event.type == EventType::keyDown) keyDown(event);
}

void SimApp::receiveMouseDown(const InputEvent& event, WindowId window) {
  mouseDown(event, window);
}

WindowId SimApp::openWindow(Rect bounds, std::optional<std::string> title, int layer) {
  SimWindow window;
  window.ownerPid = pid_;
  window.layer = layer;
  window.bounds = bounds;
  window.title = std::move(title);
  const WindowId id = services_.desktop.windowServer().open(std::move(window));
  const SimNodeId node = ax_.addWindow(pid_, id);
  windows_.push_back(id);
  if (windowId_ == 0) {
    windowId_ = id;
    windowNode_ = node;
  }
  return id;
}

SimNodeId SimApp::add(SimNodeId parent, std::string role, std::optional<Rect> frame) {
  return ax_.addElement(parent, std::move(role), frame);
}

void SimApp::set(SimNodeId node, std::string attribute, AccessibilityValue value) {
  ax_.setAttribute(node, std::move(attribute), std::move(value));
}

std::optional<AccessibilityValue> SimApp::stored(SimNodeId node, std::string_view attribute) const {
  return ax_.storedValue(node, attribute);
}

std::string SimApp::storedString(SimNodeId node, std::string_view attribute) const {
  const auto value = stored(node, attribute);
  const std::string* text = value ? value->get<std::string>() : nullptr;
  return text ? *text : std::string();
}

void SimApp::focus(SimNodeId node) {
  focused_ = node;
  ax_.setFocusedElement(pid_, node);
}

bool SimApp::hasFocus(SimNodeId node) const {
  return focused_ == node;
}

void SimApp::whenReading(const SimPasteReading& reading, std::function<void()> work) {
  if (!reading.delaySeconds) return;
  if (*reading.delaySeconds <= 0) {
    if (isRunning()) work();
    return;
  }
  after(*reading.delaySeconds, std::move(work));
}

void SimApp::after(double seconds, std::function<void()> work) {
  services_.scheduler.mainQueue().asyncAfter(seconds,
                                             [this, alive = alive_, work = std::move(work)] {
                                               if (*alive && isRunning()) work();
                                             });
}

std::vector<std::string> SimApp::pasteboardTypes() const {
  const auto items = services_.pasteboard.items();
  return items.empty() ? std::vector<std::string>{} : items.front().types;
}

PasteboardData SimApp::read(std::string_view type) {
  return services_.pasteboard.readAs(pid_, type, 0);
}

std::optional<std::string> SimApp::firstOffered(const std::vector<std::string>& types,
                                                const std::vector<std::string_view>& wanted) {
  for (std::string_view want : wanted) {
    if (std::find(types.begin(), types.end(), want) != types.end()) return std::string(want);
  }
  return std::nullopt;
}

bool SimApp::isCommand(const InputEvent& event, std::int64_t keyCode) {
  // Shift and option still make a paste (paste and match style); control makes something else.
  return event.keyCode == keyCode && (event.flags & modifier::command) &&
         !(event.flags & modifier::control);
}

bool SimApp::isPlain(const InputEvent& event, std::int64_t keyCode) {
  return event.keyCode == keyCode && (event.flags & kShortcutModifiers) == 0;
}

std::string_view SimApp::typedCharacters(const InputEvent& event) {
  if (event.flags & (modifier::command | modifier::control)) return {};
  return event.characters;
}

void SimApp::tookTyping(SimNodeId element, std::string_view text) {
  if (text.empty()) return;
  if (typed_.empty() || typed_.back().element != element) typed_.push_back({element, {}});
  typed_.back().text += text;
}

void SimApp::typeAtPrompt(SimNodeId element, std::string_view typed, std::string& line,
                          const std::function<void()>& enter) {
  tookTyping(element, typed);
  while (!typed.empty()) {
    const std::size_t end = typed.find('\n');
    line += typed.substr(0, end);
    if (end == std::string_view::npos) break;
    enter();
    typed.remove_prefix(end + 1);
  }
}

std::int64_t SimApp::utf16Length(std::string_view utf8) {
  return static_cast<std::int64_t>(moxel::utf16Length(utf8));
}

std::size_t SimApp::utf8Offset(std::string_view utf8, std::int64_t index) {
  return utf8OffsetOfUtf16Index(utf8, static_cast<std::size_t>(std::max<std::int64_t>(index, 0)));
}

std::optional<std::string> SimApp::pathOfFileURL(std::string_view url) {
  constexpr std::string_view scheme = "file://";
  if (url.substr(0, scheme.size()) != scheme) return std::nullopt;
  url.remove_prefix(scheme.size());
  // "file://localhost/..." names this machine too.
  if (url.substr(0, 9) == "localhost") url.remove_prefix(9);
  std::string path;
  for (std::size_t i = 0; i < url.size(); ++i) {
    if (url[i] == '%' && i + 2 < url.size() && hexValue(url[i + 1]) >= 0 &&
        hexValue(url[i + 2]) >= 0) {
      path.push_back(static_cast<char>(hexValue(url[i + 1]) * 16 + hexValue(url[i + 2])));
      i += 2;
    } else {
      path.push_back(url[i]);
    }
  }
  return path;
}

}  // namespace moxel::sim
