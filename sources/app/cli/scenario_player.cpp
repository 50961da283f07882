// The run starts the way a first launch on a fresh Mac does: no permission granted, nothing in
// the user defaults. The scenario grants what it wants the application to have, the way a user
// would in System Settings, so the application's waiting for Accessibility is part of the show.
// A run on an earlier home starts with what that home's machine had granted, as a Mac keeps
// its privacy settings; a scenario withdraws what it wants the application to lack.
#include "app/cli/scenario_player.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <deque>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <system_error>
#include <vector>

#include "app/cli/default_desktop.h"
#include "app/cli/home_clock.h"
#include "app/cli/home_copy.h"
#include "app/cli/output_folder.h"
#include "app/cli/told_note.h"
#include "app/cli/transcript.h"
#include "app/host/app_delegate.h"
#include "app/shell/app_shell.h"
#include "app/shell/home_check.h"
#include "capabilities/notes/note_window.h"
#include "capabilities/notes/notes_capability.h"
#include "capabilities/recording/ink_overlay.h"
#include "capabilities/recording/recording_capability.h"
#include "capabilities/screenshots/screenshots_capability.h"
#include "core/text/printable.h"
#include "kit/folders.h"
#include "platform/key_events.h"
#include "platform/sim/apps/sim_terminal.h"
#include "platform/sim/apps/sim_text_editor.h"
#include "platform/sim/apps/sim_web_terminal.h"
#include "platform/sim/sim_platform.h"

namespace moxel::cli {

namespace {

std::string point(Point p) {
  char text[64];
  std::snprintf(text, sizeof text, "(%g, %g)", p.x, p.y);
  return text;
}

std::string modifiers(ModifierFlags flags) {
  std::string text;
  if (flags & modifier::control) text += "ctrl+";
  if (flags & modifier::option) text += "alt+";
  if (flags & modifier::shift) text += "shift+";
  if (flags & modifier::command) text += "cmd+";
  return text;
}

// Typed text on one transcript line: a line feed is shown as the scenario writes it.
std::string oneLine(std::string_view text) {
  std::string shown;
  for (const char c : text) shown += c == '\n' ? std::string("\\n") : std::string(1, c);
  return shown;
}

std::string describe(const ScenarioAction& action) {
  struct Describe {
    std::string operator()(const MoveAction& a) const { return "move to " + point(a.to); }
    std::string operator()(const ClickAction& a) const {
      return (a.count == 2 ? "double-click at " : "click at ") + point(a.at);
    }
    std::string operator()(const DragAction& a) const {
      return "drag from " + point(a.from) + " to " + point(a.to);
    }
    std::string operator()(const ScrollAction& a) const {
      char text[64];
      std::snprintf(text, sizeof text, "scroll by (%g, %g)", a.deltaX, a.deltaY);
      const std::string held = modifiers(a.flags);
      return held.empty() ? text : text + (" holding " + held.substr(0, held.size() - 1));
    }
    std::string operator()(const KeyAction& a) const { return "key " + a.spelled; }
    std::string operator()(const ModifierAction& a) const {
      return (a.pressed ? "press and hold " : "release ") + a.spelled;
    }
    std::string operator()(const TypeAction& a) const { return "type \"" + oneLine(a.text) + "\""; }
    std::string operator()(const GrantAction& a) const {
      return (a.granted ? "grant " : "withdraw ") + std::string(title(a.permission)) +
             " in System Settings";
    }
    std::string operator()(const MenuAction& a) const {
      if (a.staysOpen) {
        std::string text = "open the status menu";
        for (const auto& title : a.titles) text += " and \"" + title + "\"";
        return text;
      }
      std::string text = "choose";
      for (const auto& title : a.titles) text += " \"" + title + "\"";
      return text + " in the status menu";
    }
    std::string operator()(const SnapshotAction& a) const { return "snapshot " + a.name; }
    std::string operator()(const ShakeAction& a) const { return "shake around " + point(a.around); }
    std::string operator()(const AnswerAction& a) const {
      return "answer the next alert with \"" + a.button + "\"";
    }
    std::string operator()(const ChooseFolderAction& a) const {
      if (!a.inHome) return "cancel the next folder panel";
      return "pick \"~" + (a.inHome->empty() ? "" : "/" + *a.inHome) +
             "\" in the next folder panel";
    }
    std::string operator()(const ReduceMotionAction& a) const {
      return std::string("reduce motion ") + (a.on ? "on" : "off");
    }
    std::string operator()(const StartFromDownloadsAction&) const {
      return "start the application from a quarantined copy in ~/Downloads";
    }
    std::string operator()(const AppearanceAction& a) const {
      return std::string("appearance ") + (a.dark ? "dark" : "light");
    }
  };
  return std::visit(Describe{}, action);
}

std::string cards(std::size_t count) {
  if (count == 0) return "nothing";
  return std::to_string(count) + (count == 1 ? " card" : " cards");
}

std::string choiceProblem(sim::SimApplicationShell::Choice choice) {
  using Choice = sim::SimApplicationShell::Choice;
  switch (choice) {
    case Choice::chosen:
      return "";
    case Choice::noStatusItem:
      return "the application has no status item";
    case Choice::notFound:
      return "the menu has no such item";
    case Choice::disabled:
      return "the item is disabled";
    case Choice::noAction:
      return "the item does nothing when chosen";
  }
  return "unknown";
}

class Player {
 public:
  Player(const PlayOptions& options, std::ostream& out, std::ostream& err)
      : options_(options), transcript_(out), err_(err) {}

