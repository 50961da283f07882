// Each line goes straight to the file, so the log tells what happened up to a crash.
#include "capabilities/notes/note_log.h"

#include <string>

#include "core/notes/internet_date.h"
#include "core/text/printable.h"

namespace moxel {

NoteLog::NoteLog(FileSystem& files, const Clock& clock, const std::filesystem::path& home)
    : files_(files), clock_(clock), file_(home / "Library" / "Logs" / "Moxel Dazuvu Notes.log") {}

std::filesystem::path NoteLog::olderFile() const {
  std::filesystem::path older = file_;
  older += ".1";
  return older;
}

void NoteLog::write(std::string_view message) {
  // Messages carry text from outside (labels of places, file names): escaped, each stays one
  // line of the log and can never forge another.
  const std::string line = internetDateTime(clock_.now()) + " " + printable(message) + "\n";
  if (const auto entry = files_.entry(file_); entry && entry->size + line.size() > kMaxBytes) {
    files_.remove(olderFile());
    files_.moveNoReplace(file_, olderFile());
  }
  files_.createFolders(file_.parent_path());
  files_.append(file_, line);
}

}  // namespace moxel
