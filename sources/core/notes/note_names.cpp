// A note keeps a file whose name carries a collision number as long as its title's stem stays
// the same, so two notes with one title do not swap names at every save.
#include "core/notes/note_names.h"

#include "core/text/character_properties.h"
#include "core/text/text_boundaries.h"

namespace moxel {

bool hasMarkdownExtension(std::string_view path) {
  const std::string_view name = path.substr(path.rfind('/') + 1);
  if (name.size() <= 3) return false;
  const std::string_view tail = name.substr(name.size() - 3);
  return tail[0] == '.' && (tail[1] == 'm' || tail[1] == 'M') && (tail[2] == 'd' || tail[2] == 'D');
}

std::string noteFileName(std::string_view stem, int n) {
  std::string name(stem);
  if (n >= 2) name += " " + std::to_string(n);
  return name + ".md";
}

bool nameMatchesStem(std::string_view name, std::string_view stem) {
  if (name == stem) return true;
  if (!name.starts_with(stem) || name.size() < stem.size() + 2 || name[stem.size()] != ' ')
    return false;
  // The stem must end on a character boundary of the name, not inside a combined character.
  const std::string_view suffix = name.substr(stem.size() + 1);
  if (graphemeCount(name) != graphemeCount(stem) + 1 + graphemeCount(suffix)) return false;
  return isAllNumeric(suffix);
}

}  // namespace moxel
