// Relative dates go through ICU, whose named forms ("yesterday", "last week") are the ones the
// platform's relative formatter shows; the largest whole unit of the distance is the one said.
#include "capabilities/notes/note_labels.h"

#include <unicode/locid.h>
#include <unicode/reldatefmt.h>

#include <algorithm>
#include <cmath>

namespace moxel {

std::string relativeDate(Date then, Date now, const std::string& locale) {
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
  UErrorCode status = U_ZERO_ERROR;
  icu::RelativeDateTimeFormatter formatter(icu::Locale(locale.c_str()), nullptr, UDAT_STYLE_LONG,
                                           UDISPCTX_CAPITALIZATION_NONE, status);
  icu::UnicodeString out;
  formatter.format(sign * std::floor(ago / chosen.seconds), chosen.unit, out, status);
  if (U_FAILURE(status)) return {};
  std::string utf8;
  out.toUTF8String(utf8);
  return utf8;
}

std::string editedLabel(Date createdAt, Date updatedAt, Date now, const std::string& locale) {
  using namespace std::chrono;
  const std::string word = updatedAt - createdAt < seconds(1) ? "Created" : "Edited";
  if (now - updatedAt < seconds(60)) return word + " just now";
  return word + " " + relativeDate(updatedAt, now, locale);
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

}  // namespace moxel
