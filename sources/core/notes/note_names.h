// File names of notes: which files are notes, the candidates tried for a stem, and whether a
// file's name still belongs to a stem once a collision number was added to it.
#pragma once

#include <string>
#include <string_view>

namespace moxel {

// Whether the path's file name ends in ".md", in any case, after something: a name that is only
// ".md" has no extension.
bool hasMarkdownExtension(std::string_view path);
// "stem.md" for n = 1, "stem n.md" from 2 on.
std::string noteFileName(std::string_view stem, int n);
// The name (without extension) is the stem itself, or the stem, one space and one or more
// numerals of any script.
bool nameMatchesStem(std::string_view name, std::string_view stem);

}  // namespace moxel