  int play(const Scenario& scenario) {
    if (!prepareHome()) return 1;
    sim::SimConfig config;
    config.home = options_.outputFolder / "home";
    config.environment = {{"MOXEL_DEBUG", "1"}};
    config.accessibilityTrusted = false;
    config.screenCaptureAccess = false;
    config.logEcho = &transcript_;
    config.resourcesFolder = options_.resourcesFolder;
    config.arguments = options_.applicationArguments;
    // The system's own folders (its Applications) are a sandbox beside the home.
    config.systemRoot = options_.outputFolder / "system";
    // The output folder is the machine's whole disk: whatever the home's settings or links
    // say, nothing outside it is touched.
    config.disk = options_.outputFolder;
    config.wallClockStart = clockStartFor(config.home, config.wallClockStart, config.utcOffset);
    sim_ = sim::makePlatform(std::move(config));
    // The process entry's first look, before anything of the application starts.
    if (const auto problem = unwritableHome(sim_->platform().locations)) return cannotRun(*problem);
    const double start = sim_->clock().monotonicSeconds();
    transcript_.setClock(
        [this, start] { return sim_ ? sim_->clock().monotonicSeconds() - start : 0.0; });

    const DefaultDesktop desktop = buildDefaultDesktop(*sim_);
    describeDesktop(desktop.places, transcript_);
    apps_ = desktop.apps;
    sim_->applicationShell().setEcho(
        [this](const std::string& line) { transcript_ << printable(line) << '\n'; });
    sim_->alerts().onShown = [this](const sim::SimAlerts::Shown& shown) {
      transcript_ << "alert \"" << printable(shown.alert.message) << "\": pressed \""
                  << printable(shown.pressed) << "\"\n";
      if (!shown.answer || answerLines_.empty()) return;
      const int line = answerLines_.front();
      answerLines_.pop_front();
      if (*shown.answer == shown.pressed) return;
      std::string buttons;
      for (const auto& button : shown.alert.buttons)
        buttons += (buttons.empty() ? "\"" : ", \"") + button + "\"";
      failAt(line, "the alert has no button \"" + *shown.answer + "\" (its buttons: " + buttons +
                       "); it took its default button");
    };
    sim_->folderChooser().onChosen = [this](const sim::SimFolderChooser::Chosen& chosen) {
      const std::filesystem::path home = sim_->locations().homeFolder();
      transcript_ << "folder panel \"" << printable(chosen.request.prompt) << "\" opened at "
                  << printable(Folders::displayPath(chosen.request.start, home)) << ": "
                  << (chosen.folder
                          ? "picked " + printable(Folders::displayPath(*chosen.folder, home))
                          : std::string("cancelled"))
                  << '\n';
      if (chosen.queued && !chooseLines_.empty()) chooseLines_.pop_front();
    };
    // What happens before the launch: the alerts' answers and where the application starts.
    std::size_t first = 0;
    for (; first < scenario.steps.size() && isPlayedBeforeLaunch(scenario.steps[first]); ++first) {
      const ScenarioStep& step = scenario.steps[first];
      transcript_ << "> " << printable(describe(step.action)) << "  (line " << step.line << ")\n";
      perform(step);
    }
    shell_ = AppShell::launch(sim_->platform(), AppDelegate::make(sim_->platform()));
    shell_->echo = [this](const std::string& line) { transcript_ << printable(line) << '\n'; };
    sim_->scheduler().advance(0);
    watch();

    for (std::size_t index = first; index < scenario.steps.size(); ++index) {
      const ScenarioStep& step = scenario.steps[index];
      if (!advanceTo(start + step.atSeconds)) break;
      if (sim_->applicationShell().hasTerminated()) {
        transcript_ << "the application has quit; line " << step.line
                    << " and later are not played\n";
        break;
      }
      transcript_ << "> " << printable(describe(step.action)) << "  (line " << step.line << ")\n";
      perform(step);
      sim_->scheduler().advance(0);
      watch();
    }
    if (!stalled_) advanceTo(start + scenario.endSeconds + options_.settleSeconds);
    if (!sim_->applicationShell().hasTerminated()) {
      transcript_ << "> quit at the end of the scenario\n";
      sim_->applicationShell().terminate();
      sim_->scheduler().advance(0);
    }
    shell_.reset();
    keepClock();
    if (options_.piecesRun) *options_.piecesRun = sim_->scheduler().piecesRun();
    for (const int line : answerLines_) failAt(line, "no alert showed to take this answer");
    for (const int line : chooseLines_) failAt(line, "no folder panel opened to take this answer");
    listFilesLeft();
    transcript_ << "output folder: " << printable(options_.outputFolder.string()) << '\n';
    transcript_.flush();
    // The platform goes with the player; its home stays, since the run named it.
    return failures_ == 0 ? 0 : 1;
  }

