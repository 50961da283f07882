// Notes of the saves into the user's folders that are under way. A save is written whole under a
// hidden ".moxel-ID.partial" name in the target folder and then linked under its visible name;
// a run killed between the two would leave a complete picture that nobody ever sees again, in a
// folder nothing remembers. So each save is noted here first, with where it goes, the name it
// is meant to have and how many bytes make it whole, and the note goes once the save is over.
// What the notes of a killed run say is read at the next start.
//
// A note names its folder relative to the home it lives in, so a copy of the home recovers into
// the copy and never into the home it was copied from; a note whose folder leads outside the
// home (an absolute path, "..", or a symbolic link that leads out) is refused.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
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

  // What one note says, as written: the folder relative to the home.
  struct Record {
    std::filesystem::path folder;
    std::string visibleName;
    std::uint64_t size = 0;
  };
  // The text of a note, and back. Reading never fails on any text: what is not a note answers
  // absent. Any folder path and name survive the round trip, whatever bytes they hold.
  static std::string format(const Record& record);
  static std::optional<Record> parse(std::string_view text);
  // The folder stays inside the home it is read against: relative, without "..", without
  // NUL bytes; the name is a plain file name.
  static bool staysInside(const Record& record);

  // Keeps its notes in `folder`, which is created when the first note is written; the saves it
  // notes go into folders inside `home`.
  SaveJournal(std::filesystem::path folder, std::filesystem::path home);

  // Writes the note before the save begins; the reason when it cannot be written (also when the
  // folder lies outside the home, which no note may name).
  std::optional<std::string> note(const Entry& entry);
  // The save is over, whichever way it went.
  void forget(const std::string& id);

  // The notes left by earlier runs, their folders resolved inside the home. A note that cannot
  // be read as one (damaged, or naming a name it must not) is in `unreadable` by its path; one
  // whose folder leads outside the home is in `outside`; one whose folder is gone is in
  // `gone`, as its save can have left nothing.
  struct Found {
    std::vector<Entry> entries;
    std::vector<std::filesystem::path> unreadable;
    std::vector<std::filesystem::path> outside;
    std::vector<std::string> gone;
  };
  Found read() const;
  // Removes a note by its file, for one that cannot be read.
  void discard(const std::filesystem::path& note);

  const std::filesystem::path& folder() const { return folder_; }

 private:
  std::filesystem::path noteFile(const std::string& id) const;

  std::filesystem::path folder_;
  std::filesystem::path home_;
};

}  // namespace moxel
