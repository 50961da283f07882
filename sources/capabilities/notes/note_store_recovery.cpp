// What earlier runs and older versions left for the store to take in at start: the temporary
// files of saves and attachment writes a kill interrupted, the kept copies of notes whose saves
// kept failing, and the notes of the older storage. A temporary file an earlier run left is
// somebody's text until proven otherwise: it is finished into place, kept beside, or sent to the
// Trash, never simply dropped while it holds text that is nowhere else.
#include <set>

#include "capabilities/notes/note_store.h"
#include "core/notes/keyed_note.h"
#include "core/notes/note_leftovers.h"
#include "core/notes/note_names.h"

namespace moxel {
namespace fs = std::filesystem;

std::optional<fs::path> NoteStore::freeFile(const fs::path& folder, const std::string& stem) const {
  for (int n = 1; n <= kMaxCollisionNumber; ++n) {
    const fs::path candidate = folder / noteFileName(stem, n);
    if (!services_.files.exists(candidate)) return candidate;
  }
  return std::nullopt;
}

void NoteStore::recoverLeftovers(const fs::path& folder) {
  const auto leftovers = services_.files.leftoverWrites(folder);
  if (!leftovers) return;
  for (const LeftoverWrite& left : *leftovers) {
    // Only the notes' own files: what else is left there is not this store's to judge.
    if (!hasMarkdownExtension(left.target.native())) continue;
    const std::string& temporary = left.temporary.string();
    const auto bytes = readNoteFile(left.temporary);
    if (!bytes) {
      log("unfinished note save left in place, it cannot be read: " + temporary);
      continue;
    }
    // What is at the place; something there that cannot be read is never replaced.
    std::optional<std::string> placedBytes;
    std::optional<PlacedFile> placed;
    if (const auto placedEntry = services_.files.entry(left.target)) {
      if (!placedEntry->isFolder) placedBytes = readNoteFile(left.target);
      placed = PlacedFile{placedBytes, placedEntry->modified};
    }
    const auto leftNote = readLeftNote(*bytes);
    const LeftoverFate fate = leftoverFate({*bytes, left.complete, left.entry.modified}, placed);
    switch (fate) {
      case LeftoverFate::moveIntoPlace:
        if (services_.files.moveNoReplace(left.temporary, left.target)) {
          log("note recovered from an unfinished save: " + left.target.string());
          continue;
        }
        break;  // something took the place meanwhile: kept beside it
      case LeftoverFate::removeCopy:
        if (FileResult removed = services_.files.remove(left.temporary); !removed)
          log("copy left by a save could not be removed: " + temporary + ": " + removed.error);
        else if (left.complete)
          log("copy left by a finished save removed: " + temporary);
        else
          log("unfinished note save removed, the file at its place holds all of it: " + temporary);
        continue;
      case LeftoverFate::replacePlaced:
        if (FileResult written = services_.files.writeAtomically(left.target, *bytes); !written) {
          log("newer text of an unfinished save left in place: " + temporary + ": " +
              written.error);
          continue;
        }
        if (left.entry.modified) services_.files.setModified(left.target, *left.entry.modified);
        services_.files.remove(left.temporary);
        log("note's newer text recovered from an unfinished save: " + left.target.string());
        continue;
      case LeftoverFate::keepBeside:
        break;
      case LeftoverFate::toTrash: {
        // Under a name the user can read, in the Trash, where it can still be put back.
        const auto visible = freeFile(folder, left.target.stem().string() + " (unfinished)");
        if (!visible || !services_.files.moveNoReplace(left.temporary, *visible)) {
          log("unfinished note save left in place: " + temporary);
          continue;
        }
        FileResult trashed;
        if (const auto inTrash = services_.files.moveToTrash(*visible, &trashed))
          log("unfinished note save moved to the Trash: " + inTrash->string());
        else
          log("unfinished note save kept as " + visible->string() + ": " + trashed.error);
        continue;
      }
      case LeftoverFate::remove:
        services_.files.remove(left.temporary);
        log("empty unfinished note save removed: " + temporary);
        continue;
    }
    // Whole text that may not take the place: under the note's own name, a free one.
    Note note;
    if (leftNote) note.text = leftNote->body;
    const std::string stem = leftNote ? note.fileStem() : left.target.stem().string();
    const auto free = freeFile(folder, stem);
    if (free && services_.files.moveNoReplace(left.temporary, *free))
      log("note recovered from an unfinished save, beside the file at its place: " +
          free->string());
    else
      log("unfinished note save left in place: " + temporary);
  }
}

void NoteStore::recoverAttachmentLeftovers() {
  const fs::path folder = folder_ / "attachments";
  const auto leftovers = services_.files.leftoverWrites(folder);
  if (!leftovers) return;
  for (const LeftoverWrite& left : *leftovers) {
    const std::string temporary = left.temporary.string();
    // Cut short, it is no picture or movie, and the card it came from is still held; a second
    // name of the file at its place (the write was done but for its last step) holds nothing
    // more.
    const auto placed = services_.files.entry(left.target);
    const bool sameFile = placed && placed->version == left.entry.version;
    if (!left.complete || sameFile) {
      if (FileResult removed = services_.files.remove(left.temporary); !removed)
        log("attachment write left in place, it could not be removed: " + temporary + ": " +
            removed.error);
      else if (sameFile)
        log("second name left by a finished attachment write removed: " + temporary);
      else
        log("unfinished attachment write removed: " + temporary);
      continue;
    }
    // Whole: under its own name, or beside what took it meanwhile, never replacing it.
    const std::string stem = left.target.stem().string();
    const std::string extension = left.target.extension().string();
    std::optional<fs::path> recovered;
    for (int n = 1; n <= kMaxCollisionNumber && !recovered; ++n) {
      std::string name = stem;
      if (n > 1) name.append(" ").append(std::to_string(n));
      name += extension;
      const fs::path candidate = folder / name;
      if (services_.files.moveNoReplace(left.temporary, candidate))
        recovered = candidate;
      else if (!services_.files.exists(candidate))
        break;
    }
    if (recovered)
      log("attachment recovered from an unfinished write: " + recovered->string());
    else
      log("unfinished attachment write left in place: " + temporary);
  }
}

void NoteStore::recoverWindowsLeftovers() {
  const auto leftovers = services_.files.leftoverWrites(services_.support);
  if (!leftovers) return;
  for (const LeftoverWrite& left : *leftovers) {
    if (left.target != windowsFile_) continue;
    // A whole file is the newest state of the windows; a cut one says nothing certain.
    const auto bytes = left.complete ? services_.files.read(left.temporary) : std::nullopt;
    if (bytes && decodeWindowStates(*bytes).intact &&
        services_.files.writeAtomically(windowsFile_, *bytes)) {
      services_.files.remove(left.temporary);
      log("note windows recovered from an unfinished save: " + windowsFile_.string());
      continue;
    }
    if (FileResult removed = services_.files.remove(left.temporary); !removed)
      log("unfinished note windows save could not be removed: " + left.temporary.string() + ": " +
          removed.error);
    else
      log("unfinished note windows save removed: " + left.temporary.string());
  }
}

void NoteStore::offerUnsaved() {
  const auto entries = services_.files.list(unsavedFolder());
  if (!entries) return;
  const Date now = services_.clock.now();
  for (const FileEntry& entry : *entries) {
    if (entry.isFolder || !hasMarkdownExtension(entry.path.native())) continue;
    const std::string path = entry.path.string();
    const auto bytes = readNoteFile(entry.path);
    const auto kept = bytes ? readLeftNote(*bytes) : std::nullopt;
    if (!kept) {
      log("kept note left in place, it does not read as a note: " + path);
      continue;
    }
    Uuid id = *kept->meta.id;
    const Note* inFolder = note(id);
    switch (unsavedFate(*kept, entry.modified, inFolder)) {
      case UnsavedFate::alreadySaved:
      case UnsavedFate::nothingToKeep:
        services_.files.remove(entry.path);
        log("kept note removed, nothing in it is missing from the notes: " + path);
        continue;
      case UnsavedFate::offerAsNew:
        do id = services_.random.uuid();
        while (notes_.count(id));
        inFolder = nullptr;
        break;
      case UnsavedFate::offer:
        break;
    }
    Note note = inFolder ? *inFolder : Note{};
    note.id = id;
    note.text = kept->body;
    note.origin = kept->meta.origin;
    note.createdAt =
        kept->meta.created.value_or(inFolder ? inFolder->createdAt : entry.created.value_or(now));
    note.updatedAt = entry.modified.value_or(now);
    if (const auto window = windows_.find(id); window != windows_.end())
      note.frame = window->second.frame;
    else if (!inFolder)
      note.frame = defaultFrame();
    note.isOpen = true;
    notes_[id] = std::move(note);
    if (kept->meta.otherLines.empty())
      otherLines_.erase(id);
    else
      otherLines_[id] = kept->meta.otherLines;
    unsaved_[id] = KeptCopy{entry.path, *bytes, {}};
    log("note an earlier run could not save offered back from " + path);
    write(id);
  }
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
    const auto bytes = readNoteFile(entry.path);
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