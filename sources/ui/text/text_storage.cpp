// Runs are kept as long as possible and sorted, so a lookup is a binary search and an edit
// touches only the runs around it.
#include "ui/text/text_storage.h"

#include <algorithm>

namespace moxel {
namespace {

StyledRange clamped(StyledRange range, std::int32_t length) {
  const std::int32_t location = std::clamp(range.location, 0, length);
  return {location, std::clamp(range.length, 0, length - location)};
}

}  // namespace

void TextStorage::replace(StyledRange range, std::u16string_view replacement,
                          const StyledAttributes& attributes) {
  range = clamped(range, length());
  text_.replace(static_cast<std::size_t>(range.location), static_cast<std::size_t>(range.length),
                replacement);
  const auto added = static_cast<std::int32_t>(replacement.size());
  std::vector<StyledRun> fresh;
  if (added > 0) fresh.push_back({range.location, added, attributes});
  splice(range, added, fresh);
}

void TextStorage::splice(StyledRange range, std::int32_t newLength,
                         const std::vector<StyledRun>& fresh) {
  // The runs overlapping the replaced range keep their outer parts.
  std::vector<StyledRun> middle;
  const auto first =
      static_cast<std::size_t>(std::partition_point(runs_.begin(), runs_.end(),
                                                    [&](const StyledRun& r) {
                                                      return r.start + r.length <= range.location;
                                                    }) -
                               runs_.begin());
  std::size_t last = first;
  while (last < runs_.size() && runs_[last].start < range.end()) ++last;
  if (last > first && runs_[first].start < range.location)
    middle.push_back(
        {runs_[first].start, range.location - runs_[first].start, runs_[first].attributes});
  middle.insert(middle.end(), fresh.begin(), fresh.end());
  if (last > first && runs_[last - 1].start + runs_[last - 1].length > range.end()) {
    const StyledRun& r = runs_[last - 1];
    middle.push_back({range.location + newLength, r.start + r.length - range.end(), r.attributes});
  }
  runs_.erase(runs_.begin() + static_cast<std::ptrdiff_t>(first),
              runs_.begin() + static_cast<std::ptrdiff_t>(last));
  runs_.insert(runs_.begin() + static_cast<std::ptrdiff_t>(first), middle.begin(), middle.end());
  for (std::size_t i = first + middle.size(); i < runs_.size(); ++i)
    runs_[i].start += newLength - range.length;
  mergeAround(first, first + middle.size());
}

std::vector<StyledRun> TextStorage::runsIn(StyledRange range) const {
  range = clamped(range, length());
  std::vector<StyledRun> out;
  for (const StyledRun& r : runs_) {
    const std::int32_t from = std::max(r.start, range.location);
    const std::int32_t to = std::min(r.start + r.length, range.end());
    if (to > from) out.push_back({from - range.location, to - from, r.attributes});
  }
  return out;
}

void TextStorage::setRuns(StyledRange range, const std::vector<StyledRun>& runs) {
  range = clamped(range, length());
  std::vector<StyledRun> fresh;
  std::int32_t at = range.location;
  for (const StyledRun& r : runs) {
    const StyledRange piece = clamped({range.location + r.start, r.length}, range.end());
    if (piece.length <= 0) continue;
    if (piece.location != at) return;
    fresh.push_back({piece.location, piece.length, r.attributes});
    at = piece.end();
  }
  if (at != range.end()) return;  // runs that do not cover the range are refused whole
  splice(range, range.length, fresh);
}

std::optional<StyledAttributes> TextStorage::attributesAt(std::int32_t index) const {
  if (runs_.empty()) return std::nullopt;
  index = std::clamp(index, 0, length() - 1);
  const auto it = std::partition_point(
      runs_.begin(), runs_.end(), [&](const StyledRun& r) { return r.start + r.length <= index; });
  return it == runs_.end() ? runs_.back().attributes : it->attributes;
}

void TextStorage::mergeAround(std::size_t from, std::size_t to) {
  const std::size_t lo = from > 0 ? from - 1 : 0;
  const std::size_t hi = std::min(runs_.size(), to + 1);
  std::size_t write = lo;
  for (std::size_t read = lo; read < hi; ++read) {
    if (runs_[read].length <= 0) continue;
    if (write > lo && runs_[write - 1].attributes == runs_[read].attributes) {
      runs_[write - 1].length += runs_[read].length;
      continue;
    }
    if (write != read) runs_[write] = std::move(runs_[read]);
    ++write;
  }
  runs_.erase(runs_.begin() + static_cast<std::ptrdiff_t>(write),
              runs_.begin() + static_cast<std::ptrdiff_t>(hi));
}

}  // namespace moxel
