// Reading a scenario. Every line is read even after a mistake, so one run of the command lists
// all of them; times are checked here too, since a step placed before the one above it would
// otherwise run in an order the text does not show.
#include "app/cli/scenario.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <map>
#include <utility>

#include "core/key_codes.h"

namespace moxel::cli {

namespace {

constexpr std::size_t kMaxSnapshotName = 100;
// Far longer than any scenario needs; a time past it is a typing slip (1e29 for 1.29) that
// would otherwise keep the run going for ever.
constexpr double kLongestRunSeconds = 24 * 60 * 60;

struct ModifierName {
  std::string_view name;
  ModifierFlags flag;
};

constexpr std::array<ModifierName, 8> kModifiers{{
    {"cmd", modifier::command},
    {"command", modifier::command},
    {"shift", modifier::shift},
    {"alt", modifier::option},
    {"option", modifier::option},
    {"opt", modifier::option},
    {"ctrl", modifier::control},
    {"control", modifier::control},
}};

const ActionForm* formOf(std::string_view action) {
  for (const ActionForm& form : actionForms()) {
    if (form.action == action) return &form;
  }
  return nullptr;
}

std::string inQuotes(std::string_view text) {
  return "\"" + std::string(text) + "\"";
}

struct LineError {
  std::string message;
};

// Words separated by blanks; double quotes keep blanks inside one word; # outside quotes
// starts a comment.
std::variant<std::vector<std::string>, LineError> words(std::string_view line) {
  std::vector<std::string> out;
  std::size_t i = 0;
  while (i < line.size()) {
    const char c = line[i];
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
      continue;
    }
    if (c == '#') break;
    std::string word;
    if (c == '"') {
      // Inside quotes \" is a quote and \n a line feed; any other backslash stays as it is.
      std::size_t j = i + 1;
      bool closed = false;
      while (j < line.size()) {
        if (line[j] == '"') {
          closed = true;
          break;
        }
        if (line[j] == '\\' && j + 1 < line.size() && (line[j + 1] == '"' || line[j + 1] == 'n')) {
          word += line[j + 1] == 'n' ? '\n' : '"';
          j += 2;
          continue;
        }
        word += line[j++];
      }
      if (!closed) return LineError{"the quote opened here is not closed"};
      i = j + 1;
    } else {
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r' &&
             line[i] != '"' && line[i] != '#') {
        word += line[i++];
      }
    }
    out.push_back(std::move(word));
  }
  return out;
}

std::optional<double> number(std::string_view text) {
  double value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (error != std::errc() || stop != end || !std::isfinite(value)) return std::nullopt;
  return value;
}

class LineReader {
 public:
  explicit LineReader(std::vector<std::string> words) : words_(std::move(words)) {}

  std::size_t remaining() const { return words_.size() - next_; }
  const std::string& peek() const { return words_[next_]; }
  std::string take() { return words_[next_++]; }

  double takeNumber() {
    const std::string word = take();
    const auto value = number(word);
    if (!value) throw LineError{inQuotes(word) + " is not a number"};
    return *value;
  }
  Point takePoint() {
    const double x = takeNumber();
    return {x, takeNumber()};
  }

 private:
  std::vector<std::string> words_;
  std::size_t next_ = 0;
};

[[noreturn]] void usage(std::string_view action) {
  throw LineError{"expected " + inQuotes(formOf(action)->form)};
}

void expectCount(const LineReader& reader, std::string_view action, std::size_t count) {
  if (reader.remaining() != count) usage(action);
}

KeyAction readKey(const std::string& spelled) {
  KeyAction key{.spelled = spelled};
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t plus = spelled.find('+', start);
    parts.push_back(spelled.substr(start, plus - start));
    if (plus == std::string::npos) break;
    start = plus + 1;
  }
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    const auto flag = modifierNamed(parts[i]);
    if (!flag) throw LineError{"unknown modifier " + inQuotes(parts[i])};
    key.flags |= *flag;
  }
  const auto code = keyCodeNamed(parts.back());
  if (!code) throw LineError{"unknown key " + inQuotes(parts.back())};
  key.keyCode = *code;
  return key;
}

bool isSafeName(const std::string& name) {
  if (name.empty() || name.size() > kMaxSnapshotName || name.front() == '.') return false;
  for (char c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '-' || c == '_' || c == '.';
    if (!ok) return false;
  }
  return true;
}

// A folder of the simulated home, written from "~": a scenario never reaches this machine's
// own folders, nor climbs out of the home.
std::string folderInHome(const std::string& written) {
  if (written != "~" && !written.starts_with("~/"))
    throw LineError{"the folder " + inQuotes(written) +
                    " is not written from the home, as in \"~/Pictures\", nor is it cancel"};
  std::string inHome = written.substr(std::min<std::size_t>(written.size(), 2));
  std::size_t start = 0;
  while (start <= inHome.size()) {
    const std::size_t end = std::min(inHome.find('/', start), inHome.size());
    if (inHome.substr(start, end - start) == "..")
      throw LineError{"the folder " + inQuotes(written) +
                      " goes up with \"..\", which could lead out of the home"};
    start = end + 1;
  }
  while (!inHome.empty() && inHome.back() == '/') inHome.pop_back();
  return inHome;
}

