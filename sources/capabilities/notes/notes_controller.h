// The notes as the user meets them: one floating window per open note, new notes where the user
// summoned them, the open ones reopened at start, the carried cards turned into attachment files
// and Markdown lines by a double-click in a note, the notes folder switched, and the place a
// note was made opened again, with care, since a note file's header can say anything.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "capabilities/notes/note_log.h"
#include "capabilities/notes/note_placement.h"
#include "capabilities/notes/note_store.h"
#include "capabilities/notes/note_window.h"
#include "capabilities/notes/pasteboard_text_clipboard.h"
#include "kit/held_screenshot.h"
#include "platform/menu_item.h"
#include "platform/platform.h"

namespace moxel {

class NotesController {
 public:
  // The note window's size for a new note.
  static constexpr Size kNewNoteSize = newNoteSize;

  // `log` must outlive the controller.
  NotesController(const Platform& platform, NoteStore::Services services,
                  std::filesystem::path folder, NoteLog& log);
  ~NotesController();
  NotesController(const NotesController&) = delete;
  NotesController& operator=(const NotesController&) = delete;

  // The cards the companion carries, top card first.
  std::function<std::vector<HeldScreenshot>()> carriedScreenshots = [] {
    return std::vector<HeldScreenshot>{};
  };
  // The cards a note took, in card order.
  std::function<void(const std::vector<Uuid>&)> onScreenshotsTaken = [](const auto&) {};
  // How many carried cards a note could not take (each said in the log with its path and
  // why), after `taken` others went in; they stay carried.
  std::function<void(std::size_t notTaken, std::size_t taken)> onScreenshotsRefused =
      [](std::size_t, std::size_t) {};
  // Where attachment names come from; random unless a test fixes it.
  std::function<Uuid()> newAttachmentId = [this] { return platform_.random.uuid(); };

  NoteStore& store() { return store_; }
  const NoteStore& store() const { return store_; }
  const std::map<Uuid, std::unique_ptr<NoteWindow>>& open() const { return open_; }
  NoteWindow* window(const Uuid& id);

  // Reopens every note marked open, the most recently edited last, so on top.
  void restore();
  // Whether the point (window-system space) lies on the card of a visible open note.
  bool containsPoint(Point point) const;
  // Whether it lies on the text of one, the only place where a double-click adds the cards.
  bool textContainsPoint(Point point) const;
  // A new empty note whose card takes over from the summon pill clicked at `click`.
  void create(Point click, NoteOrigin origin);
  // The card's close button: a note with text stays in the folder, closed; a blank one goes.
  void putAway(const Uuid& id);
  // Takes the window off the screen and forgets it; the store is not touched.
  void closePanel(const Uuid& id);
  // Closes the window and sends the note to the Trash.
  void deleteNote(const Uuid& id);
  // Shows the note, in front and with the keyboard.
  void openNote(const Uuid& id);
  void openOrigin(const Uuid& id);
  // Writes the carried cards into the attachments folder; their Markdown lines, or absent.
  std::optional<std::string> attachCarriedScreenshots();
  void switchFolder(const std::filesystem::path& folder);
  // "Recent Notes" with its submenu, then "Open Notes Folder".
  MenuItems menuItems();
  void openFolder();
  // The icon of the installed application with this bundle identifier; absent without an
  // identifier, without such an application, or when it has no icon.
  std::optional<Image> appIcon(const std::optional<std::string>& bundleID) const;

 private:
  void show(const Note& note, bool growsIn, bool focus);
  void pointerMoved(Point global);
  std::vector<ScreenArea> screens() const;
  std::optional<ScreenArea> mainScreen() const;
  // The card's file in the folder; absent with the path and the reason in `failure`.
  std::optional<std::filesystem::path> attach(const HeldScreenshot& card,
                                              const std::filesystem::path& folder,
                                              std::string& failure);

  Platform platform_;
  FileSystem& files_;
  NoteLog& log_;
  NoteStore store_;
  PasteboardTextClipboard clipboard_;
  std::map<Uuid, std::unique_ptr<NoteWindow>> open_;
  // Windows closed from inside their own callbacks wait here until the main queue's next turn.
  std::vector<std::unique_ptr<NoteWindow>> closing_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  // Watches the pointer go over and off the notes, for their hover state.
  std::unique_ptr<EventTap> pointerTap_;
};

}  // namespace moxel
