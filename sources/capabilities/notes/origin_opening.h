// What reopening a note's origin does. The origin comes from the note file's header, which any
// program can write, so nothing in it is trusted: only web addresses and existing documents are
// opened; an application bundle, an executable, a script or a folder is shown in the Finder,
// never run, and an address of any other scheme opens nothing.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "core/notes/note.h"

namespace moxel {

enum class FileKind { missing, document, folder, application, executable };

struct OriginOpening {
  enum class Action {
    nothing,
    openFolder,           // `target` is a folder path, shown in the Finder
    openWithApplication,  // `target` (a URL) opened with `application`
    launchApplication,    // `application` opened by itself
    openAddress,          // `target` (a URL) opened by the default handler
    reveal,               // `target` (a path) shown selected in the Finder
  };
  Action action = Action::nothing;
  std::string target{};
  std::string application{};
  friend bool operator==(const OriginOpening&, const OriginOpening&) = default;
};

// `applicationPath` is the installed application with the origin's bundle identifier, if any;
// `kindOf` says what lies at a path once every link on the way is followed.
OriginOpening planOriginOpening(const NoteOrigin& origin,
                                const std::optional<std::string>& applicationPath,
                                const std::string& desktopFolder,
                                const std::function<FileKind(const std::string&)>& kindOf);

// Whether the Finder would run the item at `path` rather than show it (an application bundle,
// a script it hands to a terminal or an interpreter), whatever its permission bits say.
bool runsWhenOpened(const std::string& path);

// The path of a "file:" URL (percent escapes decoded), absent for any other text.
std::optional<std::string> filePathOfURL(const std::string& url);

}  // namespace moxel
