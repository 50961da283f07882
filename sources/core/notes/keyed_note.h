// Notes in keyed form, one JSON object per note, as older versions stored them; read only to
// migrate them into note files.
#pragma once

#include <optional>
#include <string_view>

#include "core/notes/note.h"

namespace moxel {

// Every field is required and typed; anything missing or mistyped gives no note.
std::optional<Note> decodeKeyedNote(std::string_view text);

}  // namespace moxel
