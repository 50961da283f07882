// Wall-clock instants and their local calendar reading. Rules that name files or stamp notes
// need the calendar fields in the user's time zone; the zone's offset comes from the platform's
// clock, so this stays free of any time-zone database.
#pragma once

#include <chrono>
#include <cstdint>

namespace moxel {

// A wall-clock instant, microseconds since 1970-01-01 UTC.
using Date = std::chrono::sys_time<std::chrono::microseconds>;

struct CivilTime {
  int year = 1970;
  int month = 1;  // 1...12
  int day = 1;    // 1...31
  int hour = 0;
  int minute = 0;
  int second = 0;
  int microsecond = 0;
  friend bool operator==(const CivilTime&, const CivilTime&) = default;
};

// The calendar reading of `at` in a zone that is `utcOffset` ahead of UTC (proleptic Gregorian).
inline CivilTime civilTime(Date at, std::chrono::seconds utcOffset) {
  using namespace std::chrono;
  const auto local = at + duration_cast<microseconds>(utcOffset);
  const auto day = floor<days>(local);
  const year_month_day ymd{day};
  const auto timeOfDay = local - day;
  const hh_mm_ss<microseconds> hms{timeOfDay};
  return CivilTime{int(ymd.year()),
                   int(unsigned(ymd.month())),
                   int(unsigned(ymd.day())),
                   int(hms.hours().count()),
                   int(hms.minutes().count()),
                   int(hms.seconds().count()),
                   int(hms.subseconds().count())};
}

// The instant whose calendar reading in a zone `utcOffset` ahead of UTC is `civil`.
inline Date dateFromCivil(const CivilTime& civil, std::chrono::seconds utcOffset) {
  using namespace std::chrono;
  const sys_days day = year_month_day{year{civil.year}, month{unsigned(civil.month)},
                                      std::chrono::day{unsigned(civil.day)}};
  const auto local = Date{day} + hours{civil.hour} + minutes{civil.minute} + seconds{civil.second} +
                     microseconds{civil.microsecond};
  return local - duration_cast<microseconds>(utcOffset);
}

inline double secondsSince1970(Date at) {
  return std::chrono::duration<double>(at.time_since_epoch()).count();
}

}  // namespace moxel
