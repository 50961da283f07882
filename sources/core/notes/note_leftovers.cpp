// A temporary file is newer than the place it was going to, since a save writes it last; only
// a later change of the place by another program (a later date there) makes it the older one.
#include "core/notes/note_leftovers.h"

#include "core/text/utf8.h"

namespace moxel {

std::optional<NoteFile::Parsed> readLeftNote(std::string_view bytes) {
  if (!isValidUtf8(bytes)) return std::nullopt;
  NoteFile::Parsed parsed = NoteFile::parse(bytes);
  if (!parsed.meta.id) return std::nullopt;
  return parsed;
}

LeftoverFate leftoverFate(const LeftFile& left, const std::optional<PlacedFile>& placed) {
  if (!left.complete) {
    // A beginning of what is there already adds nothing.
    if (placed && placed->bytes && placed->bytes->starts_with(left.bytes))
      return LeftoverFate::removeCopy;
    return left.bytes.empty() ? LeftoverFate::remove : LeftoverFate::toTrash;
  }
  if (!placed) return LeftoverFate::moveIntoPlace;
  if (!placed->bytes) return LeftoverFate::keepBeside;
  if (*placed->bytes == left.bytes) return LeftoverFate::removeCopy;
  const auto leftNote = readLeftNote(left.bytes);
  const auto placedNote = readLeftNote(*placed->bytes);
  if (leftNote && placedNote && leftNote->meta.id == placedNote->meta.id &&
      (!left.modified || !placed->modified || *left.modified >= *placed->modified))
    return LeftoverFate::replacePlaced;
  return LeftoverFate::keepBeside;
}

UnsavedFate unsavedFate(const NoteFile::Parsed& kept, std::optional<Date> keptModified,
                        const Note* inFolder) {
  Note note;
  note.text = kept.body;
  if (note.isBlank()) return UnsavedFate::nothingToKeep;
  if (!inFolder) return UnsavedFate::offer;
  if (inFolder->text == kept.body) return UnsavedFate::alreadySaved;
  if (!keptModified || *keptModified >= inFolder->updatedAt) return UnsavedFate::offer;
  return UnsavedFate::offerAsNew;
}

}  // namespace moxel
