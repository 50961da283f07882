// Written by hand rather than through a locale, so a file reads the same on every machine.
#include "core/notes/internet_date.h"

#include <chrono>
#include <cstdio>

namespace moxel {
namespace {

// Reads exactly `digits` decimal digits at `at`.
std::optional<int> number(std::string_view text, std::size_t at, std::size_t digits) {
  if (at + digits > text.size()) return std::nullopt;
  int value = 0;
  for (std::size_t i = 0; i < digits; ++i) {
    const char c = text[at + i];
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

}  // namespace

std::string internetDateTime(Date at) {
  const CivilTime t = civilTime(std::chrono::floor<std::chrono::seconds>(at), {});
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02dZ", t.year, t.month, t.day,
                t.hour, t.minute, t.second);
  return buffer;
}

std::optional<Date> parseInternetDateTime(std::string_view text) {
  if (text.size() < 20) return std::nullopt;
  const auto year = number(text, 0, 4), month = number(text, 5, 2), day = number(text, 8, 2);
  const auto hour = number(text, 11, 2), minute = number(text, 14, 2), second = number(text, 17, 2);
  if (!year || !month || !day || !hour || !minute || !second) return std::nullopt;
  if (text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' || text[16] != ':')
    return std::nullopt;
  using namespace std::chrono;
  const year_month_day ymd{std::chrono::year{*year}, std::chrono::month{unsigned(*month)},
                           std::chrono::day{unsigned(*day)}};
  if (!ymd.ok() || *hour > 23 || *minute > 59 || *second > 59) return std::nullopt;
  std::chrono::seconds offset{0};
  const std::string_view zone = text.substr(19);
  if (zone == "Z") {
  } else if (zone.size() == 6 && (zone[0] == '+' || zone[0] == '-') && zone[3] == ':') {
    const auto zoneHours = number(zone, 1, 2), zoneMinutes = number(zone, 4, 2);
    if (!zoneHours || !zoneMinutes || *zoneHours > 23 || *zoneMinutes > 59) return std::nullopt;
    offset = hours{*zoneHours} + minutes{*zoneMinutes};
    if (zone[0] == '-') offset = -offset;
  } else {
    return std::nullopt;
  }
  return dateFromCivil(CivilTime{*year, *month, *day, *hour, *minute, *second, 0}, offset);
}

}  // namespace moxel
