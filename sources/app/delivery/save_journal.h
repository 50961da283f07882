// Notes of the saves into the user's folders that are under way. A save is written whole under a
// hidden ".moxel-ID.partial" name in the target folder and then linked under its visible name;
// a run killed between the two would leave a complete picture that nobody ever sees again, in a
// folder nothing remembers. So each save is noted here first, with where it goes, the name it
// is meant to have and how many bytes make it whole, and the note goes once the save is over.
// What the notes of a killed run say is read at the next start.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace moxel {

class SaveJournal {
 public:
  struct Entry {
    // Letters, digits and "-" only: it names the partial file and the note.
    std::string id;
    std::filesystem::path folder;
    // The file's visible name in `folder`, numbered as every save is when it is taken.
    std::string visibleName;
    std::uint64_t size = 0;

    // ".moxel-ID.partial" in the folder.
    std::filesystem::path partialFile() const;
  };

  // Keeps its notes in `folder`, which is created when the first note is written.
  explicit SaveJournal(std::filesystem::path folder);

  // Writes the note before the save begins; the reason when it cannot be written.
  std::optional<std::string> note(const Entry& entry);
  // The save is over, whichever way it went.
  void forget(const std::string& id);

  // The notes left by earlier runs. A note that cannot be read as one (damaged, or naming a
  // folder or a name it must not) is in `unreadable` by its path.
  struct Found {
    std::vector<Entry> entries;
    std::vector<std::filesystem::path> unreadable;
  };
  Found read() const;
  // Removes a note by its file, for one that cannot be read.
  void discard(const std::filesystem::path& note);

  const std::filesystem::path& folder() const { return folder_; }

 private:
  std::filesystem::path noteFile(const std::string& id) const;

  std::filesystem::path folder_;
};

}  // namespace moxel
