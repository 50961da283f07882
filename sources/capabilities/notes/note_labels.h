// The small texts and sizes of a note window and of the notes' hints: the footer's "Created" or
// "Edited" with how long ago (or that the note could not be saved), a picture thumbnail's size, and
// what the companion says when a note took its cards.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "core/date.h"
#include "core/geometry.h"

namespace moxel {

// "Created just now", "Edited 5 minutes ago", "Edited yesterday": the word follows whether the
// note was changed after it was made, the time how long ago, in `locale` (an ICU locale id).
std::string editedLabel(Date createdAt, Date updatedAt, Date now, const std::string& locale);

// The footer's words: the edited label, or while the note's saves fail, that it could not be
// saved, since "Edited just now" would say all is well.
std::string footerLabel(Date createdAt, Date updatedAt, bool saveFails, Date now,
                        const std::string& locale);

// A date as the platform's formatter says it with the abbreviated date style and the shortened
// time style ("Jan 5, 2026, 1:00 PM" in English), read in a zone `utcOffset` ahead of UTC.
std::string abbreviatedDateTime(Date at, std::chrono::seconds utcOffset, const std::string& locale);

// The edited label's tooltip: "Created " and when the note was made, then on a line of its own
// "Edited " and when it was last changed, each read in the zone `utcOffset` gives for it.
std::string editedToolTip(Date createdAt, Date updatedAt,
                          const std::function<std::chrono::seconds(Date)>& utcOffset,
                          const std::string& locale);

// How long ago `then` was, as the platform's relative date formatter says it with named forms
// and wide units ("5 minutes ago", "yesterday", "last week").
std::string relativeDate(Date then, Date now, const std::string& locale);

// The same words for many dates at once, as a menu of every note says them: ICU's formatter is
// made once for the locale, and each distinct distance ("3 days ago") is worded once.
class RelativeDates {
 public:
  explicit RelativeDates(const std::string& locale);
  ~RelativeDates();
  RelativeDates(const RelativeDates&) = delete;
  RelativeDates& operator=(const RelativeDates&) = delete;

  const std::string& say(Date then, Date now);

 private:
  struct Formatter;
  std::unique_ptr<Formatter> formatter_;
  // Keyed by the unit and the signed count of it.
  std::map<std::pair<int, double>, std::string> said_;
};

// 64 high unless that makes it wider than 270; absent for a picture without area.
std::optional<Size> thumbnailSize(Size picture);

// What the companion says when a note took `count` cards.
std::string addedToNoteHint(std::size_t count);
// What it says when a note could not take `notTaken` cards, after it took `taken` others.
std::string notAddedToNoteHint(std::size_t notTaken, std::size_t taken);

}  // namespace moxel
