// An editable text as the platform's text view keeps it: the styled characters, a selection
// whose empty form is the caret, typing attributes, an undo manager and the standard actions
// (typing, deleting, copy, cut, plain paste, select all). Every change of the characters is
// told to the owner, which may restyle them; Return is offered to the owner before it is typed.
// Layout and drawing are not here: the view hands its runs to the text layout.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/text/text_storage.h"

namespace moxel {

// Where copied text goes and pasted text comes from: the general pasteboard's plain text.
class TextClipboard {
 public:
  virtual ~TextClipboard() = default;
  virtual void writePlainText(std::u16string_view text) = 0;
  // Absent when the pasteboard holds no text.
  virtual std::optional<std::u16string> readPlainText() = 0;
};

// The modifiers a key equivalent compares; caps lock and the like are not among them.
struct KeyModifiers {
  bool shift = false;
  bool control = false;
  bool option = false;
  bool command = false;
  friend bool operator==(const KeyModifiers&, const KeyModifiers&) = default;
};

// Editing commands keys are bound to.
enum class TextCommand {
  insertNewline,
  insertTab,
  deleteBackward,
  deleteForward,
  moveLeft,
  moveRight,
  moveToBeginningOfLine,
  moveToEndOfLine,
  moveLeftAndModifySelection,
  moveRightAndModifySelection,
};

// One change of the characters: `oldLength` units at `location` became `newLength` units.
struct TextChange {
  std::int32_t location = 0;
  std::int32_t oldLength = 0;
  std::int32_t newLength = 0;
  friend bool operator==(const TextChange&, const TextChange&) = default;
};

class TextView {
 public:
  explicit TextView(TextClipboard& clipboard) : clipboard_(clipboard) {}

  const TextStorage& storage() const { return storage_; }
  TextStorage& storage() { return storage_; }
  const std::u16string& string() const { return storage_.string(); }

  // Replaces the whole text from outside (not undoable, the owner is not told); the selection
  // goes to the end.
  void setString(std::u16string_view text);

  StyledRange selection() const { return selection_; }
  void setSelection(StyledRange range);

  const StyledAttributes& typingAttributes() const { return typingAttributes_; }
  void setTypingAttributes(StyledAttributes attributes) {
    typingAttributes_ = std::move(attributes);
  }

  // Told after every change of the characters, with the selection already in place.
  std::function<void(TextChange)> onChange;
  // Asked before a command runs; true means the owner handled it and the view does nothing.
  std::function<bool(TextCommand)> onCommand;

  // What typing does: replaces the selection. Undoable; runs of typing undo together.
  void insertText(std::u16string_view text);
  // Inserts at `range` as the text system's insert does (undoable, the owner is told), and puts
  // the caret after it.
  void insertText(std::u16string_view text, StyledRange range);
  void doCommand(TextCommand command);

  void selectAll();
  void copy();
  void cut();
  void pasteAsPlainText();

  bool canUndo() const { return !undoStack_.empty(); }
  bool canRedo() const { return !redoStack_.empty(); }
  void undo();
  void redo();

  // The editing shortcuts ⌘C, ⌘X, ⌘V, ⌘A, ⌘Z and ⇧⌘Z; `key` is the key's characters ignoring
  // modifiers. False for anything else, and unless the view is its window's first responder.
  bool performKeyEquivalent(KeyModifiers modifiers, std::u16string_view key, bool isFirstResponder);

 private:
  struct Edit {
    std::int32_t location = 0;
    std::u16string removed;
    std::vector<StyledRun> removedRuns;
    std::u16string inserted;
    std::vector<StyledRun> insertedRuns;
    StyledRange selectionBefore;
    StyledRange selectionAfter;
  };
  enum class Coalesce { none, typing, deletingBackward };

  void replace(StyledRange range, std::u16string_view text, Coalesce coalesce);
  void apply(std::int32_t location, std::int32_t oldLength, std::u16string_view text,
             const std::vector<StyledRun>& runs, StyledRange selection);
  std::int32_t previousBoundary(std::int32_t index) const;
  std::int32_t nextBoundary(std::int32_t index) const;

  TextClipboard& clipboard_;
  TextStorage storage_;
  StyledRange selection_{};
  StyledAttributes typingAttributes_{};
  std::vector<Edit> undoStack_;
  std::vector<Edit> redoStack_;
  Coalesce lastCoalesce_ = Coalesce::none;
};

}  // namespace moxel
