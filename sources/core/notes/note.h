// One note and the place where it was made, with the texts derived from them that the notes
// show and file: a note's title and file stem, a place's label and detail. Plain values.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/date.h"
#include "core/geometry.h"
#include "core/uuid.h"

namespace moxel {

struct NoteOrigin {
  enum class Kind { desktop, app, web };

  Kind kind = Kind::desktop;
  std::optional<std::string> appName;
  std::optional<std::string> bundleID;
  std::optional<std::string> windowTitle;
  // The page's address, or the file address of the window's document.
  std::optional<std::string> url;

  // A short name of the place.
  std::string label() const;
  // The place in full, one item a line.
  std::string detail() const;

  friend bool operator==(const NoteOrigin&, const NoteOrigin&) = default;
};

std::string_view rawValue(NoteOrigin::Kind kind);
// Exactly "desktop", "app" or "web"; anything else gives no kind.
std::optional<NoteOrigin::Kind> kindFromRawValue(std::string_view raw);

struct Note {
  Uuid id;
  // The Markdown body exactly as typed (UTF-8).
  std::string text;
  Date createdAt{};
  Date updatedAt{};
  NoteOrigin origin;
  // The note window's frame in the window system's space.
  Rect frame;
  bool isOpen = false;

  bool isBlank() const;
  // One line, at most 48 characters.
  std::string title() const;
  // The base name the note's file carries, always a name the file system takes.
  std::string fileStem() const;

  friend bool operator==(const Note&, const Note&) = default;
};

// The longest stem in UTF-8 bytes: with a collision number and ".md" the name stays well inside
// the 255 bytes file systems allow.
inline constexpr std::size_t kMaxFileStemBytes = 200;

}  // namespace moxel
