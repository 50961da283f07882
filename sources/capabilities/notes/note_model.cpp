#include "capabilities/notes/note_model.h"

namespace moxel {

void NoteModel::setText(std::string text, Date now) {
  if (text == note_.text) return;
  note_.text = std::move(text);
  note_.updatedAt = now;
  if (onNoteChanged) onNoteChanged();
  if (onChange) onChange(note_);
}

void NoteModel::setSaveFailure(std::string reason) {
  if (reason == saveFailure_) return;
  saveFailure_ = std::move(reason);
  if (onNoteChanged) onNoteChanged();
}

}  // namespace moxel
