// A save never replaces another note's file: names that other notes hold count as taken, a
// remembered file is checked to still be this note's, new names are claimed exclusively and
// moves never replace. A file is rewritten only when its bytes change, so its modification date
// stays the time of the last edit.
#include "capabilities/notes/note_store.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>

#include "core/notes/keyed_note.h"
#include "core/notes/note_names.h"
#include "core/text/utf8.h"

namespace moxel {
namespace fs = std::filesystem;
namespace {

constexpr int kMaxCollisionNumber = 100000;

// Whether the file's name ends in ".md", in any case, after something: a name that is only
// ".md" has no extension.
bool hasMarkdownExtension(std::string_view path) {
  const std::string_view name = path.substr(path.rfind('/') + 1);
  if (name.size() <= 3) return false;
  const std::string_view tail = name.substr(name.size() - 3);
  return tail[0] == '.' && (tail[1] == 'm' || tail[1] == 'M') && (tail[2] == 'd' || tail[2] == 'D');
}

}  // namespace

NoteStore::Services NoteStore::servicesOf(const Platform& platform) {
  return Services{
      platform.fileSystem, platform.scheduler,
      platform.clock,      platform.systemLog,
      platform.displays,   platform.locations.applicationSupportFolder() / "Moxel Dazuvu",
      platform.random};
}

NoteStore::NoteStore(Services services, fs::path folder)
    : services_(std::move(services)),
      folder_(std::move(folder)),
      windowsFile_(services_.support / "note-windows.json") {
  readWindows();
  prepareFolder();
  migrateLegacyNotes();
  reload();
}

const Note* NoteStore::note(const Uuid& id) const {
  const auto it = notes_.find(id);
  return it == notes_.end() ? nullptr : &it->second;
}

void NoteStore::insert(Note note) {
  const Uuid id = note.id;
  notes_[id] = std::move(note);
}

std::vector<Note> NoteStore::recent() const {
  std::vector<Note> list;
  for (const auto& [id, note] : notes_) list.push_back(note);
  std::stable_sort(list.begin(), list.end(),
                   [](const Note& a, const Note& b) { return a.updatedAt > b.updatedAt; });
  return list;
}

void NoteStore::update(const Uuid& id, const std::function<void(Note&)>& change) {
  const auto it = notes_.find(id);
  if (it == notes_.end()) return;
  Note copy = it->second;
  change(copy);
  copy.id = id;
  it->second = std::move(copy);
  pending_[id] = services_.scheduler.scheduleTimer(
      services_.scheduler.mainQueue(), kSaveDelaySeconds, false, [this, id] { write(id); });
}

void NoteStore::write(const Uuid& id) {
  pending_.erase(id);
  const auto it = notes_.find(id);
  if (it == notes_.end()) return;
  const Note& note = it->second;
  windows_[id] = WindowState{note.frame, note.isOpen};
  saveWindows();
  if (note.isBlank()) return;
  prepareFolder();

  const std::string stem = note.fileStem();
  const std::string rendered = NoteFile::render(note, otherLines_[id]);
  std::optional<std::string> bytes;
  if (const auto file = files_.find(id);
      file != files_.end() && !stillHolds(id, file->second, bytes))
    files_.erase(file);

  if (const auto file = files_.find(id); file != files_.end()) {
    fs::path target = file->second;
    if (!nameMatchesStem(target.stem().string(), stem)) {
      const auto renamed = uniqueFile(stem, target);
      if (renamed && *renamed != target && services_.files.moveNoReplace(target, *renamed))
        target = *renamed;
    }
    file->second = target;
    if (bytes == rendered) return;
    if (FileResult result = services_.files.writeAtomically(target, rendered); !result) {
      logSaveFailure(target, result.error);
      return;
    }
    remember(target, rendered);
    return;
  }

  // A new file: the name is claimed, so a file that appeared meanwhile is never replaced.
  for (int attempt = 0; attempt < 100; ++attempt) {
    const auto target = uniqueFile(stem, std::nullopt);
    if (!target) break;
    const FileResult result = services_.files.createExclusively(*target, rendered);
    if (result) {
      files_[id] = *target;
      remember(*target, rendered);
      return;
    }
    if (!services_.files.exists(*target)) {
      logSaveFailure(*target, result.error);
      return;
    }
  }
  logSaveFailure(folder_ / (stem + ".md"), "no free file name");
}

bool NoteStore::stillHolds(const Uuid& id, const fs::path& file,
                           std::optional<std::string>& bytes) const {
  for (const auto& [other, path] : files_) {
    if (other != id && path == file) return false;
  }
  bytes = services_.files.read(file);
  if (!bytes) return true;  // gone: writing it again brings the note back where it was
  const auto parsed = NoteFile::parse(*bytes);
  return !parsed.meta.id || *parsed.meta.id == id;
}

void NoteStore::remember(const fs::path& file, const std::string& text) {
  if (const auto entry = services_.files.entry(file))
    cache_[file.native()] = CachedFile{entry->version, NoteFile::parse(text), cacheGeneration_};
}

void NoteStore::logSaveFailure(const fs::path& file, const std::string& reason) {
  services_.systemLog.write("[MoxelCursor] note save failed: " + file.string() + ": " + reason);
}

void NoteStore::flush() {
  std::vector<Uuid> ids;
  for (const auto& [id, timer] : pending_) ids.push_back(id);
  for (const Uuid& id : ids) {
    pending_.erase(id);
    write(id);
  }
}

void NoteStore::remove(const Uuid& id) {
  pending_.erase(id);
  notes_.erase(id);
  windows_.erase(id);
  otherLines_.erase(id);
  if (const auto file = files_.find(id); file != files_.end()) {
    const fs::path path = file->second;
    files_.erase(file);
    services_.files.moveToTrash(path);
  }
  saveWindows();
}

void NoteStore::refresh(const std::set<Uuid>& keeping) {
  std::set<Uuid> seen;
  readFolder(seen, [&](const Uuid& id) { return !keeping.count(id) && !pending_.count(id); });
  std::vector<Uuid> gone;
  for (const auto& [id, note] : notes_) {
    if (!seen.count(id) && !keeping.count(id) && !pending_.count(id)) gone.push_back(id);
  }
  for (const Uuid& id : gone) {
    notes_.erase(id);
    files_.erase(id);
  }
}

void NoteStore::prepareFolder() {
  services_.files.createFolders(folder_);
}

void NoteStore::reload() {
  std::set<Uuid> seen;
  readFolder(seen, [](const Uuid&) { return true; });
}

void NoteStore::switchFolder(fs::path folder) {
  folder_ = std::move(folder);
  prepareFolder();
  notes_.clear();
  files_.clear();
  cache_.clear();
  reload();
}

void NoteStore::readFolder(std::set<Uuid>& seen, const std::function<bool(const Uuid&)>& takes) {
  auto entries = services_.files.list(folder_);
  if (!entries) return;
  // Paths are looked up by their text: comparing paths part by part costs more than the rest of
  // a refresh of an unchanged folder.
  std::unordered_map<std::string_view, Uuid> idOfFile;
  idOfFile.reserve(files_.size());
  for (const auto& [id, path] : files_) idOfFile.emplace(path.native(), id);
  std::vector<std::pair<fs::path*, fs::path*>> newFiles;
  const Date now = services_.clock.now();
  const Rect fallbackFrame = defaultFrame();
  ++cacheGeneration_;
  for (FileEntry& entry : *entries) {
    if (entry.isFolder || !hasMarkdownExtension(entry.path.native())) continue;
    // Only files that changed since the last reading are read and parsed again.
    auto cached = cache_.find(entry.path.native());
    if (cached == cache_.end() || cached->second.version != entry.version) {
      const auto bytes = services_.files.read(entry.path);
      if (!bytes || !isValidUtf8(*bytes)) continue;
      cached = cache_
                   .insert_or_assign(entry.path.native(),
                                     CachedFile{entry.version, NoteFile::parse(*bytes), 0})
                   .first;
    }
    cached->second.generation = cacheGeneration_;
    const NoteFile::Parsed& parsed = cached->second.parsed;
    const NoteFile::Meta& meta = parsed.meta;

    // Ids stay unique within one reading, whatever the files say.
    Uuid id;
    if (meta.id && !seen.count(*meta.id)) {
      id = *meta.id;
    } else if (const auto known = idOfFile.find(entry.path.native());
               known != idOfFile.end() && !seen.count(known->second)) {
      id = known->second;
    } else {
      do id = services_.random.uuid();
      while (seen.count(id));
    }
    seen.insert(id);
    if (meta.otherLines.empty())
      otherLines_.erase(id);
    else
      otherLines_[id] = meta.otherLines;
    if (!takes(id)) continue;

    // Written over the note in memory field by field: a note read again unchanged reuses the
    // memory it had, so an unchanged folder is read without making its notes anew.
    Note& note = notes_[id];
    note.id = id;
    note.text = parsed.body;
    note.createdAt = meta.created ? *meta.created : entry.created.value_or(now);
    note.updatedAt = entry.modified.value_or(now);
    note.origin = meta.origin;
    if (const auto window = windows_.find(id); window != windows_.end()) {
      note.frame = window->second.frame;
      note.isOpen = window->second.isOpen;
    } else {
      note.frame = fallbackFrame;
      note.isOpen = false;
    }
    // Set once the reading is over: `idOfFile` looks at the texts of these paths.
    fs::path& file = files_[id];
    if (file.native() != entry.path.native()) newFiles.emplace_back(&file, &entry.path);
  }
  for (const auto& [file, path] : newFiles) *file = std::move(*path);
  // Files gone from the folder are forgotten.
  std::erase_if(cache_,
                [this](const auto& file) { return file.second.generation != cacheGeneration_; });
}

Rect NoteStore::defaultFrame() const {
  Rect visible{0, 0, 1440, 900};
  if (const auto primary = services_.displays.primaryDisplay())
    visible = services_.displays.windowSystemFromGlobal(primary->visibleBounds);
  return Rect{visible.midX() - kDefaultWindowSize.width / 2,
              visible.midY() - kDefaultWindowSize.height / 2, kDefaultWindowSize.width,
              kDefaultWindowSize.height};
}

void NoteStore::readWindows() {
  const auto bytes = services_.files.read(windowsFile_);
  if (!bytes) return;
  DecodedWindowStates decoded = decodeWindowStates(*bytes);
  windows_ = std::move(decoded.states);
  if (decoded.intact) return;
  // Set aside, never overwritten: what it held may still be wanted.
  for (int n = 1; n < 1000; ++n) {
    const fs::path aside =
        services_.support / (n == 1 ? std::string("note-windows (unreadable).json")
                                    : "note-windows (unreadable " + std::to_string(n) + ").json");
    if (services_.files.moveNoReplace(windowsFile_, aside)) {
      services_.systemLog.write("[MoxelCursor] note windows file unreadable, kept as " +
                                aside.string());
      return;
    }
    if (!services_.files.exists(aside)) break;
  }
  windowsFileWritable_ = false;
  services_.systemLog.write("[MoxelCursor] note windows file unreadable and left in place: " +
                            windowsFile_.string());
}

void NoteStore::saveWindows() {
  if (!windowsFileWritable_) return;
  services_.files.createFolders(services_.support);
  services_.files.writeAtomically(windowsFile_, encodeWindowStates(windows_));
}

std::optional<fs::path> NoteStore::uniqueFile(const std::string& stem,
                                              const std::optional<fs::path>& excluding) const {
  std::set<fs::path> held;
  for (const auto& [id, path] : files_) held.insert(path);
  for (int n = 1; n <= kMaxCollisionNumber; ++n) {
    const fs::path candidate = folder_ / noteFileName(stem, n);
    if (excluding && candidate == *excluding) return candidate;
    if (!held.count(candidate) && !services_.files.exists(candidate)) return candidate;
  }
  return std::nullopt;
}

void NoteStore::migrateLegacyNotes() {
  const fs::path legacy = services_.support / "Notes";
  const fs::path marker = legacy / ".migrated";
  if (!services_.files.exists(legacy) || services_.files.exists(marker)) return;
  // Notes already in the folder are not written again, so a migration whose marker could not
  // be made never duplicates them.
  std::set<Uuid> present;
  readFolder(present, [](const Uuid&) { return false; });
  for (const FileEntry& entry :
       services_.files.list(legacy, true).value_or(std::vector<FileEntry>{})) {
    if (entry.path.extension() != ".json") continue;
    const auto bytes = services_.files.read(entry.path);
    const auto note = bytes ? decodeKeyedNote(*bytes) : std::nullopt;
    if (!note) continue;
    windows_[note->id] = WindowState{note->frame, note->isOpen};
    if (note->isBlank() || present.count(note->id)) continue;
    const auto target = uniqueFile(note->fileStem(), std::nullopt);
    if (!target || !services_.files.createExclusively(*target, NoteFile::render(*note))) continue;
    present.insert(note->id);
    services_.files.setModified(*target, note->updatedAt);
    services_.files.setCreated(*target, note->createdAt);
  }
  const auto attachments = services_.files.list(legacy / "attachments", true);
  if (attachments && !attachments->empty()) {
    services_.files.createFolders(folder_ / "attachments");
    for (const FileEntry& entry : *attachments)
      services_.files.copyNoReplace(entry.path, folder_ / "attachments" / entry.path.filename());
  }
  saveWindows();
  services_.files.createExclusively(marker, "");
}

}  // namespace moxel