ScenarioAction readAction(LineReader& reader) {
  const std::string action = reader.take();
  if (action == "move") {
    expectCount(reader, action, 2);
    return MoveAction{reader.takePoint()};
  }
  if (action == "click" || action == "double-click") {
    expectCount(reader, action, 2);
    return ClickAction{reader.takePoint(), action == "click" ? 1 : 2};
  }
  if (action == "drag") {
    expectCount(reader, action, 5);
    DragAction drag;
    drag.from = reader.takePoint();
    if (reader.take() != "to") usage(action);
    drag.to = reader.takePoint();
    return drag;
  }
  if (action == "scroll") {
    if (reader.remaining() < 2) usage(action);
    ScrollAction scroll;
    scroll.deltaX = reader.takeNumber();
    scroll.deltaY = reader.takeNumber();
    while (reader.remaining() > 0) {
      const std::string name = reader.take();
      const auto flag = modifierNamed(name);
      if (!flag) throw LineError{"unknown modifier " + inQuotes(name)};
      scroll.flags |= *flag;
    }
    return scroll;
  }
  if (action == "key") {
    expectCount(reader, action, 1);
    return readKey(reader.take());
  }
  if (action == "press" || action == "release") {
    if (reader.remaining() == 0) usage(action);
    ModifierAction held;
    held.pressed = action == "press";
    while (reader.remaining() > 0) {
      const std::string name = reader.take();
      const auto flag = modifierNamed(name);
      if (!flag) throw LineError{"unknown modifier " + inQuotes(name)};
      held.flags |= *flag;
      held.spelled += (held.spelled.empty() ? "" : " ") + name;
    }
    return held;
  }
  if (action == "type") {
    expectCount(reader, action, 1);
    std::string typed = reader.take();
    if (typed.empty()) throw LineError{"there is nothing to type"};
    return TypeAction{std::move(typed)};
  }
  if (action == "grant") {
    expectCount(reader, action, 1);
    const std::string name = reader.take();
    if (name == "accessibility") return GrantAction{Permission::accessibility};
    if (name == "screen-recording") return GrantAction{Permission::screenRecording};
    throw LineError{"unknown permission " + inQuotes(name) +
                    " (accessibility or screen-recording)"};
  }
  if (action == "menu") {
    if (reader.remaining() == 0) usage(action);
    MenuAction menu;
    while (reader.remaining() > 0) {
      std::string title = reader.take();
      if (title.empty()) throw LineError{"a menu title is empty"};
      menu.titles.push_back(std::move(title));
    }
    return menu;
  }
  if (action == "open-menu") {
    MenuAction menu{.titles = {}, .staysOpen = true};
    while (reader.remaining() > 0) {
      std::string title = reader.take();
      if (title.empty()) throw LineError{"a menu title is empty"};
      menu.titles.push_back(std::move(title));
    }
    return menu;
  }
  if (action == "snapshot") {
    expectCount(reader, action, 1);
    std::string name = reader.take();
    if (!isSafeName(name))
      throw LineError{"snapshot name " + inQuotes(name) +
                      " may hold only letters, digits, - _ and . and not start with ."};
    return SnapshotAction{std::move(name)};
  }
  if (action == "shake") {
    expectCount(reader, action, 2);
    return ShakeAction{reader.takePoint()};
  }
  if (action == "answer") {
    expectCount(reader, action, 1);
    std::string button = reader.take();
    if (button.empty()) throw LineError{"a button title is empty"};
    return AnswerAction{std::move(button)};
  }
  if (action == "choose-folder") {
    expectCount(reader, action, 1);
    const std::string folder = reader.take();
    if (folder == "cancel") return ChooseFolderAction{std::nullopt};
    return ChooseFolderAction{folderInHome(folder)};
  }
  if (action == "reduce-motion") {
    expectCount(reader, action, 1);
    const std::string value = reader.take();
    if (value == "on") return ReduceMotionAction{true};
    if (value == "off") return ReduceMotionAction{false};
    throw LineError{"reduce-motion is on or off, not " + inQuotes(value)};
  }
  if (action == "appearance") {
    expectCount(reader, action, 1);
    const std::string value = reader.take();
    if (value == "dark") return AppearanceAction{true};
    if (value == "light") return AppearanceAction{false};
    throw LineError{"appearance is light or dark, not " + inQuotes(value)};
  }
  if (action == "start-from-downloads") {
    expectCount(reader, action, 0);
    return StartFromDownloadsAction{};
  }
  if (action == "at" || action == "wait") usage(action);
  throw LineError{"unknown action " + inQuotes(action)};
}

std::string seconds(double value) {
  std::array<char, 32> buffer{};
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  return std::string(buffer.data(), result.ptr);
}

LineError beyondTheLongestRun(const std::string& what) {
  return LineError{what + " ends past " + seconds(kLongestRunSeconds) +
                   " seconds (a day), the longest a scenario may run"};
}

}  // namespace

