// A machine's clock moves on between two runs on one home: a run on an earlier run's home starts
// after the last moment that home knew, or a note made in the first run would read as made
// "later" than the second run's edits. The simulated machine keeps the time it stopped at in
// the home's Library, as a Mac keeps its clock across restarts.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include "core/date.h"

namespace moxel::cli {

// Where, below a home, the time the machine stopped at is kept.
std::filesystem::path clockRecordFile(const std::filesystem::path& home);

// The newest time the home records: the time kept when its last run stopped. Absent for a home
// that keeps none (a run killed part way, a home made elsewhere), which starts at the usual
// time.
std::optional<Date> newestTimeIn(const std::filesystem::path& home);

// When the wall clock of a run on `home` starts: `start` (local time, `utcOffset` ahead of
// UTC), or the first whole hour after the newest time the home records when that is later.
// The same home gives the same start.
CivilTime clockStartFor(const std::filesystem::path& home, const CivilTime& start,
                        std::chrono::seconds utcOffset);

// The text of the kept time: microseconds since 1970 UTC, on one line.
std::string clockRecordText(Date at);

}  // namespace moxel::cli
