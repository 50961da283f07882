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

}  // namespace

// The words of one line after its kind's name, taken left to right; a line of the wrong shape
// is told with the form of its kind.
class LineReader {
 public:
  // Reads the words after the first, which names the kind.
  LineReader(std::vector<std::string> words, const LineKind& kind)
      : words_(std::move(words)), kind_(&kind) {}

  const LineKind& kind() const { return *kind_; }
  // The words from here on are read as a line of another kind, which an `at` line holds.
  void readAs(const LineKind& kind) { kind_ = &kind; }

  std::size_t remaining() const { return words_.size() - next_; }
  std::string take() { return std::move(words_[next_++]); }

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
  // The modifiers named by the words left, each its own word.
  ModifierFlags takeModifiers(std::string* spelled = nullptr) {
    ModifierFlags flags = 0;
    while (remaining() > 0) {
      const std::string name = take();
      const auto flag = modifierNamed(name);
      if (!flag) throw LineError{"unknown modifier " + inQuotes(name)};
      flags |= *flag;
      if (spelled) *spelled += (spelled->empty() ? "" : " ") + name;
    }
    return flags;
  }
  // A title, as of a menu item or a button, which cannot be empty.
  std::string takeTitle(std::string_view what) {
    std::string title = take();
    if (title.empty()) throw LineError{std::string(what) + " is empty"};
    return title;
  }

  [[noreturn]] void usage() const { throw LineError{"expected " + inQuotes(kind_->form)}; }
  void expectCount(std::size_t count) const {
    if (remaining() != count) usage();
  }
  void expectAtLeast(std::size_t count) const {
    if (remaining() < count) usage();
  }

 private:
  std::vector<std::string> words_;
  std::size_t next_ = 1;
  const LineKind* kind_;
};

