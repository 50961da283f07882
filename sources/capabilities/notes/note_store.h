// The notes of the current notes folder, in memory and on disk: one Markdown file per note named
// after its title, saved 0.4 s after the note's last change, renamed as the title changes, sent
// to the Trash when deleted and read again from the folder, plus the window of every note in one
// window-state file. Nothing typed is lost to a kill or a failing disk: saves a kill interrupted
// are finished at the next start, and a note whose saves fail is retried and kept in the
// application's support folder, where the next start finds it and offers it back. Main queue
// only.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/notes/note.h"
#include "core/notes/note_file.h"
#include "core/notes/window_states.h"
#include "platform/platform.h"
#include "platform/random_source.h"

namespace moxel {

class NoteStore {
 public:
  // What the store works with; the platform gives all of it.
  struct Services {
    FileSystem& files;
    Scheduler& scheduler;
    const Clock& clock;
    SystemLog& systemLog;
    const Displays& displays;
    // "Moxel Dazuvu" in the user's Application Support folder.
    std::filesystem::path support;
    // Ids of new notes.
    RandomSource& random;
  };
  static Services servicesOf(const Platform& platform);

  static constexpr double kSaveDelaySeconds = 0.4;
  // A failed save is tried again after this long, twice as long after each further failure, up
  // to the last.
  static constexpr double kFirstRetrySeconds = 2;
  static constexpr double kLastRetrySeconds = 60;
  static constexpr Size kDefaultWindowSize{392, 312};
  // Note files are read whole into memory and into the editor; a file larger than this (some
  // million words, far beyond anything typed into a note) is left unread and unchanged, with a
  // log line naming it, and so is anything in the folder that is no regular file.
  static constexpr std::uint64_t kMaxFileBytes = 8 << 20;

  NoteStore(Services services, std::filesystem::path folder);
  NoteStore(const NoteStore&) = delete;
  NoteStore& operator=(const NoteStore&) = delete;

  const std::map<Uuid, Note>& notes() const { return notes_; }
  const Note* note(const Uuid& id) const;
  // A note made by the controller; `write` saves it.
  void insert(Note note);
  const std::filesystem::path& folder() const { return folder_; }
  // The file each note was last read from or written to.
  const std::map<Uuid, std::filesystem::path>& files() const { return files_; }
  const WindowStates& windows() const { return windows_; }
  const std::filesystem::path& windowsFile() const { return windowsFile_; }
  // Newest change first; valid until the store's notes change.
  std::vector<const Note*> recent() const;
  // The note's title, worked out once for each text it has had: the menu shows every note's
  // title each time it opens. Empty for a note the store does not hold.
  const std::string& title(const Uuid& id) const;
  bool hasPendingSave(const Uuid& id) const { return pending_.count(id) > 0; }
  // Why the note's saves fail, while they do; null once one of them succeeds.
  const std::string* saveFailure(const Uuid& id) const;
  // Told whenever a note's saves start or stop failing.
  std::function<void(const Uuid&)> onSaveStateChanged;
  // Where the text of a note whose saves fail is kept for the next start.
  std::filesystem::path unsavedFolder() const { return services_.support / "Unsaved Notes"; }

  // Changes a copy of the note and saves it 0.4 s after its last change.
  void update(const Uuid& id, const std::function<void(Note&)>& change);
  void write(const Uuid& id);
  // Saves every pending change now; each note that still cannot be saved is kept for the next
  // start, and the log says where and why.
  void flush();
  // Forgets the note and sends its file to the Trash.
  void remove(const Uuid& id);
  // Brings memory in line with the folder, except for the given notes and pending saves.
  void refresh(const std::set<Uuid>& keeping);
  void prepareFolder();
  void reload();
  // The controller flushes first; window states are kept for all folders.
  void switchFolder(std::filesystem::path folder);

 private:
  // The highest collision number tried for a file name.
  static constexpr int kMaxCollisionNumber = 100000;

