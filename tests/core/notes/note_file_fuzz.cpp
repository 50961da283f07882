// Any bytes as a note file: reading never crashes and never loses text, a note written from what
// was read reads back the same, so a file that went through the store once is stable, and a file
// given a new id reads as before but for the id.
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
  // A new id changes the id and nothing else the reader sees.
  const Uuid other = Uuid::version4(0x0123456789ABCDEFULL, 0xFEDCBA9876543210ULL);
  if (const auto renamed = NoteFile::withId(text, other)) {
    const NoteFile::Parsed third = NoteFile::parse(*renamed);
    if (third.meta.id != other || third.body != first.body) std::abort();
    if (third.meta.origin != first.meta.origin || third.meta.created != first.meta.created)
      std::abort();
    if (third.meta.otherLines != first.meta.otherLines) std::abort();
  } else if (first.meta.id) {
    std::abort();
  }
  return 0;
}
