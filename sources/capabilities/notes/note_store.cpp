// A save never replaces another note's file: names that other notes hold count as taken, a
// remembered file is checked to still be this note's, new names are claimed exclusively and
// moves never replace. A file is rewritten only when its bytes change, so its modification date
// stays the time of the last edit.
#include "capabilities/notes/note_store.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>

#include "core/notes/note_names.h"
#include "core/text/utf8.h"
#include "kit/moxel_log.h"

namespace moxel {
namespace fs = std::filesystem;
namespace {

// Why the bytes are no note's text, or nothing, with the note they are parsed into. A NUL byte
// says another program's file of another kind (a UTF-16 text, a binary), which a rewrite would
// spoil; a note of our own that the user pasted one into is still read.
std::optional<std::string> whyNotText(const std::string& bytes, NoteFile::Parsed& parsed) {
  if (!isValidUtf8(bytes)) return "it is not UTF-8 text";
  parsed = NoteFile::parse(bytes);
  if (bytes.find('\0') != std::string::npos && !parsed.meta.id) return "it holds NUL bytes";
  return std::nullopt;
}

// Names in a fixed order, a plain name before its numbered and longer forms: "Plan.md" before
// "Plan 2.md" and "Plan copy.md".
bool comesFirstByName(const fs::path& a, const fs::path& b) {
  const std::string aStem = a.stem().string(), bStem = b.stem().string();
  if (aStem != bStem) return aStem < bStem;
  return a.filename().native() < b.filename().native();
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
  recoverWindowsLeftovers();
  readWindows();
  prepareFolder();
  recoverLeftovers(folder_);
  recoverAttachmentLeftovers();
  migrateLegacyNotes();
  reload();
  recoverLeftovers(unsavedFolder());
  offerUnsaved();
}

void NoteStore::log(const std::string& message) {
  logDiagnostic(services_.systemLog, message);
}

std::optional<std::string> NoteStore::readNoteFile(const fs::path& file) const {
  return services_.files.readAtMost(file, kMaxFileBytes).bytes;
}

const std::string* NoteStore::saveFailure(const Uuid& id) const {
  const auto it = failures_.find(id);
  return it == failures_.end() ? nullptr : &it->second.reason;
}

const Note* NoteStore::note(const Uuid& id) const {
  const auto it = notes_.find(id);
  return it == notes_.end() ? nullptr : &it->second;
}

void NoteStore::insert(Note note) {
  const Uuid id = note.id;
  notes_[id] = std::move(note);
}

std::vector<const Note*> NoteStore::recent() const {
  std::vector<const Note*> list;
  list.reserve(notes_.size());
  for (const auto& entry : notes_) list.push_back(&entry.second);
  std::stable_sort(list.begin(), list.end(),
                   [](const Note* a, const Note* b) { return a->updatedAt > b->updatedAt; });
  return list;
}

const std::string& NoteStore::title(const Uuid& id) const {
  static const std::string none;
  const auto it = notes_.find(id);
  if (it == notes_.end()) {
    titles_.erase(id);
    return none;
  }
  const std::string& text = it->second.text;
  const std::size_t hash = std::hash<std::string_view>{}(text);
  KnownTitle& known = titles_[id];
  if (known.title.empty() || known.textSize != text.size() || known.textHash != hash)
    known = {text.size(), hash, it->second.title()};
  return known.title;
}

void NoteStore::update(const Uuid& id, const std::function<void(Note&)>& change) {
  const auto it = notes_.find(id);
  if (it == notes_.end()) return;
  // Changed in place: a keystroke in a long note copies none of its text.
  change(it->second);
  it->second.id = id;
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
  if (note.isBlank()) {
    // Nothing is written for a blank note, so nothing of it can fail; a kept copy stays, as a
    // file does, with the last text that was not blank.
    if (failures_.erase(id) && onSaveStateChanged) onSaveStateChanged(id);
    return;
  }
  fs::path target;
  if (const FileResult result = saveFile(id, note, target); !result)
    saveFailed(id, target, result.error);
  else
    saveSucceeded(id);
}

FileResult NoteStore::saveFile(const Uuid& id, const Note& note, fs::path& target) {
  const std::string stem = note.fileStem();
  target = folder_ / (stem + ".md");
  if (FileResult prepared = services_.files.createFolders(folder_); !prepared) return prepared;
  const std::string rendered = NoteFile::render(note, otherLines_[id]);
  std::optional<std::string> bytes;
  if (const auto file = files_.find(id);
      file != files_.end() && !stillHolds(id, file->second, bytes))
    files_.erase(file);

  if (const auto file = files_.find(id); file != files_.end()) {
    target = file->second;
    if (!nameMatchesStem(target.stem().string(), stem)) {
      const auto renamed = uniqueFile(stem, target);
      if (renamed && *renamed != target && services_.files.moveNoReplace(target, *renamed))
        target = *renamed;
    }
    file->second = target;
    if (bytes == rendered) return {};
    if (FileResult result = services_.files.writeAtomically(target, rendered); !result)
      return result;
    remember(target, rendered);
    return {};
  }

  // A new file: the name is claimed, so a file that appeared meanwhile is never replaced.
  for (int attempt = 0; attempt < 100; ++attempt) {
    const auto free = uniqueFile(stem, std::nullopt);
    if (!free) break;
    target = *free;
    FileResult result = services_.files.createExclusively(target, rendered);
    if (result) {
      files_[id] = target;
      remember(target, rendered);
      return {};
    }
    if (!services_.files.exists(target)) return result;
  }
  target = folder_ / (stem + ".md");
  return {"no free file name"};
}

void NoteStore::saveFailed(const Uuid& id, const fs::path& target, const std::string& reason) {
  Failure& failure = failures_[id];
  const bool started = failure.attempts == 0;
  // Said once, and again only when the reason changes: retries fail quietly the same way.
  if (failure.reason != reason) log("note save failed: " + target.string() + ": " + reason);
  failure.reason = reason;
  ++failure.attempts;
  keepUnsaved(id);
  double delay = kFirstRetrySeconds;
  for (int n = 1; n < failure.attempts && delay < kLastRetrySeconds; ++n) delay *= 2;
  pending_[id] = services_.scheduler.scheduleTimer(services_.scheduler.mainQueue(),
                                                   std::min(delay, kLastRetrySeconds), false,
                                                   [this, id] { write(id); });
  if (started && onSaveStateChanged) onSaveStateChanged(id);
}

void NoteStore::saveSucceeded(const Uuid& id) {
  if (const auto kept = unsaved_.find(id); kept != unsaved_.end()) {
    if (services_.files.exists(kept->second.file)) {
      if (const FileResult removed = services_.files.remove(kept->second.file); !removed) {
        log("note saved, but its kept copy could not be removed: " + kept->second.file.string() +
            ": " + removed.error);
        return;
      }
    }
    unsaved_.erase(kept);
  }
  if (!failures_.erase(id)) return;
  if (const auto file = files_.find(id); file != files_.end())
    log("note saved again: " + file->second.string());
  if (onSaveStateChanged) onSaveStateChanged(id);
}

void NoteStore::keepUnsaved(const Uuid& id) {
  const auto it = notes_.find(id);
  if (it == notes_.end()) return;
  KeptCopy& kept = unsaved_[id];
  if (kept.file.empty()) kept.file = unsavedFolder() / (id.string() + ".md");
  const std::string bytes = NoteFile::render(it->second, otherLines_[id]);
  if (kept.failure.empty() && kept.bytes == bytes) return;
  FileResult result = services_.files.createFolders(unsavedFolder());
  if (result) result = services_.files.writeAtomically(kept.file, bytes);
  if (!result) {
    if (kept.failure != result.error)
      log("note could not be kept for the next start either: " + kept.file.string() + ": " +
          result.error);
    kept.failure = result.error;
    return;
  }
  kept.bytes = bytes;
  kept.failure.clear();
}

bool NoteStore::stillHolds(const Uuid& id, const fs::path& file,
                           std::optional<std::string>& bytes) const {
  for (const auto& [other, path] : files_) {
    if (other != id && path == file) return false;
  }
  bytes = readNoteFile(file);
  // Gone: writing it again brings the note back where it was. Anything else there that cannot
  // be read (grown past what a note file may be, a pipe, a folder) is not ours to replace.
  if (!bytes) return !services_.files.exists(file);
  const auto parsed = NoteFile::parse(*bytes);
  return !parsed.meta.id || *parsed.meta.id == id;
}

void NoteStore::remember(const fs::path& file, const std::string& text) {
  if (const auto entry = services_.files.entry(file))
    cache_[file.native()] = CachedFile{entry->version, NoteFile::parse(text), cacheGeneration_};
}

void NoteStore::flush() {
  std::vector<Uuid> ids;
  for (const auto& [id, timer] : pending_) ids.push_back(id);
  for (const Uuid& id : ids) {
    pending_.erase(id);
    write(id);
  }
  for (const auto& [id, failure] : failures_) {
    const auto kept = unsaved_.find(id);
    if (kept == unsaved_.end()) continue;
    if (kept->second.failure.empty())
      log("note not saved (" + failure.reason + "), kept for the next start in " +
          kept->second.file.string());
    else
      log("note not saved (" + failure.reason + ") and not kept (" + kept->second.failure +
          "): " + kept->second.file.string());
  }
}

void NoteStore::remove(const Uuid& id) {
  pending_.erase(id);
  failures_.erase(id);
  // Deleting the note is the user's answer to what its kept copy held.
  if (const auto kept = unsaved_.find(id); kept != unsaved_.end()) {
    services_.files.remove(kept->second.file);
    unsaved_.erase(kept);
  }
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
  // Notes the old folder would not take go with the user into the new one.
  std::vector<Note> unsaved;
  for (const auto& [id, failure] : failures_)
    if (const auto it = notes_.find(id); it != notes_.end()) unsaved.push_back(it->second);
  folder_ = std::move(folder);
  prepareFolder();
  notes_.clear();
  files_.clear();
  cache_.clear();
  recoverLeftovers(folder_);
  recoverAttachmentLeftovers();
  reload();
  for (Note& note : unsaved) {
    const Uuid id = note.id;
    notes_[id] = std::move(note);
    write(id);
  }
}

void NoteStore::readFolder(std::set<Uuid>& seen, const std::function<bool(const Uuid&)>& takes) {
  auto entries = services_.files.list(folder_);
  if (!entries) return;
  // Paths are looked up by their text: comparing paths part by part costs more than the rest of
  // a refresh of an unchanged folder.
  std::unordered_map<std::string_view, Uuid> idOfFile;
  idOfFile.reserve(files_.size());
  for (const auto& [id, path] : files_) idOfFile.emplace(path.native(), id);
  ++cacheGeneration_;

  // The note files of the folder, in the listing's order, with what they say.
  struct Found {
    FileEntry* entry;
    CachedFile* file;
  };
  std::vector<Found> found;
  found.reserve(entries->size());
  for (FileEntry& entry : *entries) {
    if (entry.isFolder || !hasMarkdownExtension(entry.path.native())) continue;
    // Only files that changed since the last reading are read and parsed again.
    auto cached = cache_.find(entry.path.native());
    if (cached == cache_.end() || cached->second.version != entry.version) {
      auto read = services_.files.readAtMost(entry.path, kMaxFileBytes);
      if (read.tooLarge) {
        leaveUnread(entry, "it is larger than " + std::to_string(kMaxFileBytes >> 20) + " MiB");
        continue;
      }
      if (!read.bytes) continue;
      NoteFile::Parsed parsed;
      if (const auto notText = whyNotText(*read.bytes, parsed)) {
        leaveUnread(entry, *notText);
        continue;
      }
      cached = cache_
                   .insert_or_assign(entry.path.native(),
                                     CachedFile{entry.version, std::move(parsed), 0})
                   .first;
    }
    cached->second.generation = cacheGeneration_;
    if (cached->second.unread) continue;
    // The cache's entries stay where they are while others are added.
    found.push_back({&entry, &cached->second});
  }

  // An id two files say is kept by one of them: the file the store knows under it, else the
  // first by name, so the decision does not hang on the order of the listing.
  std::unordered_map<Uuid, const FileEntry*> claimedBy;
  std::unordered_map<Uuid, const FileEntry*> keeperOf;
  claimedBy.reserve(found.size());
  for (const Found& f : found) {
    const std::optional<Uuid>& said = f.file->parsed.meta.id;
    if (!said) continue;
    const auto [first, added] = claimedBy.try_emplace(*said, f.entry);
    if (added) continue;
    const FileEntry*& keeper = keeperOf.try_emplace(*said, first->second).first->second;
    const auto known = files_.find(*said);
    const auto isKnown = [&](const FileEntry* e) {
      return known != files_.end() && known->second.native() == e->path.native();
    };
    if (isKnown(keeper)) continue;
    if (isKnown(f.entry) || comesFirstByName(f.entry->path, keeper->path)) keeper = f.entry;
  }

  std::vector<std::pair<fs::path*, fs::path*>> newFiles;
  const Date now = services_.clock.now();
  const Rect fallbackFrame = defaultFrame();
  for (const Found& f : found) {
    FileEntry& entry = *f.entry;
    const NoteFile::Parsed& parsed = f.file->parsed;
    const NoteFile::Meta& meta = parsed.meta;

    // Ids stay unique within one reading, whatever the files say.
    Uuid id;
    const auto keeper = meta.id ? keeperOf.find(*meta.id) : keeperOf.end();
    if (meta.id && !seen.count(*meta.id) &&
        (keeper == keeperOf.end() || keeper->second == &entry)) {
      id = *meta.id;
    } else {
      const auto usable = [&](const Uuid& candidate) {
        return !seen.count(candidate) && !claimedBy.count(candidate);
      };
      if (const auto known = idOfFile.find(entry.path.native());
          known != idOfFile.end() && usable(known->second)) {
        id = known->second;
      } else {
        do id = services_.random.uuid();
        while (!usable(id) || notes_.count(id));
      }
      // Written into the file, so that the note's saves find their file again.
      if (keeper != keeperOf.end() && !f.file->newIdRefused)
        giveNewId(entry, *f.file, id, keeper->second->path);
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

void NoteStore::leaveUnread(const FileEntry& entry, const std::string& reason) {
  log("note file left unread, " + reason + ": " + entry.path.string());
  CachedFile unread{entry.version, {}, cacheGeneration_};
  unread.unread = true;
  cache_.insert_or_assign(entry.path.native(), std::move(unread));
}

void NoteStore::giveNewId(const FileEntry& entry, CachedFile& cached, const Uuid& id,
                          const fs::path& keptBy) {
  const std::string path = entry.path.string();
  const auto bytes = readNoteFile(entry.path);
  const auto rewritten = bytes ? NoteFile::withId(*bytes, id) : std::nullopt;
  FileResult result{"it cannot be read again"};
  if (rewritten) result = services_.files.writeAtomically(entry.path, *rewritten);
  if (!result) {
    cached.newIdRefused = true;
    log("note file has the id of " + keptBy.string() +
        " and could not be given one of its own: " + path + ": " + result.error);
    return;
  }
  // A new id is no edit: the note keeps its time of last change.
  if (entry.modified) services_.files.setModified(entry.path, *entry.modified);
  if (const auto now = services_.files.entry(entry.path)) cached.version = now->version;
  cached.parsed = NoteFile::parse(*rewritten);
  log("note file had the id of " + keptBy.string() + ", given one of its own: " + path);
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
      log("note windows file unreadable, kept as " + aside.string());
      return;
    }
    if (!services_.files.exists(aside)) break;
  }
  windowsFileWritable_ = false;
  log("note windows file unreadable and left in place: " + windowsFile_.string());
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

}  // namespace moxel
