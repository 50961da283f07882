// Relative dates go through ICU, whose named forms ("yesterday", "last week") are the ones the
// platform's relative formatter shows; the largest whole unit of the distance is the one said.
#include "capabilities/notes/note_labels.h"

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/reldatefmt.h>
#include <unicode/simpletz.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <iterator>
#include <memory>

namespace moxel {

namespace {

// The largest whole unit of the distance, and how many of it, negative for the past.
std::pair<URelativeDateTimeUnit, double> distance(Date then, Date now) {
  using namespace std::chrono;
  const double seconds = duration<double>(now - then).count();
  const double ago = std::abs(seconds);
  const double sign = seconds >= 0 ? -1 : 1;
  struct Unit {
    double seconds;
    URelativeDateTimeUnit unit;
  };
  static constexpr Unit units[] = {
      {365 * 86400.0, UDAT_REL_UNIT_YEAR}, {30 * 86400.0, UDAT_REL_UNIT_MONTH},
      {7 * 86400.0, UDAT_REL_UNIT_WEEK},   {86400.0, UDAT_REL_UNIT_DAY},
      {3600.0, UDAT_REL_UNIT_HOUR},        {60.0, UDAT_REL_UNIT_MINUTE},
      {1.0, UDAT_REL_UNIT_SECOND},
  };
  Unit chosen = units[std::size(units) - 1];
  for (const Unit& u : units) {
    if (ago >= u.seconds) {
      chosen = u;
      break;
    }
  }
  return {chosen.unit, sign * std::floor(ago / chosen.seconds)};
}

}  // namespace

struct RelativeDates::Formatter {
  explicit Formatter(const std::string& locale)
      : formatter(icu::Locale(locale.c_str()), nullptr, UDAT_STYLE_LONG,
                  UDISPCTX_CAPITALIZATION_NONE, status) {}
  UErrorCode status = U_ZERO_ERROR;
  icu::RelativeDateTimeFormatter formatter;
};

RelativeDates::RelativeDates(const std::string& locale)
    : formatter_(std::make_unique<Formatter>(locale)) {}

RelativeDates::~RelativeDates() = default;

const std::string& RelativeDates::say(Date then, Date now) {
  const auto [unit, count] = distance(then, now);
  const auto [at, added] = said_.try_emplace({static_cast<int>(unit), count});
  if (!added || U_FAILURE(formatter_->status)) return at->second;
  UErrorCode status = U_ZERO_ERROR;
  icu::UnicodeString out;
  formatter_->formatter.format(count, unit, out, status);
  if (U_SUCCESS(status)) out.toUTF8String(at->second);
  return at->second;
}

std::string relativeDate(Date then, Date now, const std::string& locale) {
  return RelativeDates(locale).say(then, now);
}

std::string editedLabel(Date createdAt, Date updatedAt, Date now, const std::string& locale) {
  using namespace std::chrono;
  const std::string word = updatedAt - createdAt < seconds(1) ? "Created" : "Edited";
  if (now - updatedAt < seconds(60)) return word + " just now";
  return word + " " + relativeDate(updatedAt, now, locale);
}

std::string abbreviatedDateTime(Date at, std::chrono::seconds utcOffset,
                                const std::string& locale) {
  using namespace std::chrono;
  const std::unique_ptr<icu::DateFormat> format(icu::DateFormat::createDateTimeInstance(
      icu::DateFormat::kMedium, icu::DateFormat::kShort, icu::Locale(locale.c_str())));
  if (!format) return {};
  format->adoptTimeZone(new icu::SimpleTimeZone(
      static_cast<std::int32_t>(duration_cast<milliseconds>(utcOffset).count()), u"local"));
  icu::UnicodeString out;
  format->format(duration<double, std::milli>(at.time_since_epoch()).count(), out);
  std::string text;
  out.toUTF8String(text);
  return text;
}

std::string editedToolTip(Date createdAt, Date updatedAt,
                          const std::function<std::chrono::seconds(Date)>& utcOffset,
                          const std::string& locale) {
  return "Created " + abbreviatedDateTime(createdAt, utcOffset(createdAt), locale) + "\nEdited " +
         abbreviatedDateTime(updatedAt, utcOffset(updatedAt), locale);
}

std::string footerLabel(Date createdAt, Date updatedAt, bool saveFails, Date now,
                        const std::string& locale) {
  if (saveFails) return "Could not be saved";
  return editedLabel(createdAt, updatedAt, now, locale);
}

std::optional<Size> thumbnailSize(Size picture) {
  if (!(picture.width > 0) || !(picture.height > 0)) return std::nullopt;
  const double aspect = picture.width / picture.height;
  const double height = std::min(64.0, 270.0 / aspect);
  return Size{aspect * height, height};
}

std::string addedToNoteHint(std::size_t count) {
  return count == 1 ? "added to note" : "added " + std::to_string(count) + " to note";
}

std::string notAddedToNoteHint(std::size_t notTaken, std::size_t taken) {
  return taken == 0 ? "couldn't add to note" : "couldn't add " + std::to_string(notTaken);
}

}  // namespace moxel
