// Files of the simulated desktop are real files under its home folder. What the simulation adds:
// modification dates come from the simulated wall clock, so two runs write the same dates; the
// Trash is the home's ".Trash", as on a Mac, shared by everything that deletes; a test can make
// the disk refuse a write; and a test can kill the process at a chosen step (sim_kill_point.h).
// Nothing outside the machine's disk (sim_locations.h) is read, listed, made, renamed or
// removed: a path that leads out, through a link or a stored setting, is refused with the
// reason, as a path on a volume that is not there.
#pragma once

#include <filesystem>
#include <map>
#include <string>

#include "platform/clock.h"
#include "platform/file_system.h"
#include "platform/sim/desktop/sim_kill_point.h"
#include "platform/sim/desktop/sim_locations.h"

namespace moxel::sim {

class SimFileSystem final : public FileSystem {
 public:
  // `killPoint` and `locations`, which say where the disk ends, must outlive the file system.
  SimFileSystem(const Clock& clock, std::filesystem::path home, SimKillPoint& killPoint,
                const SimLocations& locations);

  std::optional<std::vector<FileEntry>> list(const std::filesystem::path& folder,
                                             bool includeHidden = false) const override;
  std::optional<FileEntry> entry(const std::filesystem::path& path) const override;
  std::optional<std::filesystem::path> realPath(const std::filesystem::path& path) const override;
  std::optional<std::string> read(const std::filesystem::path& file) const override;
  BoundedRead readAtMost(const std::filesystem::path& file, std::uint64_t maxBytes) const override;
  FileResult writeAtomically(const std::filesystem::path& file, std::string_view bytes) override;
  FileResult createExclusively(const std::filesystem::path& file, std::string_view bytes) override;
  FileResult append(const std::filesystem::path& file, std::string_view bytes) override;
  FileResult createFolders(const std::filesystem::path& folder) override;
  FileResult moveNoReplace(const std::filesystem::path& from,
                           const std::filesystem::path& to) override;
  FileResult copyNoReplace(const std::filesystem::path& from,
                           const std::filesystem::path& to) override;
  FileResult remove(const std::filesystem::path& file) override;
  FileResult setModified(const std::filesystem::path& file, Date at) override;
  FileResult setCreated(const std::filesystem::path& file, Date at) override;
  std::optional<std::filesystem::path> moveToTrash(const std::filesystem::path& item,
                                                   FileResult* failure = nullptr) override;
  std::optional<std::vector<LeftoverWrite>> leftoverWrites(
      const std::filesystem::path& folder) const override;

  // Moves the item into the Trash under `name` (a plain name, no folders), numbered before its
  // extension when that is taken ("Moxel Dazuvu 2.app"); the path in the Trash on success.
  std::optional<std::filesystem::path> moveToTrashAs(const std::filesystem::path& item,
                                                     const std::string& name,
                                                     FileResult* failure = nullptr);

  // The home's Trash, which the user empties; items in it keep their visible names.
  std::filesystem::path trashFolder() const;

  // Test controls. Every change at the path or anywhere below it (writes, moves from or to it,
  // copies to it, removal, dates, the Trash) fails with `reason` until allowed again.
  void refuse(const std::filesystem::path& path, std::string reason);
  void allow(const std::filesystem::path& path);
  // Reads of files so far, to see that a reader reads only what changed.
  std::size_t readCount() const { return reads_; }

 private:
  // The refusal that covers the path, if any: a test's, or the disk's end. The last part of
  // the path is followed when it is a link only with `followed`, as opening a file does.
  const std::string* refusal(const std::filesystem::path& path, bool followed = false) const;
  // Whether the path leads off the disk.
  bool offTheDisk(const std::filesystem::path& path, bool followed) const;
  // Empty when the step may go ahead; else why not (the process was killed at or before it).
  FileResult stepAllowed(SimKillPoint::Step step, const std::filesystem::path& path,
                         const std::filesystem::path& to = {});
  // The bytes written to a fresh temporary file beside `file`; its path, or the failure.
  FileResult writeTemporary(const std::filesystem::path& file, std::string_view bytes,
                            std::filesystem::path& temporary);

  const Clock& clock_;
  std::filesystem::path home_;
  SimKillPoint& killPoint_;
  std::map<std::filesystem::path, std::string> refusals_;
  const SimLocations& locations_;
  // What every operation on a path off the disk fails with.
  std::string offTheDisk_;
  mutable std::size_t reads_ = 0;
  unsigned temporaryCounter_ = 0;
};

}  // namespace moxel::sim