 private:
  // The run's home: a copy of the one given, or a new empty one. The copy never replaces a
  // home already in the output folder, which may hold an earlier run's files.
  bool prepareHome() {
    const std::filesystem::path home = options_.outputFolder / "home";
    std::error_code error;
    if (options_.homeFolder.empty()) {
      std::filesystem::create_directories(home, error);
      if (error) return cannot("create " + home.string(), error.message());
      return true;
    }
    if (const auto problem = whyNoHome(options_.homeFolder)) {
      cannotRun(*problem);
      return false;
    }
    if (std::filesystem::symlink_status(home, error).type() !=
        std::filesystem::file_type::not_found)
      return cannot("copy the home into " + home.string(), "it is already there");
    std::filesystem::create_directories(options_.outputFolder, error);
    std::vector<LinkLeftOut> leftOut;
    const std::optional<std::string> problem =
        error ? std::optional(error.message()) : copyHome(options_.homeFolder, home, &leftOut);
    if (problem)
      return cannot("copy the home " + options_.homeFolder.string() + " into " + home.string(),
                    *problem);
    transcript_ << "home: a copy of " << printable(options_.homeFolder.string()) << '\n';
    for (const LinkLeftOut& link : leftOut)
      transcript_ << "home: left out of the copy: " << printable(link.link.string())
                  << ", a link that leads outside the home (to " << printable(link.leadsTo.string())
                  << ")\n";
    return true;
  }

  // The machine keeps the time it stopped at, so a run on this home starts after it.
  void keepClock() {
    const std::filesystem::path file = clockRecordFile(sim_->locations().homeFolder());
    auto& files = sim_->fileSystem();
    files.createFolders(file.parent_path());
    if (const FileResult kept = files.writeAtomically(file, clockRecordText(sim_->clock().now()));
        !kept)
      transcript_ << "system: could not keep the time in " << printable(file.string()) << ": "
                  << printable(kept.error) << '\n';
  }

  // Problems with the folders given go where the command's other errors go.
  int cannotRun(const std::string& problem) {
    transcript_.flush();
    err_ << "moxel-dazuvu: " << printable(problem) << '\n' << std::flush;
    return 1;
  }

  bool cannot(const std::string& what, const std::string& reason) {
    cannotRun("cannot " + what + ": " + reason);
    return false;
  }

  // Runs the desktop on in small steps, so that what the user would notice (a hint, a card
  // that comes or goes, what an application received) is told close to when it happens.
  // While only idle timers would fire, nothing can change, so the looks in between would tell
  // nothing: the clock goes straight to the last look before the next work, and a day of idle
  // time costs a few steps. Answers false when the virtual clock does not move, which would
  // otherwise spin forever.
  bool advanceTo(double monotonicSeconds) {
    const sim::SimTime target = sim::simTimeFromSeconds(monotonicSeconds);
    while (true) {
      const sim::SimTime now = sim_->clock().time();
      if (target <= now) return true;
      const auto busy = sim_->scheduler().nextWorkTime();
      if (!busy || *busy > target) {
        sim_->scheduler().advanceTo(sim::secondsFromSimTime(target));
        continue;
      }
      // The looks strictly before the work would see nothing.
      const auto idleLooks = (*busy - now - sim::SimTime{1}) / kWatchStep;
      if (idleLooks > 0) {
        sim_->scheduler().advanceTo(sim::secondsFromSimTime(now + idleLooks * kWatchStep));
        continue;
      }
      sim_->scheduler().advanceTo(sim::secondsFromSimTime(std::min(now + kWatchStep, target)));
      watch();
      if (sim_->clock().time() <= now) {
        transcript_ << "the virtual clock cannot advance past " << sim::secondsFromSimTime(now)
                    << " s; the run stops\n";
        ++failures_;
        stalled_ = true;
        return false;
      }
    }
  }