const std::vector<ActionForm>& actionForms() {
  static const std::vector<ActionForm> forms{
      {"at", "at SECONDS ACTION"},
      {"wait", "wait SECONDS"},
      {"move", "move X Y"},
      {"click", "click X Y"},
      {"double-click", "double-click X Y"},
      {"drag", "drag X Y to X Y"},
      {"scroll", "scroll DX DY [cmd] [shift] [alt] [ctrl]"},
      {"key", "key [MODIFIER+]KEY, as in key cmd+shift+4"},
      {"press", "press MODIFIER..., as in press alt"},
      {"release", "release MODIFIER..., as in release alt"},
      {"type", "type \"TEXT\", with \\n for Return and \\\" for a quote"},
      {"grant", "grant accessibility|screen-recording"},
      {"menu", "menu \"TITLE\" [\"SUBMENU ITEM\"]"},
      {"open-menu", "open-menu [\"SUBMENU\"]"},
      {"shake", "shake X Y"},
      {"snapshot", "snapshot NAME"},
      {"answer", "answer \"BUTTON\""},
      {"choose-folder", "choose-folder \"~/FOLDER\"|cancel"},
      {"reduce-motion", "reduce-motion on|off"},
      {"appearance", "appearance light|dark"},
      {"start-from-downloads", "start-from-downloads"},
  };
  return forms;
}

Point ShakeAction::sample(Point around, int index) {
  // A triangle wave from the left end of the swing to the right and back, 8 samples a stroke.
  constexpr int kStroke = 8;
  const int phase = index % (2 * kStroke);
  const int step = phase <= kStroke ? phase : 2 * kStroke - phase;
  return {around.x - kSwing / 2 + kSwing * step / kStroke, around.y};
}

std::optional<ModifierFlags> modifierNamed(std::string_view name) {
  for (const ModifierName& modifierName : kModifiers) {
    if (modifierName.name == name) return modifierName.flag;
  }
  return std::nullopt;
}

ScenarioReading readScenario(std::string_view text) {
  ScenarioReading reading;
  Scenario scenario;
  std::map<std::string, int> snapshotLines;
  double now = 0;
  int lineNumber = 0;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    const std::string_view line = text.substr(start, end - start);
    start = end + 1;
    ++lineNumber;
    try {
      auto split = words(line);
      if (auto* error = std::get_if<LineError>(&split)) throw *error;
      LineReader reader(std::move(std::get<std::vector<std::string>>(split)));
      if (reader.remaining() == 0) continue;

      if (reader.peek() == "wait") {
        reader.take();
        expectCount(reader, "wait", 1);
        const double delay = reader.takeNumber();
        if (delay < 0) throw LineError{"a wait cannot be negative"};
        if (now + delay > kLongestRunSeconds) throw beyondTheLongestRun("wait " + seconds(delay));
        now += delay;
        continue;
      }
      double at = now;
      if (reader.peek() == "at") {
        reader.take();
        if (reader.remaining() < 2) usage("at");
        at = reader.takeNumber();
        if (at < 0) throw LineError{"a time cannot be negative"};
        if (at > kLongestRunSeconds) throw beyondTheLongestRun("at " + seconds(at));
        if (at < now)
          throw LineError{"at " + seconds(at) + " lies before " + seconds(now) +
                          ", which the lines above already reach"};
      }
      ScenarioAction action = readAction(reader);
      if (std::holds_alternative<StartFromDownloadsAction>(action)) {
        const bool onlyAnswersBefore =
            std::all_of(scenario.steps.begin(), scenario.steps.end(),
                        [](const ScenarioStep& step) { return isPlayedBeforeLaunch(step); });
        if (at != 0 || !onlyAnswersBefore)
          throw LineError{"start-from-downloads comes at 0, before every line but answers"};
      }
      if (const auto* snapshot = std::get_if<SnapshotAction>(&action)) {
        const auto [taken, inserted] = snapshotLines.emplace(snapshot->name, lineNumber);
        if (!inserted)
          throw LineError{"snapshot " + inQuotes(snapshot->name) + " is already taken on line " +
                          std::to_string(taken->second)};
      }
      const double after =
          at + (std::holds_alternative<ShakeAction>(action) ? ShakeAction::kSeconds : 0);
      if (after > kLongestRunSeconds) throw beyondTheLongestRun("the shake");
      now = after;
      scenario.steps.push_back({lineNumber, at, std::move(action)});
    } catch (const LineError& error) {
      reading.errors.push_back({lineNumber, error.message});
    }
  }
  scenario.endSeconds = now;
  if (reading.errors.empty()) reading.scenario = std::move(scenario);
  return reading;
}

bool isPlayedBeforeLaunch(const ScenarioStep& step) {
  return step.atSeconds == 0 && (std::holds_alternative<AnswerAction>(step.action) ||
                                 std::holds_alternative<StartFromDownloadsAction>(step.action));
}

}  // namespace moxel::cli