  // A parsed file, the version of the file it was parsed from, and the reading of the folder
  // that last found it there.
  struct CachedFile {
    std::uint64_t version = 0;
    NoteFile::Parsed parsed;
    std::uint64_t generation = 0;
    // Too large to read or no text: passed over, and told once, until the file changes.
    bool unread = false;
    // It says the id another file keeps and could not be given one of its own: told once, and
    // tried again when the file changes.
    bool newIdRefused = false;
  };

  // Reads the folder: every note file found gets an id for this reading, recorded in `seen`;
  // the notes whose ids `takes` accepts are written into `notes` and `files`.
  void readFolder(std::set<Uuid>& seen, const std::function<bool(const Uuid&)>& takes);
  // Passes over the file until it changes, and says why once.
  void leaveUnread(const FileEntry& entry, const std::string& reason);
  // Writes `id` into the file of a note whose id a file named `keptBy` keeps.
  void giveNewId(const FileEntry& entry, CachedFile& cached, const Uuid& id,
                 const std::filesystem::path& keptBy);
  void saveWindows();
  void readWindows();
  // Writes the note's file; `target` names the file it went to or was going to.
  FileResult saveFile(const Uuid& id, const Note& note, std::filesystem::path& target);
  void saveFailed(const Uuid& id, const std::filesystem::path& target, const std::string& reason);
  void saveSucceeded(const Uuid& id);
  // The failing note's text in its kept copy in the support folder.
  void keepUnsaved(const Uuid& id);
  // Finishes or clears away the saves of note files an earlier run left unfinished in the
  // folder, and those of the window-state file.
  void recoverLeftovers(const std::filesystem::path& folder);
  void recoverWindowsLeftovers();
  // Finishes the attachment files of the notes folder a kill left unwritten under their names,
  // and clears away the rest; nothing the user sees is removed.
  void recoverAttachmentLeftovers();
  // Brings back the notes an earlier run could not save, open, and saves them.
  void offerUnsaved();
  // The first free name for the stem in the notes folder: nothing at its path and no other
  // note holding it.
  std::optional<std::filesystem::path> uniqueFile(
      const std::string& stem, const std::optional<std::filesystem::path>& excluding) const;
  // The first name for the stem in the folder at which nothing is.
  std::optional<std::filesystem::path> freeFile(const std::filesystem::path& folder,
                                                const std::string& stem) const;
  void log(const std::string& message);
  // The bytes of a note file, when it may be read whole.
  std::optional<std::string> readNoteFile(const std::filesystem::path& file) const;
  // Whether the remembered file still holds this note (or nothing).
  bool stillHolds(const Uuid& id, const std::filesystem::path& file,
                  std::optional<std::string>& bytes) const;
  void remember(const std::filesystem::path& file, const std::string& text);
  void migrateLegacyNotes();
  Rect defaultFrame() const;

  Services services_;
  std::filesystem::path folder_;
  std::map<Uuid, Note> notes_;
  std::map<Uuid, std::filesystem::path> files_;
  std::map<Uuid, TimerHandle> pending_;
  WindowStates windows_;
  std::filesystem::path windowsFile_;
  // False when an unreadable window-state file could not be moved aside: it is never replaced.
  bool windowsFileWritable_ = true;
  // Header lines of other programs, written back with each note.
  std::map<Uuid, std::vector<std::string>> otherLines_;
  // By the file's path text.
  std::unordered_map<std::string, CachedFile> cache_;
  // Notes whose last save failed: why, and how many times in a row.
  struct Failure {
    std::string reason;
    int attempts = 0;
  };
  std::map<Uuid, Failure> failures_;
  // The kept copies of notes that could not be saved: the file and the bytes written to it.
  struct KeptCopy {
    std::filesystem::path file;
    std::string bytes;
    // Why the copy could not be written, when it could not.
    std::string failure;
  };
  std::map<Uuid, KeptCopy> unsaved_;
  std::uint64_t cacheGeneration_ = 0;
  // Titles by note, with the text they were made from known by its length and hash: whatever
  // path changed a note's text, a stale title is never shown.
  struct KnownTitle {
    std::size_t textSize = 0;
    std::size_t textHash = 0;
    std::string title;
  };
  mutable std::map<Uuid, KnownTitle> titles_;
};

}  // namespace moxel
