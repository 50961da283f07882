// Any bytes as a note file: reading never crashes and never loses text, and a note written from
// what was read reads back the same, so a file that went through the store once is stable.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/notes/note_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace moxel;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const NoteFile::Parsed first = NoteFile::parse(text);
  // The body is always the tail of the text: nothing after the header is dropped.
  if (first.body.size() > text.size() || !text.ends_with(first.body)) std::abort();
  Note note;
  note.id = first.meta.id.value_or(Uuid{});
  note.createdAt = first.meta.created.value_or(Date{});
  note.origin = first.meta.origin;
  note.text = first.body;
  (void)note.title();
  (void)note.fileStem();
  (void)note.origin.label();
  const std::string written = NoteFile::render(note, first.meta.otherLines);
  const NoteFile::Parsed second = NoteFile::parse(written);
  if (second.body != note.text || second.meta.id != note.id) std::abort();
  if (second.meta.otherLines != first.meta.otherLines) std::abort();
  if (NoteFile::render(note, second.meta.otherLines) != written) std::abort();
  return 0;
}