  // Tells what changed since the last look; nothing while nothing changed.
  void watch() {
    if (shell_ && !sim_->applicationShell().hasTerminated()) {
      const MoxelState& state = shell_->app().state();
      const std::string hidden = state.hiddenForCapture() ? hiddenBecause() : "";
      if (hidden != shownHidden_) {
        transcript_ << (hidden.empty() ? "companion: shown again" : "companion: hidden " + hidden)
                    << '\n';
        shownHidden_ = hidden;
      }
      const std::size_t held = state.pile().active().size();
      if (held != shownHeld_) {
        shownHeld_ = held;
        transcript_ << "companion: carries " << cards(held) << '\n';
      }
      if (state.hint() != shownHint_) {
        shownHint_ = state.hint();
        if (shownHint_) transcript_ << "companion: hint \"" << printable(*shownHint_) << "\"\n";
      }
      watchSummonPill();
      watchSettingsPanes();
      watchNoteWindows();
      watchZoom();
      if (const auto tip = sim_->windows().shownToolTip(); tip != shownToolTip_) {
        if (tip) transcript_ << "tooltip \"" << printable(*tip) << "\" shown\n";
        shownToolTip_ = tip;
      }
    }
    if (apps_.editor && apps_.editor->attachments().size() != shownAttachments_) {
      const auto& attachments = apps_.editor->attachments();
      for (std::size_t i = shownAttachments_; i < attachments.size(); ++i)
        transcript_ << "text editor: attachment pasted (" << printable(attachments[i]) << ")\n";
      shownAttachments_ = attachments.size();
    }
    if (apps_.editor) watchTyping(*apps_.editor, editorTyping_);
    if (apps_.terminal) {
      // Typing and Return tell what became of the line; a paste is told by what it reads.
      bool told = watchTyping(*apps_.terminal, terminalTyping_);
      told |= watchCommandLines("terminal", apps_.terminal->commands(), shownTerminalCommands_);
      if (apps_.terminal->line() != shownTerminalLine_) {
        shownTerminalLine_ = apps_.terminal->line();
        if (!told)
          transcript_ << "terminal: the line reads " << printable(shownTerminalLine_) << '\n';
      }
    }
    if (apps_.canvas) {
      const auto& placed = apps_.canvas->placements();
      for (std::size_t i = shownPlacements_; i < placed.size(); ++i) {
        const char* what = placed[i].role == "AXImage"        ? "image"
                           : placed[i].role == "AXStaticText" ? "text"
                                                              : "file";
        transcript_ << "canvas: " << what << " pasted at " << point(placed[i].at) << '\n';
      }
      shownPlacements_ = placed.size();
    }
    if (apps_.browser) {
      const sim::SimWebTerminal& page = *apps_.browser;
      const bool told = watchTyping(page, browserTyping_, [&page](sim::SimNodeId element) {
        return element == page.searchField() ? " into the search field"
                                             : " into the page's terminal";
      });
      watchCommandLines("browser: the page's terminal", page.commands(), shownBrowserCommands_);
      if (page.searchText() != shownSearch_) {
        shownSearch_ = page.searchText();
        if (!told)
          transcript_ << "browser: the search field reads '" << printable(shownSearch_) << "'\n";
      }
    }
    if (apps_.finder && apps_.folderWindow) {
      const auto files = apps_.finder->files(apps_.folderWindow);
      for (const std::string& name : files) {
        if (shownFiles_ && !shownFiles_->count(name))
          transcript_ << "finder: file appeared '" << printable(name) << "'\n";
      }
      shownFiles_ = std::set<std::string>(files.begin(), files.end());
    }
    if (apps_.finder) {
      const auto icons = apps_.finder->desktopFiles();
      for (const std::string& name : icons) {
        if (shownDesktop_ && !shownDesktop_->count(name))
          transcript_ << "desktop: file appeared '" << name << "'\n";
      }
      shownDesktop_ = std::set<std::string>(icons.begin(), icons.end());
    }
  }

