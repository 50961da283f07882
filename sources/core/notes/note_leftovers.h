// What becomes of a note file an earlier run left behind: the temporary file of a save that a
// kill interrupted, or the copy kept of a note whose saves kept failing. The rules only ever
// move text to where the user sees it; they never let one note's text replace another's, and
// when in doubt they keep both. Pure rules over the files' bytes and dates, so they are tested
// and fuzzed without a disk.
#pragma once

#include <optional>
#include <string_view>

#include "core/date.h"
#include "core/notes/note.h"
#include "core/notes/note_file.h"

namespace moxel {

// A note as this system writes it: valid UTF-8 with a header that names the note's id. Anything
// else (another program's file, bytes cut short inside a character) is not taken for one.
std::optional<NoteFile::Parsed> readLeftNote(std::string_view bytes);

// The temporary file of a save that never reached its place.
struct LeftFile {
  std::string_view bytes;
  // All of its bytes were written.
  bool complete = false;
  std::optional<Date> modified;
};

// What is at the place the save was going to.
struct PlacedFile {
  // Absent when what is there cannot be read (a folder, a file without permission).
  std::optional<std::string_view> bytes;
  std::optional<Date> modified;
};

enum class LeftoverFate {
  moveIntoPlace,  // nothing at the place: the save is finished by moving the file there
  removeCopy,     // the place already holds these very bytes
  replacePlaced,  // the same note's newer text: it takes the place of the older
  keepBeside,     // whole text that must not replace what is there: kept under a free name
  toTrash,        // cut short: out of the folder, where the user can still find it
  remove,         // cut short before any byte: nothing to keep
};

LeftoverFate leftoverFate(const LeftFile& left, const std::optional<PlacedFile>& placed);

// What becomes of the kept copy of a note whose saves failed, against the note of the same id
// the folder holds now (absent when it holds none).
enum class UnsavedFate {
  offer,          // the note comes back with the kept text, under its own id
  offerAsNew,     // the folder's file changed since: both texts stay, the kept one as a new note
  alreadySaved,   // the folder's file holds the same text: the copy has done its work
  nothingToKeep,  // a blank note
};

UnsavedFate unsavedFate(const NoteFile::Parsed& kept, std::optional<Date> keptModified,
                        const Note* inFolder);

}  // namespace moxel
