// Folders the user works with: the dated, clash-free names under which kept screenshots and
// recordings are written, picking a folder, showing one in the file browser, and a path
// shortened for display.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/date.h"
#include "platform/clock.h"
#include "platform/folder_chooser.h"
#include "platform/locations.h"
#include "platform/workspace.h"

namespace moxel {

// The path without the slashes that end it, the root "/" kept as it is.
std::string withoutTrailingSlashes(std::string path);

class Folders {
 public:
  Folders(const Clock& clock, Workspace& workspace, FolderChooser& chooser,
          const Locations& locations);

  // "<base> yyyy-MM-dd at HH.mm.ss.<ext>" for number 1, "<base> yyyy-MM-dd at HH.mm.ss <n>.<ext>"
  // for number n > 1: Gregorian calendar, 24-hour clock, ASCII digits whatever the user's
  // locale. `base` and `ext` are the callers' own plain names ("Screenshot", "png"), without
  // separators.
  static std::string captureFileName(std::string_view base, std::string_view ext,
                                     const CivilTime& capturedAt, long long number);

  // Gives the finished file `written` (in `folder`) the first free capture name for
  // `capturedAt` read in the user's time zone, and returns that path; `written` is gone
  // afterwards. Each name is claimed by linking, which never replaces anything at it, so two
  // captures in the same second, even on different queues, each get a name of their own, and
  // any item at a candidate path, a folder or a dangling link included, counts as taken.
  // Absent, with `error` set and `written` left as it was, when no name could be claimed.
  std::optional<std::filesystem::path> placeCaptureFile(std::string_view base, std::string_view ext,
                                                        Date capturedAt,
                                                        const std::filesystem::path& folder,
                                                        const std::filesystem::path& written,
                                                        std::error_code& error) const;

  // The first capture name under which nothing exists in `folder` right now; nothing is
  // created. Only for a caller that needs a name to show or to hand on: a caller about to
  // write the file uses `placeCaptureFile`, since the name may be taken before it writes.
  std::filesystem::path captureURL(std::string_view base, std::string_view ext, Date capturedAt,
                                   const std::filesystem::path& folder) const;

  // Lets the user pick one folder, starting at `start`, with `prompt` on the confirm button;
  // absent when they cancel.
  std::optional<std::filesystem::path> choose(const std::filesystem::path& start,
                                              const std::string& prompt);

  // Why files cannot be kept in `folder`, in the system's words ("Not a directory",
  // "Permission denied"); absent when they can. The folder is made with its parents when
  // missing, and a file is really written there and removed, since permission bits alone do not
  // tell of a full disk, a read-only volume or a process with powers over files.
  static std::optional<std::string> whyCannotHoldFiles(const std::filesystem::path& folder);

  // Makes sure the folder exists (with its parents; failures are ignored, the file browser
  // then shows what it can) and asks the workspace to show it.
  void open(const std::filesystem::path& folder);

  // The path with the user's home folder written as "~" ("~" for the home folder itself,
  // "~/Pictures" inside it). Only a whole leading folder is shortened: "/Users/anna" stays as
  // it is when the home folder is "/Users/ann".
  std::string displayPath(const std::filesystem::path& path) const;
  static std::string displayPath(const std::filesystem::path& path,
                                 const std::filesystem::path& home);

  // How a folder is kept in a setting: inside the home as "~/…" ("~" for the home itself),
  // so the setting names the same folder of a home that was copied or moved; elsewhere as its
  // path. `storedFolder` reads either back: a leading "~" is the home (however many slashes
  // follow it); anything else is the path as written, absolute or not.
  static std::string storedPath(const std::filesystem::path& folder,
                                const std::filesystem::path& home);
  static std::filesystem::path storedFolder(std::string_view stored,
                                            const std::filesystem::path& home);

 private:
  const Clock& clock_;
  Workspace& workspace_;
  FolderChooser& chooser_;
  const Locations& locations_;
};

// The "file://" URL of an absolute folder path (with a trailing slash, as a directory URL), its
// path percent-encoded so spaces and other characters survive.
std::string folderURL(const std::filesystem::path& folder);

}  // namespace moxel