  // A pane of System Settings shown, by the application's link or the system's prompt.
  void watchSettingsPanes() {
    const auto& panes = sim_->workspace().settingsPanes();
    for (; shownPanes_ < panes.size(); ++shownPanes_) {
      transcript_ << "system: System Settings opens "
                  << printable(sim::SimWorkspace::settingsPaneTitle(panes[shownPanes_])) << '\n';
    }
  }

  // How much of an application's typing the transcript told.
  struct TypingTold {
    std::size_t pieces = 0;
    // Of the last piece told, which may grow.
    std::size_t lastLength = 0;
  };

  // What the keyboard typed into the application since the last look, each piece with where it
  // went (`where` adds the element's place to the application's name); true when told.
  bool watchTyping(const sim::SimApp& app, TypingTold& told,
                   const std::function<std::string(sim::SimNodeId)>& where = {}) {
    const auto& typed = app.typed();
    bool any = false;
    for (std::size_t i = told.pieces == 0 ? 0 : told.pieces - 1; i < typed.size(); ++i) {
      const std::size_t from = i + 1 == told.pieces ? told.lastLength : 0;
      if (typed[i].text.size() <= from) continue;
      transcript_ << appName(app) << ": typed '" << oneLine(typed[i].text.substr(from)) << "'"
                  << (where ? where(typed[i].element) : "") << '\n';
      any = true;
    }
    told.pieces = typed.size();
    told.lastLength = typed.empty() ? 0 : typed.back().text.size();
    return any;
  }

  // The lines Return left on a terminal's screen since the last look; true when told.
  bool watchCommandLines(std::string_view terminal, const std::vector<std::string>& commands,
                         std::size_t& told) {
    for (std::size_t i = told; i < commands.size(); ++i)
      transcript_ << terminal << ": Return leaves the command line '" << oneLine(commands[i])
                  << "' (nothing runs on this machine)\n";
    const bool any = commands.size() > told;
    told = commands.size();
    return any;
  }

  std::string_view appName(const sim::SimApp& app) const {
    if (&app == apps_.editor) return "text editor";
    if (&app == apps_.terminal) return "terminal";
    if (&app == apps_.browser) return "browser";
    return app.bundleIdentifier();
  }

  // Why the companion is hidden, from who claims the screen: the screenshot tool's interface
  // first, then the recording's ink tool in hand.
  std::string hiddenBecause() const {
    const auto& owners = shell_->app().captureUIOwners();
    if (owners.contains(ScreenshotsCapability::staticManifest().id))
      return "while the screenshot interface is up";
    if (owners.contains(RecordingCapability::inkOwner())) {
      std::optional<InkTool> tool;
      for (const auto& capability : shell_->app().capabilities().all()) {
        if (auto* recording = dynamic_cast<RecordingCapability*>(capability.get()))
          if (recording->ink()) tool = recording->ink()->ink().tool();
      }
      return "while drawing with the " + std::string(tool ? rawValue(*tool) : "ink");
    }
    return owners.empty() ? "" : "while " + *owners.begin() + " has the screen";
  }

  // The ⌥ gesture's pill, told where the pointer is when it comes, in the window list's space
  // like the rest of the transcript.
  void watchSummonPill() {
    const NoteSummoner* summoner = nullptr;
    for (const auto& capability : shell_->app().capabilities().all()) {
      if (const auto* notes = dynamic_cast<const NotesCapability*>(capability.get()))
        summoner = notes->summoner();
    }
    const bool shown = summoner && summoner->panel().model().visible;
    if (shown == shownPill_) return;
    shownPill_ = shown;
    if (shown)
      transcript_ << "notes: summon pill shown under the pointer at "
                  << point(sim_->desktop().input().location()) << '\n';
    else
      transcript_ << "notes: summon pill hidden\n";
  }

