// The check is made twice: on the words of the link, so nothing outside is even looked at, and
// on the real path of what it names, so a symbolic link inside the folder cannot point out.
#include "capabilities/notes/attachment_links.h"

namespace moxel {

std::optional<std::filesystem::path> resolveAttachmentLink(std::string_view target,
                                                           const std::filesystem::path& notesFolder,
                                                           const RealPathLookup& realPath) {
  if (target.empty() || target.front() == '/' || target.front() == '~') return std::nullopt;
  if (target.find(':') != std::string_view::npos) return std::nullopt;  // a scheme, or worse
  if (target.find('\0') != std::string_view::npos) return std::nullopt;
  const std::filesystem::path relative{std::string(target)};
  auto part = relative.begin();
  if (part == relative.end() || *part != "attachments") return std::nullopt;
  bool named = false;
  for (++part; part != relative.end(); ++part) {
    if (*part == ".." || *part == "~") return std::nullopt;
    if (!part->empty() && *part != ".") named = true;
  }
  if (!named) return std::nullopt;

  const auto folder = realPath(notesFolder / "attachments");
  auto file = realPath(notesFolder / relative);
  if (!folder || !file) return std::nullopt;
  const auto inside = file->lexically_relative(*folder);
  if (inside.empty() || *inside.begin() == ".." || *inside.begin() == ".") return std::nullopt;
  return file;
}

}  // namespace moxel
