// Dates as ISO 8601 internet date-time text, the form note files and the notes log carry.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/date.h"

namespace moxel {

// "2026-01-05T13:00:00Z": UTC, whole seconds.
std::string internetDateTime(Date at);
// Whole seconds and a zone designator ("Z" or "+01:00"); absent for anything else, fractional
// seconds included.
std::optional<Date> parseInternetDateTime(std::string_view text);

}  // namespace moxel