  // What each note window shows, told again whenever it changed, and when it closes; and its
  // size once a resize (by the grip, or growing for pictures) has come to rest. A window says
  // when it changed, so one that did not costs a look at its count.
  void watchNoteWindows() {
    std::map<Uuid, Size> sizes;
    std::map<Uuid, ToldNote::Telling> tellings;
    for (const auto& capability : shell_->app().capabilities().all()) {
      const auto* notes = dynamic_cast<const NotesCapability*>(capability.get());
      if (!notes || !notes->notes()) continue;
      for (const auto& [id, window] : notes->notes()->open()) {
        if (!window->window().isVisible()) continue;
        sizes[id] = window->window().frame().size();
        auto [seen, first] = shownNotes_.try_emplace(id);
        if (!first && seen->second.window == window.get() &&
            seen->second.changes == window->shownChanges())
          continue;
        seen->second.window = window.get();
        seen->second.changes = window->shownChanges();
        if (auto telling =
                seen->second.told.tell(window->describeAroundText(), window->editor().text()))
          tellings.emplace(id, std::move(*telling));
      }
    }
    const double seconds = sim_->clock().monotonicSeconds();
    for (const auto& [id, size] : sizes) {
      const auto [seen, first] = seenNoteSizes_.try_emplace(id, SizeSeen{size, seconds, size});
      if (first) continue;
      SizeSeen& entry = seen->second;
      if (entry.size != size) {
        entry.size = size;
        entry.since = seconds;
      } else if (seconds - entry.since >= kSettledSeconds && entry.shown != size) {
        transcript_ << "notes: a note window resized to " << size.width << " x " << size.height
                    << '\n';
        entry.shown = size;
      }
    }
    std::erase_if(seenNoteSizes_, [&](const auto& entry) { return !sizes.count(entry.first); });
    for (const auto& [id, telling] : tellings) {
      transcript_ << telling.heading << '\n';
      for (const auto& line : telling.lines) transcript_ << "  " << printable(line) << '\n';
    }
    for (auto it = shownNotes_.begin(); it != shownNotes_.end();) {
      if (sizes.count(it->first)) {
        ++it;
        continue;
      }
      transcript_ << "notes: a note window closed\n";
      it = shownNotes_.erase(it);
    }
  }

  // The recording's zoom, told once it has settled after ⌥ and scrolling, not at every frame
  // of the easing.
  void watchZoom() {
    const Recorder* recorder = nullptr;
    for (const auto& capability : shell_->app().capabilities().all()) {
      auto* recording = dynamic_cast<RecordingCapability*>(capability.get());
      if (recording && recording->state() == RecordingCapability::State::recording)
        recorder = recording->recorder();
    }
    const Rect area = recorder ? recorder->area() : Rect{};
    const double now = sim_->clock().monotonicSeconds();
    if (area.width <= 0) {
      shownZoom_ = 1;
      seenAreaWidth_ = 0;
      return;
    }
    if (area.width != seenAreaWidth_) {
      seenAreaWidth_ = area.width;
      areaChangedAt_ = now;
      return;
    }
    const auto display = sim_->platform().displays.displayContaining({area.midX(), area.midY()});
    const double zoom =
        std::round((display ? display->bounds.width : area.width) / area.width * 100) / 100;
    if (now - areaChangedAt_ >= kSettledSeconds && zoom != shownZoom_) {
      char text[96];
      std::snprintf(text, sizeof text, "recording: zoom %.2fx, the recorded area %g x %g points",
                    zoom, area.width, area.height);
      transcript_ << text << '\n';
      shownZoom_ = zoom;
    }
  }

  // The files the run made in the simulated home, outside its Library (where the application
  // keeps its settings and private folders).
  void listFilesLeft() {
    const std::filesystem::path home = options_.outputFolder / "home";
    std::vector<std::filesystem::path> files;
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(home, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
      if (it.depth() == 0 && it->path().filename() == "Library") {
        it.disable_recursion_pending();
        continue;
      }
      if (it->is_regular_file()) files.push_back(it->path());
    }
    std::sort(files.begin(), files.end());
    for (const auto& file : files)
      transcript_ << "file left: "
                  << printable(std::filesystem::relative(file, options_.outputFolder).string())
                  << '\n';
  }

  void fail(const ScenarioStep& step, const std::string& problem) { failAt(step.line, problem); }

  void failAt(int line, const std::string& problem) {
    ++failures_;
    transcript_ << "line " << line << ": " << printable(problem) << '\n';
  }

  // A point the hands cannot reach: outside every display, the pointer would leave the desktop.
  bool refusedOffTheDisplays(const ScenarioStep& step, std::initializer_list<Point> points) {
    for (const Point p : points) {
      if (sim_->platform().displays.displayContaining(p)) continue;
      const auto displays = sim_->platform().displays.displays();
      std::string spans;
      for (const auto& display : displays) {
        char text[96];
        std::snprintf(text, sizeof text, "%s(%g, %g) to (%g, %g)", spans.empty() ? "" : ", ",
                      display.bounds.x, display.bounds.y, display.bounds.maxX(),
                      display.bounds.maxY());
        spans += text;
      }
      fail(step, point(p) + " lies outside every display (" +
                     (spans.empty() ? std::string("there is none") : "they span " + spans) +
                     "); the step is not played");
      return true;
    }
    return false;
  }

