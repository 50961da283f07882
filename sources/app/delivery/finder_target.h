// Delivering cards into a folder: the folder of the Finder window (or the desktop) that was
// double-clicked, a screenshot written there as a PNG under a clash-free dated name, a movie
// copied there. The paste job also saves here the file whose path it types into a terminal.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "app/delivery/save_journal.h"
#include "core/date.h"
#include "kit/finder.h"
#include "kit/held_screenshot.h"
#include "platform/accessibility.h"
#include "platform/clock.h"
#include "platform/image_codec.h"
#include "platform/locations.h"
#include "platform/random_source.h"
#include "platform/system_log.h"

namespace moxel {

class FinderTarget {
 public:
  static constexpr std::string_view finderBundleID = Finder::bundleID;
  // Asked in this order; the first answer that is an existing folder wins.
  static constexpr std::string_view insertionLocationScript =
      "tell application \"Finder\" to POSIX path of (insertion location as alias)";
  static constexpr std::string_view frontWindowScript =
      "tell application \"Finder\" to POSIX path of (target of front Finder window as alias)";

  FinderTarget(Finder& finder, Accessibility& accessibility, const Locations& locations,
               const Clock& clock, RandomSource& random, const ImageCodec& codec, SystemLog& log);

  // The folder to save into for a double-click on `element`: the Finder's answer when the
  // element lies in a window, else (and when the Finder gives no existing folder) the desktop.
  // Main queue; the scripts block it until the Finder answers.
  std::filesystem::path folder(const std::optional<AccessibilityElement>& element);

  // Writes the card into the folder and answers the file's path: a movie is copied, a
  // screenshot written as PNG. Nothing is ever overwritten: the file is written whole under a
  // temporary name and then put in place only where no file is, so a name taken meanwhile (by
  // another save or another application) moves it on to the next number. Absent when the card
  // has no PNG (nothing logged) or the write fails ("[MoxelCursor] save failed: ...").
  std::optional<std::filesystem::path> save(const HeldScreenshot& card,
                                            const std::filesystem::path& folder);
  // Copies the file into the folder under its own name, or the next free numbered one; a file
  // already in that folder is answered as it is. Absent on failure ("[MoxelCursor] copy
  // failed: ...").
  std::optional<std::filesystem::path> copy(const std::filesystem::path& file,
                                            const std::filesystem::path& folder);

  // At launch: the saves a killed run left half done. A hidden partial file that is whole is
  // put in place under its visible name (the next free number when that is taken; nothing is
  // replaced) unless a file of its name or numbering already holds the same bytes, and one
  // that is not whole is removed; each is logged. Notes that lead outside the home are
  // refused and removed, with a log line, and nothing they name is touched.
  void recoverUnfinishedSaves();

  // "Screenshot 2025-01-02 at 3.04.05 PM.png", numbered " (n)" before ".png" from 2 on.
  static std::string screenshotFileName(const CivilTime& capturedAt, long long number);
  // The file's own name, numbered " (n)" before its extension from 2 on; a name without an
  // extension gets the number at its end.
  static std::string copiedFileName(const std::filesystem::path& file, long long number);

 private:
  // The journal entry of a save about to be written, noted before anything is written.
  SaveJournal::Entry begin(const std::filesystem::path& folder, std::string visibleName,
                           std::uint64_t size);
  // The file, under the entry's name or one of its numbered names, that already holds what its
  // whole partial file holds.
  std::optional<std::filesystem::path> placedCopy(const SaveJournal::Entry& entry) const;

  Finder& finder_;
  Accessibility& accessibility_;
  const Locations& locations_;
  const Clock& clock_;
  RandomSource& random_;
  const ImageCodec& codec_;
  SystemLog& log_;
  // In "Moxel Dazuvu/Unfinished Saves" in Application Support.
  SaveJournal journal_;
};

}  // namespace moxel
