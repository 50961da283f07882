// What one open note window knows of its note. Every edit of the text moves the note's edited
// date to now and is handed on at once, so the store never lags behind what the user sees.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "core/notes/note.h"

namespace moxel {

// One replacement in a note's UTF-8 text: `oldLength` bytes at `location` became `inserted`.
struct TextSplice {
  std::size_t location = 0;
  std::size_t oldLength = 0;
  std::string inserted;
};

class NoteModel {
 public:
  NoteModel(Note note, bool growsIn, bool focusOnOpen)
      : note_(std::move(note)), growsIn_(growsIn), focusOnOpen_(focusOnOpen) {}

  const Note& note() const { return note_; }
  const std::string& text() const { return note_.text; }
  bool growsIn() const { return growsIn_; }
  bool focusOnOpen() const { return focusOnOpen_; }

  // An equal text changes nothing; any other moves `updatedAt` to `now`, tells the observers
  // and then `onChange` with the whole note.
  void setText(std::string text, Date now);
  // The same for one replacement, made in place: a keystroke in a long note copies none of it.
  // A splice that does not fit the text, or changes nothing, is ignored.
  void replaceText(const TextSplice& splice, Date now);

  // Why the note's saves fail, while they do; empty while they succeed. A change tells the
  // observers, so the window says it at once.
  const std::string& saveFailure() const { return saveFailure_; }
  void setSaveFailure(std::string reason);

  // Told after every edit of the text, with the updated note and the replacement that made it.
  std::function<void(const Note&, const TextSplice&)> onChange;
  // Told whenever the note changed, for the window to show it again.
  std::function<void()> onNoteChanged;

 private:
  Note note_;
  bool growsIn_;
  bool focusOnOpen_;
  std::string saveFailure_;
};

}  // namespace moxel