  void perform(const ScenarioStep& step) {
    // A menu left open to be seen closes with the next thing the hands do, unless they choose
    // from it.
    const auto* menu = std::get_if<MenuAction>(&step.action);
    if (!std::holds_alternative<SnapshotAction>(step.action) && !(menu && !menu->staysOpen)) {
      sim_->applicationShell().closeMenu();
    }
    // One overload for each kind of action and no catch-all: an action nothing plays does not
    // compile.
    std::visit([&](const auto& action) { act(step, action); }, step.action);
  }

  void act(const ScenarioStep& step, const MoveAction& action) {
    if (!refusedOffTheDisplays(step, {action.to})) sim_->desktop().input().moveTo(action.to);
  }
  void act(const ScenarioStep& step, const ClickAction& action) {
    if (!refusedOffTheDisplays(step, {action.at}))
      sim_->desktop().input().click(action.at, action.count);
  }
  void act(const ScenarioStep& step, const DragAction& action) {
    if (!refusedOffTheDisplays(step, {action.from, action.to}))
      sim_->desktop().input().drag(action.from, action.to);
  }
  void act(const ScenarioStep&, const ScrollAction& action) {
    sim_->desktop().input().scroll(action.deltaX, action.deltaY, action.flags);
  }
  void act(const ScenarioStep&, const KeyAction& action) {
    sim::SimInput& input = sim_->desktop().input();
    input.keyDown(action.keyCode, action.flags);
    input.keyUp(action.keyCode, action.flags);
  }
  void act(const ScenarioStep&, const ModifierAction& action) {
    sim::SimInput& input = sim_->desktop().input();
    input.flagsChanged(action.pressed ? input.heldFlags() | action.flags
                                      : input.heldFlags() & ~action.flags);
  }
  void act(const ScenarioStep&, const TypeAction& action) {
    sim::SimInput& input = sim_->desktop().input();
    // A line feed is the Return key, so the editor hears it as the user's Return.
    std::size_t start = 0;
    while (start <= action.text.size()) {
      const std::size_t end = std::min(action.text.find('\n', start), action.text.size());
      if (end > start) input.type(std::string_view(action.text).substr(start, end - start));
      if (end == action.text.size()) break;
      input.keyDown(key_code::returnKey);
      input.keyUp(key_code::returnKey);
      start = end + 1;
    }
  }
  void act(const ScenarioStep&, const GrantAction& action) {
    if (action.permission == Permission::accessibility)
      sim_->permissions().setAccessibilityTrusted(action.granted);
    else
      sim_->permissions().setScreenCaptureAccess(action.granted);
  }
  void act(const ScenarioStep& step, const MenuAction& action) {
    const auto choice = action.staysOpen ? sim_->applicationShell().showMenu(action.titles)
                                         : sim_->applicationShell().choose(action.titles);
    if (action.staysOpen && choice == sim::SimApplicationShell::Choice::noAction)
      fail(step, "the item has no submenu");
    else if (choice != sim::SimApplicationShell::Choice::chosen)
      fail(step, choiceProblem(choice));
  }
  void act(const ScenarioStep& step, const SnapshotAction& action) { snapshot(step, action.name); }
  void act(const ScenarioStep& step, const ShakeAction& action) {
    if (refusedOffTheDisplays(step, {action.around})) return;
    for (int i = 0; i < ShakeAction::kSamples; ++i) {
      sim_->desktop().input().moveTo(ShakeAction::sample(action.around, i));
      if (!advanceTo(sim_->clock().monotonicSeconds() + ShakeAction::kSampleSeconds)) break;
    }
  }
  void act(const ScenarioStep& step, const AnswerAction& action) {
    sim_->alerts().answer(action.button);
    answerLines_.push_back(step.line);
  }
  void act(const ScenarioStep& step, const ChooseFolderAction& action) {
    std::optional<std::filesystem::path> folder;
    if (action.inHome) {
      folder = sim_->locations().homeFolder();
      if (!action.inHome->empty()) *folder /= *action.inHome;
      // The panel lets the user make the folder they pick; what is in the way (a file of that
      // name) stays, and the application then says why it cannot use it.
      std::error_code ignored;
      std::filesystem::create_directories(*folder, ignored);
    }
    sim_->folderChooser().answerNext(std::move(folder));
    chooseLines_.push_back(step.line);
  }
  void act(const ScenarioStep&, const ReduceMotionAction& action) {
    sim_->accessibilityDisplay().setReduceMotion(action.on);
  }
  void act(const ScenarioStep&, const AppearanceAction& action) {
    sim_->desktop().windowServer().setSystemAppearance(action.dark ? Appearance::dark
                                                                   : Appearance::light);
    transcript_ << "system: the appearance is now " << (action.dark ? "dark" : "light")
                << "; the menu bar follows it\n";
  }
  void act(const ScenarioStep&, const StartFromDownloadsAction&) {
    const auto bundle = sim_->locations().homeFolder() / "Downloads" / "Moxel Dazuvu.app";
    sim_->installation().launchFrom(bundle.string(), true);
  }