namespace {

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

// A grant and a withdrawal name the same permissions.
GrantAction permissionChange(LineReader& reader, bool granted) {
  reader.expectCount(1);
  const std::string name = reader.take();
  if (name == "accessibility") return GrantAction{Permission::accessibility, granted};
  if (name == "screen-recording") return GrantAction{Permission::screenRecording, granted};
  throw LineError{"unknown permission " + inQuotes(name) + " (accessibility or screen-recording)"};
}

std::vector<std::string> menuTitles(LineReader& reader) {
  std::vector<std::string> titles;
  while (reader.remaining() > 0) titles.push_back(reader.takeTitle("a menu title"));
  return titles;
}

// The language: each kind of line, how it is written and how it is read, in the order the
// help lists them. The player has one overload per action, so a kind read into an action
// nothing plays does not compile.
constexpr std::array kLineKinds = std::to_array<LineKind>({
    {"at", "at SECONDS ACTION"},
    {"wait", "wait SECONDS"},
    {"move", "move X Y",
     [](LineReader& reader) -> ScenarioAction {
       reader.expectCount(2);
       return MoveAction{reader.takePoint()};
     }},
    {"click", "click X Y",
     [](LineReader& reader) -> ScenarioAction {
       reader.expectCount(2);
       return ClickAction{reader.takePoint(), 1};
     }},
    {"double-click", "double-click X Y",
     [](LineReader& reader) -> ScenarioAction {
       reader.expectCount(2);
       return ClickAction{reader.takePoint(), 2};
     }},
    {"drag", "drag X Y to X Y",
     [](LineReader& reader) -> ScenarioAction {
       reader.expectCount(5);
       DragAction drag;
       drag.from = reader.takePoint();
       if (reader.take() != "to") reader.usage();
       drag.to = reader.takePoint();
       return drag;
     }},
    {"scroll", "scroll DX DY [cmd] [shift] [alt] [ctrl]",
     [](LineReader& reader) -> ScenarioAction {
       reader.expectAtLeast(2);
       ScrollAction scroll;
       scroll.deltaX = reader.takeNumber();
       scroll.deltaY = reader.takeNumber();
       scroll.flags = reader.takeModifiers();
       return scroll;
     }},
    {"key", "key [MODIFIER+]KEY, as in key cmd+shift+4",
     [](LineReader& reader) -> ScenarioAction {
       reader.expectCount(1);
       return readKey(reader.take());
     }},
    {"press", "press MODIFIER..., as in press alt",
     [](LineReader& reader) -> ScenarioAction {
       reader.expectAtLeast(1);
       ModifierAction held;
       held.flags = reader.takeModifiers(&held.spelled);
       return held;
     }},
    {"release", "release MODIFIER..., as in release alt",
     [](LineReader& reader) -> ScenarioAction {
       reader.expectAtLeast(1);
       ModifierAction held;
       held.pressed = false;
       held.flags = reader.takeModifiers(&held.spelled);
       return held;
     }},
    {"type", "type \"TEXT\", with \\n for Return and \\\" for a quote",
     [](LineReader& reader) -> ScenarioAction {
       reader.expectCount(1);
       std::string typed = reader.take();
       if (typed.empty()) throw LineError{"there is nothing to type"};
       return TypeAction{std::move(typed)};
     }},
    {"grant", "grant accessibility|screen-recording",
     [](LineReader& reader) -> ScenarioAction { return permissionChange(reader, true); }},
    {"withdraw", "withdraw accessibility|screen-recording",
     [](LineReader& reader) -> ScenarioAction { return permissionChange(reader, false); }},
    {"menu", "menu \"TITLE\" [\"SUBMENU ITEM\"]",
     [](LineReader& reader) -> ScenarioAction {
       reader.expectAtLeast(1);
       return MenuAction{.titles = menuTitles(reader), .staysOpen = false};
     }},
    {"open-menu", "open-menu [\"SUBMENU\"]",
     [](LineReader& reader) -> ScenarioAction {
       return MenuAction{.titles = menuTitles(reader), .staysOpen = true};
     }},
    {"shake", "shake X Y",
     [](LineReader& reader) -> ScenarioAction {
       reader.expectCount(2);
       return ShakeAction{reader.takePoint()};
     }},
    {"snapshot", "snapshot NAME",
     [](LineReader& reader) -> ScenarioAction {
       reader.expectCount(1);
       std::string name = reader.take();
       if (!isSafeName(name))
         throw LineError{"snapshot name " + inQuotes(name) +
                         " may hold only letters, digits, - _ and . and not start with ."};
       return SnapshotAction{std::move(name)};
     }},
    {"answer", "answer \"BUTTON\"",
     [](LineReader& reader) -> ScenarioAction {
       reader.expectCount(1);
       return AnswerAction{reader.takeTitle("a button title")};
     }},
    {"choose-folder", "choose-folder \"~/FOLDER\"|cancel",
     [](LineReader& reader) -> ScenarioAction {
       reader.expectCount(1);
       const std::string folder = reader.take();
       if (folder == "cancel") return ChooseFolderAction{std::nullopt};
       return ChooseFolderAction{folderInHome(folder)};
     }},
    {"reduce-motion", "reduce-motion on|off",
     [](LineReader& reader) -> ScenarioAction {
       reader.expectCount(1);
       const std::string value = reader.take();
       if (value == "on") return ReduceMotionAction{true};
       if (value == "off") return ReduceMotionAction{false};
       throw LineError{"reduce-motion is on or off, not " + inQuotes(value)};
     }},
    {"appearance", "appearance light|dark",
     [](LineReader& reader) -> ScenarioAction {
       reader.expectCount(1);
       const std::string value = reader.take();
       if (value == "dark") return AppearanceAction{true};
       if (value == "light") return AppearanceAction{false};
       throw LineError{"appearance is light or dark, not " + inQuotes(value)};
     }},
    {"start-from-downloads", "start-from-downloads",
     [](LineReader& reader) -> ScenarioAction {
       reader.expectCount(0);
       return StartFromDownloadsAction{};
     }},
});

// The kinds the reader itself names, looked up as the program is compiled.
consteval const LineKind& timelineKind(std::string_view name) {
  for (const LineKind& kind : kLineKinds) {
    if (kind.name == name) return kind;
  }
  throw "a kind of line the reader names is missing from the table";
}

const LineKind& kindOf(const std::string& name) {
  for (const LineKind& kind : kLineKinds) {
    if (kind.name == name) return kind;
  }
  throw LineError{"unknown action " + inQuotes(name)};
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

std::span<const LineKind> lineKinds() {
  return kLineKinds;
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
      auto& lineWords = std::get<std::vector<std::string>>(split);
      if (lineWords.empty()) continue;
      const LineKind& kind = kindOf(lineWords.front());
      LineReader reader(std::move(lineWords), kind);

      if (&reader.kind() == &timelineKind("wait")) {
        reader.expectCount(1);
        const double delay = reader.takeNumber();
        if (delay < 0) throw LineError{"a wait cannot be negative"};
        if (now + delay > kLongestRunSeconds) throw beyondTheLongestRun("wait " + seconds(delay));
        now += delay;
        continue;
      }
      double at = now;
      if (&reader.kind() == &timelineKind("at")) {
        reader.expectAtLeast(2);
        at = reader.takeNumber();
        if (at < 0) throw LineError{"a time cannot be negative"};
        if (at > kLongestRunSeconds) throw beyondTheLongestRun("at " + seconds(at));
        if (at < now)
          throw LineError{"at " + seconds(at) + " lies before " + seconds(now) +
                          ", which the lines above already reach"};
        reader.readAs(kindOf(reader.take()));
      }
      // A timeline word in the place of the action ("at 1 wait 2") is told with its own form.
      if (!reader.kind().read) reader.usage();
      ScenarioAction action = reader.kind().read(reader);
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
  // A permission withdrawn at 0 is withdrawn before the launch, so the application starts as
  // on a machine that never granted it.
  const auto* grant = std::get_if<GrantAction>(&step.action);
  return step.atSeconds == 0 && (std::holds_alternative<AnswerAction>(step.action) ||
                                 std::holds_alternative<StartFromDownloadsAction>(step.action) ||
                                 (grant && !grant->granted));
}

}  // namespace moxel::cli
