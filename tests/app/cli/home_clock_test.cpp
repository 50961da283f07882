// A run on an earlier home starts its clock after the time that home's last run kept, the same
// moment for the same home.
#include "app/cli/home_clock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace moxel::cli {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr CivilTime kStart{2026, 1, 5, 14, 0, 0, 0};
constexpr std::chrono::seconds kOffset = 1h;

void write(const fs::path& file, const std::string& text, std::optional<CivilTime> dated = {}) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
  if (!dated) return;
  const auto since = dateFromCivil(*dated, kOffset).time_since_epoch();
  const struct timespec at = {time_t(std::chrono::floor<std::chrono::seconds>(since).count()), 0};
  const struct timespec both[2] = {at, at};
  ::utimensat(AT_FDCWD, file.c_str(), both, AT_SYMLINK_NOFOLLOW);
}

TEST(HomeClock, TheClockStartsAfterTheNewestTimeTheHomeRecords) {
  struct Row {
    const char* what;
    std::optional<std::string> kept;  // the kept time's text; absent: none
    std::optional<CivilTime> fileDated;
    CivilTime expected;
  };
  const std::string keptAt1405 = clockRecordText(dateFromCivil({2026, 1, 5, 14, 5, 31}, kOffset));
  const Row rows[] = {
      {"an empty home", std::nullopt, std::nullopt, kStart},
      {"files older than the start", std::nullopt, CivilTime{2025, 3, 1, 9, 0, 0}, kStart},
      {"a kept time", keptAt1405, std::nullopt, {2026, 1, 5, 15, 0, 0, 0}},
      // The kept time wins over files another program dated by the real clock.
      {"a kept time and a later file",
       keptAt1405,
       CivilTime{2026, 12, 18, 10, 0, 0},
       {2026, 1, 5, 15, 0, 0, 0}},
      // Files alone say nothing: a file planted in the home carries the real machine's date.
      {"no kept time, a later file", std::nullopt, CivilTime{2027, 2, 28, 23, 59, 59}, kStart},
      {"a damaged kept time", std::string("soon\n"), CivilTime{2026, 6, 1, 8, 30, 0}, kStart},
      {"a kept time past any calendar", std::string("999999999999999999\n"), std::nullopt, kStart},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    std::string pattern = (fs::temp_directory_path() / "moxel-home-clock-XXXXXX").string();
    ASSERT_TRUE(::mkdtemp(pattern.data()));
    const fs::path home = pattern;
    // Dated long before, so that only a kept time that can be read tells anything.
    if (row.kept) write(clockRecordFile(home), *row.kept, CivilTime{2020, 1, 1, 0, 0, 0});
    if (row.fileDated) write(home / "Documents" / "a.md", "a", row.fileDated);
    EXPECT_EQ(clockStartFor(home, kStart, kOffset), row.expected);
    // The same home, the same start.
    EXPECT_EQ(clockStartFor(home, kStart, kOffset), row.expected);
    fs::remove_all(home);
  }
}

}  // namespace
}  // namespace moxel::cli
