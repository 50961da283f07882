#include "capabilities/notes/note_model.h"

#include <string_view>

namespace moxel {

void NoteModel::setText(std::string text, Date now) {
  if (text == note_.text) return;
  TextSplice whole{0, note_.text.size(), std::move(text)};
  note_.text = whole.inserted;
  note_.updatedAt = now;
  if (onNoteChanged) onNoteChanged();
  if (onChange) onChange(note_, whole);
}

void NoteModel::replaceText(const TextSplice& splice, Date now) {
  if (splice.location > note_.text.size() || splice.oldLength > note_.text.size() - splice.location)
    return;
  if (std::string_view(note_.text).substr(splice.location, splice.oldLength) == splice.inserted)
    return;
  note_.text.replace(splice.location, splice.oldLength, splice.inserted);
  note_.updatedAt = now;
  if (onNoteChanged) onNoteChanged();
  if (onChange) onChange(note_, splice);
}

void NoteModel::setSaveFailure(std::string reason) {
  if (reason == saveFailure_) return;
  saveFailure_ = std::move(reason);
  if (onNoteChanged) onNoteChanged();
}

}  // namespace moxel
