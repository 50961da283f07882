// Only what the home itself holds decides the start, so two runs on copies of one home start
// at the same moment. The files' dates are not taken: the application's own files are dated by
// the simulated clock, but a movie, a copy made by another program or a file planted in the
// home carries the real machine's date, which would make the start depend on the day of the run.
#include "app/cli/home_clock.h"

#include <charconv>
#include <string>
#include <system_error>

#include "platform/sim/desktop/sim_state_file.h"

namespace moxel::cli {

namespace fs = std::filesystem;

namespace {

// Later than any calendar a date is shown in; a file dated past it says nothing of the clock.
constexpr std::int64_t kLatestMicroseconds = 253402300799LL * 1000000;  // 9999-12-31 23:59:59

}  // namespace

fs::path clockRecordFile(const fs::path& home) {
  return home / "Library" / "Application Support" / "com.apple.timed" / "last-time";
}

std::string clockRecordText(Date at) {
  return std::to_string(at.time_since_epoch().count()) + "\n";
}

std::optional<Date> newestTimeIn(const fs::path& home) {
  std::string line = sim::readStateFile(clockRecordFile(home), 32).value_or("");
  if (const auto end = line.find('\n'); end != std::string::npos) line.resize(end);
  std::int64_t microseconds = 0;
  const auto [rest, error] = std::from_chars(line.data(), line.data() + line.size(), microseconds);
  if (line.empty() || error != std::errc() || rest != line.data() + line.size() ||
      microseconds < 0 || microseconds > kLatestMicroseconds)
    return std::nullopt;
  return Date{std::chrono::microseconds{microseconds}};
}

CivilTime clockStartFor(const fs::path& home, const CivilTime& start,
                        std::chrono::seconds utcOffset) {
  const auto newest = newestTimeIn(home);
  if (!newest || *newest < dateFromCivil(start, utcOffset)) return start;
  // The first whole hour after it, in local time.
  CivilTime after = civilTime(*newest, utcOffset);
  after.minute = after.second = after.microsecond = 0;
  return civilTime(dateFromCivil(after, utcOffset) + std::chrono::hours{1}, utcOffset);
}

}  // namespace moxel::cli
