// A note on disk: a Markdown file that opens with a short front-matter block carrying the note's
// identity, creation time and origin, followed by the note's text exactly as typed.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/notes/note.h"

namespace moxel {

struct NoteFile {
  // What a file's front matter says.
  struct Meta {
    std::optional<Uuid> id;
    std::optional<Date> created;
    NoteOrigin origin;
    // Header lines under keys this system does not read, as they were, in order, so that a
    // rewrite of the note keeps what other programs put there.
    std::vector<std::string> otherLines;
    friend bool operator==(const Meta&, const Meta&) = default;
  };
  struct Parsed {
    Meta meta;
    std::string body;
  };

  // The whole file for a note; `otherLines` go at the end of its header.
  static std::string render(const Note& note, const std::vector<std::string>& otherLines = {});
  // Never fails and never loses text: a file without a note header is all body.
  static Parsed parse(std::string_view text);

  // The file's text with every "id" line of its header giving `id`, and every other byte as it
  // was; absent when the text has no header with an "id" line.
  static std::optional<std::string> withId(std::string_view text, const Uuid& id);

  // A header value as written: a JSON string literal; text that is not UTF-8 is replaced.
  static std::string quote(std::string_view value);
  // A value that opens with a double quote and is one JSON string gives its text; any other
  // value stays as it is.
  static std::string unquote(std::string_view value);
};

}  // namespace moxel