  void snapshot(const ScenarioStep& step, const std::string& name) {
    const auto displays = sim_->platform().displays.displays();
    if (displays.empty()) return fail(step, "there is no display to take a snapshot of");
    for (const DisplayInfo& display : displays) {
      const std::string file =
          displays.size() == 1 ? name + ".png" : name + "-" + std::to_string(display.id) + ".png";
      // What the user sees, the companion and other windows kept out of captures included.
      const auto image = sim_->framebuffer().screenImage(display.id);
      const auto png = image ? sim_->imageCodec().encodePNG(*image, display.scale) : std::nullopt;
      if (!png) {
        fail(step, "display " + std::to_string(display.id) + " could not be drawn");
        continue;
      }
      const auto path = options_.outputFolder / file;
      const std::string_view bytes(reinterpret_cast<const char*>(png->data()), png->size());
      if (const auto problem = writeWhole(path, bytes)) {
        fail(step, "could not write " + path.string() + ": " + *problem);
        continue;
      }
      transcript_ << "snapshot written: " << printable(path.string()) << " (" << image->width()
                  << " x " << image->height() << " pixels)\n";
    }
  }

  // How often the desktop is looked at while it runs.
  static constexpr sim::SimTime kWatchStep = std::chrono::milliseconds(10);
  // How long a note window or the recorded area keeps its size before the size is told: longer
  // than a few animation frames, so the easing in between is not.
  static constexpr double kSettledSeconds = 0.1;

  const PlayOptions& options_;
  Transcript transcript_;
  std::ostream& err_;
  std::unique_ptr<sim::SimPlatform> sim_;
  sim::SimDefaultDesktop apps_;
  std::shared_ptr<AppShell> shell_;
  int failures_ = 0;
  // The lines of the answers waiting for an alert, oldest first.
  std::deque<int> answerLines_;
  // The lines of the answers waiting for a folder panel, oldest first.
  std::deque<int> chooseLines_;
  // Set when the clock would not move: nothing after that point can be played.
  bool stalled_ = false;
  // What the transcript last told.
  // Empty while shown, else the reason told.
  std::string shownHidden_;
  std::size_t shownHeld_ = 0;
  std::optional<std::string> shownHint_;
  bool shownPill_ = false;
  std::optional<std::string> shownToolTip_;
  // Each visible note window, with the count of its changes at the last look and what the
  // transcript told of it.
  struct NoteSeen {
    const NoteWindow* window = nullptr;
    std::uint64_t changes = 0;
    ToldNote told;
  };
  std::map<Uuid, NoteSeen> shownNotes_;
  // Each note window's size at the last look, since when it has had it, and the one last told.
  struct SizeSeen {
    Size size;
    double since = 0;
    Size shown;
  };
  std::map<Uuid, SizeSeen> seenNoteSizes_;
  double shownZoom_ = 1;
  double seenAreaWidth_ = 0;
  double areaChangedAt_ = 0;
  std::size_t shownAttachments_ = 0;
  std::string shownTerminalLine_;
  TypingTold editorTyping_;
  TypingTold terminalTyping_;
  TypingTold browserTyping_;
  std::size_t shownTerminalCommands_ = 0;
  std::size_t shownBrowserCommands_ = 0;
  std::size_t shownPlacements_ = 0;
  std::string shownSearch_;
  // Absent until the folder was first looked at: what it held at the start is not news.
  std::optional<std::set<std::string>> shownFiles_;
  std::optional<std::set<std::string>> shownDesktop_;
  std::size_t shownPanes_ = 0;
};

}  // namespace

int playScenario(const Scenario& scenario, const PlayOptions& options, std::ostream& out,
                 std::ostream& err) {
  Player player(options, out, err);
  return player.play(scenario);
}

}  // namespace moxel::cli
