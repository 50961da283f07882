// Windows are destroyed only outside their own callbacks: a put-away or delete pressed in a
// window closes it from inside that window's input handling, so the window waits in `closing_`
// until the main queue's next turn.
#include "capabilities/notes/notes_controller.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <map>
#include <memory>

#include "capabilities/notes/attachment_links.h"
#include "capabilities/notes/note_labels.h"
#include "capabilities/notes/origin_opening.h"
#include "kit/action_menu_item.h"
#include "kit/folders.h"
#include "kit/moxel_log.h"

namespace moxel {
namespace {

// Every attachment name is claimed afresh after a clash; this many clashes in a row mean
// something else is wrong.
constexpr int kAttachmentAttempts = 16;

// The shortest text that reads back as the number, with at least one fractional digit.
std::string decimal(double value) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  std::string text(buffer, result.ptr);
  if (text.find_first_of(".en") == std::string::npos) text += ".0";
  return text;
}

std::string frameText(Rect r) {
  return "(" + decimal(r.x) + ", " + decimal(r.y) + ", " + decimal(r.width) + ", " +
         decimal(r.height) + ")";
}

std::string lowercased(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

}  // namespace

NotesController::NotesController(const Platform& platform, NoteStore::Services services,
                                 std::filesystem::path folder, NoteLog& log)
    : platform_(platform),
      files_(services.files),
      log_(log),
      store_(std::move(services), std::move(folder)),
      clipboard_(platform.pasteboard) {
  EventTapOptions options;
  options.kind = TapKind::listenOnly;
  options.mask = eventMaskBit(EventType::mouseMoved);
  pointerTap_ = platform_.eventTaps.createTap(options, platform_.scheduler.mainQueue(),
                                              [this, alive = alive_](const InputEvent& event) {
                                                if (*alive) pointerMoved(event.location);
                                                return TapVerdict::pass;
                                              });
  if (pointerTap_) pointerTap_->setEnabled(true);
  store_.onSaveStateChanged = [this](const Uuid& id) {
    if (NoteWindow* shown = window(id)) {
      const std::string* failure = store_.saveFailure(id);
      shown->model().setSaveFailure(failure ? *failure : std::string());
    }
  };
}

void NotesController::pointerMoved(Point global) {
  const Point point = platform_.displays.windowSystemFromGlobal(global);
  for (const auto& [id, window] : open_) window->setHovering(window->cardContains(point));
}

NotesController::~NotesController() {
  *alive_ = false;
  store_.onSaveStateChanged = nullptr;
  pointerTap_.reset();
  open_.clear();
  closing_.clear();
}

NoteWindow* NotesController::window(const Uuid& id) {
  const auto it = open_.find(id);
  return it == open_.end() ? nullptr : it->second.get();
}

std::vector<ScreenArea> NotesController::screens() const {
  std::vector<ScreenArea> areas;
  for (const DisplayInfo& d : platform_.displays.displays())
    areas.push_back({platform_.displays.windowSystemFromGlobal(d.bounds),
                     platform_.displays.windowSystemFromGlobal(d.visibleBounds)});
  return areas;
}

std::optional<ScreenArea> NotesController::mainScreen() const {
  const auto primary = platform_.displays.primaryDisplay();
  if (!primary) return std::nullopt;
  return ScreenArea{platform_.displays.windowSystemFromGlobal(primary->bounds),
                    platform_.displays.windowSystemFromGlobal(primary->visibleBounds)};
}

void NotesController::show(const Note& note, bool growsIn, bool focus) {
  if (NoteWindow* existing = window(note.id)) {
    existing->orderFront(focus);
    existing->setHovering(existing->cardContains(platform_.panels.pointerLocation()));
    return;
  }
  const Uuid id = note.id;
  auto model = std::make_shared<NoteModel>(note, growsIn, focus);
  if (const std::string* failure = store_.saveFailure(id)) model->setSaveFailure(*failure);
  model->onChange = [this, id](const Note& edited, const TextSplice& splice) {
    store_.update(id, [&](Note& stored) {
      // The stored text is the window's text before the edit, so the same replacement brings it
      // up to date without copying the note; should they ever differ, the whole text is taken.
      if (splice.location <= stored.text.size() &&
          splice.oldLength <= stored.text.size() - splice.location &&
          stored.text.size() - splice.oldLength + splice.inserted.size() == edited.text.size()) {
        stored.text.replace(splice.location, splice.oldLength, splice.inserted);
      } else {
        stored.text = edited.text;
      }
      stored.updatedAt = edited.updatedAt;
    });
  };
  const std::filesystem::path base = store_.folder();
  NoteWindowActions actions;
  actions.putAway = [this, id] { putAway(id); };
  actions.remove = [this, id] { deleteNote(id); };
  actions.openOrigin = [this, id] { openOrigin(id); };
  actions.doubleClick = [this] { return attachCarriedScreenshots(); };
  actions.frameChanged = [this, id](Rect frame) {
    if (!open_.count(id)) return;
    store_.update(id, [&](Note& stored) { stored.frame = frame; });
  };
  actions.resolvePicture = [this, base](const std::string& target) {
    return resolveAttachmentLink(
        target, base, [this](const std::filesystem::path& p) { return files_.realPath(p); });
  };
  // A note lays itself out on every change, pointer move and animation frame, and its pictures
  // are whole screenshots: each is decoded once per version of its file, for as long as the
  // window is open.
  struct Loaded {
    std::uint64_t version = 0;
    Image image;
  };
  actions.loadPicture = [this,
                         loaded = std::make_shared<std::map<std::filesystem::path, Loaded>>()](
                            const std::filesystem::path& path) -> std::optional<Image> {
    const auto entry = files_.entry(path);
    if (!entry || entry->isFolder) return std::nullopt;
    if (const auto known = loaded->find(path);
        known != loaded->end() && known->second.version == entry->version) {
      return known->second.image;
    }
    loaded->erase(path);
    const auto bytes = files_.read(path);
    if (!bytes) return std::nullopt;
    const auto decoded = platform_.imageCodec.decode(Bytes(bytes->begin(), bytes->end()));
    if (!decoded) return std::nullopt;
    loaded->insert_or_assign(path, Loaded{entry->version, decoded->image});
    return decoded->image;
  };
  actions.openPicture = [this](const std::filesystem::path& path) {
    platform_.workspace.openURL(folderURL(path));
  };
  actions.appIcon = [this](const std::optional<std::string>& bundleID) {
    return appIcon(bundleID);
  };
  // A stored frame from a display that has moved or gone is brought back onto a screen.
  const Rect frame = restoredNoteFrame(note.frame, screens(), mainScreen());
  auto noteWindow = std::make_unique<NoteWindow>(platform_, clipboard_, std::move(model), frame,
                                                 std::move(actions));
  NoteWindow& shown = *noteWindow;
  open_[id] = std::move(noteWindow);
  if (frame != note.frame) store_.update(id, [&](Note& stored) { stored.frame = frame; });
  if (!note.isOpen) store_.update(id, [](Note& stored) { stored.isOpen = true; });
  shown.orderFront(focus);
  // A window that opens under a resting pointer (a new note under the pill just clicked) shows
  // its buttons at once, not only after the pointer next moves.
  shown.setHovering(shown.cardContains(platform_.panels.pointerLocation()));
}

void NotesController::restore() {
  const std::vector<const Note*> recent = store_.recent();
  std::vector<Note> opening;
  for (auto it = recent.rbegin(); it != recent.rend(); ++it) {
    if ((*it)->isOpen) opening.push_back(**it);
  }
  // Showing changes the store, so the notes are copied out of it first.
  for (const Note& note : opening) show(note, false, false);
}

bool NotesController::containsPoint(Point point) const {
  return std::any_of(open_.begin(), open_.end(),
                     [&](const auto& entry) { return entry.second->cardContains(point); });
}

bool NotesController::textContainsPoint(Point point) const {
  return std::any_of(open_.begin(), open_.end(),
                     [&](const auto& entry) { return entry.second->textContains(point); });
}

void NotesController::create(Point click, NoteOrigin origin) {
  Note note;
  note.id = platform_.random.uuid();
  note.createdAt = note.updatedAt = platform_.clock.now();
  note.origin = std::move(origin);
  note.frame = newNoteFrame(click, screens(), mainScreen());
  note.isOpen = true;
  log_.write("note created from " + std::string(rawValue(note.origin.kind)) + " (" +
             note.origin.label() + ") frame=" + frameText(note.frame));
  store_.insert(note);
  store_.write(note.id);
  show(note, true, true);
}

void NotesController::closePanel(const Uuid& id) {
  const auto it = open_.find(id);
  if (it == open_.end()) return;
  std::unique_ptr<NoteWindow> closed = std::move(it->second);
  open_.erase(it);
  closed->orderOut();
  closing_.push_back(std::move(closed));
  platform_.scheduler.mainQueue().async([this, alive = alive_] {
    if (*alive) closing_.clear();
  });
}

void NotesController::putAway(const Uuid& id) {
  closePanel(id);
  const Note* note = store_.note(id);
  if (note && !note->isBlank()) {
    store_.update(id, [](Note& stored) { stored.isOpen = false; });
  } else {
    store_.remove(id);
  }
}

void NotesController::deleteNote(const Uuid& id) {
  closePanel(id);
  store_.remove(id);
}

void NotesController::openNote(const Uuid& id) {
  if (const Note* note = store_.note(id)) show(*note, false, true);
}

void NotesController::openOrigin(const Uuid& id) {
  const Note* note = store_.note(id);
  if (!note) return;
  const NoteOrigin& origin = note->origin;
  const std::optional<std::string> application =
      origin.bundleID ? platform_.workspace.applicationPath(*origin.bundleID) : std::nullopt;
  // What lies at the path once every link is followed: a link to an application is one.
  const auto kindOf = [this](const std::string& path) {
    const auto real = files_.realPath(path);
    const auto target = real ? files_.entry(*real) : std::nullopt;
    if (!target) return FileKind::missing;
    if (runsWhenOpened(real->string())) return FileKind::application;
    if (target->isFolder) return FileKind::folder;
    if (target->isExecutable) return FileKind::executable;
    return FileKind::document;
  };
  const std::filesystem::path desktop = platform_.locations.homeFolder() / "Desktop";
  const OriginOpening opening = planOriginOpening(origin, application, desktop.string(), kindOf);
  using Action = OriginOpening::Action;
  switch (opening.action) {
    case Action::nothing:
      break;
    case Action::openFolder:
      files_.createFolders(opening.target);
      platform_.workspace.openURL(folderURL(opening.target));
      break;
    case Action::openWithApplication:
      platform_.workspace.openURLs({opening.target}, opening.application);
      break;
    case Action::launchApplication:
      platform_.workspace.openApplication(opening.application);
      break;
    case Action::openAddress:
      platform_.workspace.openURL(opening.target);
      break;
    case Action::reveal:
      platform_.workspace.revealInFinder(opening.target);
      break;
  }
}

// A fresh random name for each try; a name already taken is never replaced, only passed over.
std::optional<std::filesystem::path> NotesController::attach(const HeldScreenshot& card,
                                                             const std::filesystem::path& folder,
                                                             std::string& failure) {
  std::optional<Bytes> png;
  if (!card.movie()) {
    png = card.pngData(platform_.imageCodec);
    if (!png) {
      failure = folder.string() + ": the picture could not be made into a PNG";
      return std::nullopt;
    }
  }
  for (int attempt = 0; attempt < kAttachmentAttempts; ++attempt) {
    const std::string stem = lowercased(newAttachmentId().string().substr(0, 8));
    const std::string name = card.movie() ? "recording-" + stem + card.movie()->extension().string()
                                          : "shot-" + stem + ".png";
    const std::filesystem::path target = folder / name;
    const FileResult result =
        card.movie() ? files_.copyNoReplace(*card.movie(), target)
                     : files_.createExclusively(
                           target, std::string_view(reinterpret_cast<const char*>(png->data()),
                                                    png->size()));
    if (result) return target;
    if (!files_.exists(target)) {
      // A movie that is gone is named, not the name it was going to.
      const bool movieGone = card.movie() && !files_.exists(*card.movie());
      failure = (movieGone ? *card.movie() : target).string() + ": " + result.error;
      return std::nullopt;
    }
  }
  failure = folder.string() + ": no free file name";
  return std::nullopt;
}

std::optional<std::string> NotesController::attachCarriedScreenshots() {
  const std::vector<HeldScreenshot> cards = carriedScreenshots();
  if (cards.empty()) return std::nullopt;
  const std::filesystem::path folder = store_.folder() / "attachments";
  files_.createFolders(folder);
  std::vector<std::string> lines;
  std::vector<Uuid> taken;
  for (const HeldScreenshot& card : cards) {
    std::string failure;
    const auto written = attach(card, folder, failure);
    if (!written) {
      logDiagnostic(platform_.systemLog, "attachment save failed: " + failure);
      continue;
    }
    const std::string name = written->filename().string();
    lines.push_back(card.movie() ? "[recording](attachments/" + name + ")"
                                 : "![screenshot](attachments/" + name + ")");
    taken.push_back(card.id());
  }
  if (!taken.empty()) onScreenshotsTaken(taken);
  if (taken.size() < cards.size()) onScreenshotsRefused(cards.size() - taken.size(), taken.size());
  if (lines.empty()) return std::nullopt;
  std::string joined;
  for (std::size_t i = 0; i < lines.size(); ++i) joined += (i ? "\n" : "") + lines[i];
  return joined;
}

void NotesController::switchFolder(const std::filesystem::path& folder) {
  if (folder == store_.folder()) return;
  std::vector<Uuid> ids;
  for (const auto& entry : open_) ids.push_back(entry.first);
  for (const Uuid& id : ids) {
    store_.update(id, [](Note& stored) { stored.isOpen = true; });
    closePanel(id);
  }
  store_.flush();
  store_.switchFolder(folder);
  restore();
}

MenuItems NotesController::menuItems() {
  auto recent = std::make_shared<MenuItem>();
  recent->title = "Recent Notes";
  const std::vector<const Note*> notes = store_.recent();
  if (notes.empty()) {
    recent->submenu.push_back(
        makeActionMenuItem("No notes yet \u2014 hold \u2325 on empty space", false, nullptr));
  }
  const Date now = platform_.clock.now();
  // With many notes the same few applications and distances come back again and again.
  RelativeDates dates("en_US");
  std::map<std::string, std::optional<Image>> icons;
  recent->submenu.reserve(2 * notes.size());
  for (const Note* note : notes) {
    const Uuid id = note->id;
    const std::string& title = store_.title(id);
    auto item = makeActionMenuItem(title, true, [this, id] { openNote(id); });
    item->subtitle = note->origin.label() + " \u00b7 " + dates.say(note->updatedAt, now);
    item->toolTip = note->origin.detail();
    item->checked = note->isOpen;
    if (note->origin.kind == NoteOrigin::Kind::desktop) {
      item->symbolName = "desktopcomputer";
    } else if (note->origin.bundleID) {
      const auto [icon, added] = icons.try_emplace(*note->origin.bundleID);
      if (added) icon->second = appIcon(note->origin.bundleID);
      item->image = icon->second;
    }
    recent->submenu.push_back(item);
    auto alternate = makeActionMenuItem("Delete \u201c" + title + "\u201d", true,
                                        [this, id] { deleteNote(id); });
    alternate->isAlternate = true;
    alternate->symbolName = "trash";
    recent->submenu.push_back(alternate);
  }
  return {recent, makeActionMenuItem("Open Notes Folder", true, [this] { openFolder(); })};
}

std::optional<Image> NotesController::appIcon(const std::optional<std::string>& bundleID) const {
  if (!bundleID) return std::nullopt;
  const auto application = platform_.workspace.applicationPath(*bundleID);
  if (!application) return std::nullopt;
  return platform_.workspace.iconForFile(*application);
}

void NotesController::openFolder() {
  files_.createFolders(store_.folder());
  platform_.workspace.openURL(folderURL(store_.folder()));
}

}  // namespace moxel
