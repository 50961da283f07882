// Runs are kept as long as possible and sorted, so a lookup is a binary search and an edit
// touches only the runs around it; the runs after an edit only move, as small records.
#include "ui/text/text_storage.h"

#include <algorithm>
#include <functional>

namespace moxel {
namespace {

StyledRange clamped(StyledRange range, std::int32_t length) {
  const std::int32_t location = std::clamp(range.location, 0, length);
  return {location, std::clamp(range.length, 0, length - location)};
}

std::size_t hashOf(const StyledAttributes& a) {
  std::size_t h = std::hash<std::string>{}(a.link);
  const auto mix = [&](double v) { h = h * 1000003u ^ std::hash<double>{}(v); };
  mix(a.font.size);
  mix(static_cast<double>(a.font.weight));
  mix(a.foreground.red);
  mix(a.foreground.green);
  mix(a.foreground.blue);
  mix(a.foreground.alpha);
  mix(a.obliqueness);
  mix(a.monospace + 2.0 * a.strikethrough + 4.0 * a.underline + 8.0 * a.background.has_value());
  return h;
}

}  // namespace

std::uint32_t TextStorage::intern(const StyledAttributes& attributes) {
  const std::size_t hash = hashOf(attributes);
  const auto [from, to] = looksByHash_.equal_range(hash);
  for (auto it = from; it != to; ++it)
    if (looks_[it->second] == attributes) return it->second;
  const auto look = static_cast<std::uint32_t>(looks_.size());
  looks_.push_back(attributes);
  looksByHash_.emplace(hash, look);
  return look;
}

std::vector<StyledRun> TextStorage::runs() const {
  std::vector<StyledRun> out;
  out.reserve(runs_.size());
  for (const Run& r : runs_) out.push_back({r.start, r.length, looks_[r.look]});
  return out;
}

void TextStorage::replace(StyledRange range, std::u16string_view replacement,
                          const StyledAttributes& attributes) {
  range = clamped(range, length());
  text_.replace(static_cast<std::size_t>(range.location), static_cast<std::size_t>(range.length),
                replacement);
  const auto added = static_cast<std::int32_t>(replacement.size());
  std::vector<Run> fresh;
  if (added > 0) fresh.push_back({range.location, added, intern(attributes)});
  splice(range, added, fresh);
}

void TextStorage::splice(StyledRange range, std::int32_t newLength, const std::vector<Run>& fresh) {
  // The runs overlapping the replaced range keep their outer parts.
  std::vector<Run> middle;
  const auto first = static_cast<std::size_t>(firstRunEndingAfter(range.location) - runs_.cbegin());
  std::size_t last = first;
  while (last < runs_.size() && runs_[last].start < range.end()) ++last;
  if (last > first && runs_[first].start < range.location)
    middle.push_back({runs_[first].start, range.location - runs_[first].start, runs_[first].look});
  middle.insert(middle.end(), fresh.begin(), fresh.end());
  if (last > first && runs_[last - 1].start + runs_[last - 1].length > range.end()) {
    const Run& r = runs_[last - 1];
    middle.push_back({range.location + newLength, r.start + r.length - range.end(), r.look});
  }
  // One move of the runs after the range, whatever the counts.
  const std::size_t removed = last - first;
  if (middle.size() > removed) {
    runs_.insert(runs_.begin() + static_cast<std::ptrdiff_t>(last), middle.size() - removed, Run{});
  } else if (middle.size() < removed) {
    runs_.erase(runs_.begin() + static_cast<std::ptrdiff_t>(first + middle.size()),
                runs_.begin() + static_cast<std::ptrdiff_t>(last));
  }
  std::copy(middle.begin(), middle.end(), runs_.begin() + static_cast<std::ptrdiff_t>(first));
  if (const std::int32_t delta = newLength - range.length; delta != 0) {
    for (std::size_t i = first + middle.size(); i < runs_.size(); ++i) runs_[i].start += delta;
  }
  mergeAround(first, first + middle.size());
}

std::vector<StyledRun> TextStorage::runsIn(StyledRange range) const {
  range = clamped(range, length());
  std::vector<StyledRun> out;
  for (auto it = firstRunEndingAfter(range.location); it != runs_.end() && it->start < range.end();
       ++it) {
    const std::int32_t from = std::max(it->start, range.location);
    const std::int32_t to = std::min(it->start + it->length, range.end());
    if (to > from) out.push_back({from - range.location, to - from, looks_[it->look]});
  }
  return out;
}

void TextStorage::setRuns(StyledRange range, const std::vector<StyledRun>& runs) {
  range = clamped(range, length());
  std::vector<Run> fresh;
  std::int32_t at = range.location;
  for (const StyledRun& r : runs) {
    const StyledRange piece = clamped({range.location + r.start, r.length}, range.end());
    if (piece.length <= 0) continue;
    if (piece.location != at) return;
    fresh.push_back({piece.location, piece.length, 0});
    at = piece.end();
  }
  if (at != range.end()) return;  // runs that do not cover the range are refused whole
  std::size_t next = 0;
  for (const StyledRun& r : runs) {
    const StyledRange piece = clamped({range.location + r.start, r.length}, range.end());
    if (piece.length > 0) fresh[next++].look = intern(r.attributes);
  }
  splice(range, range.length, fresh);
}

std::vector<TextStorage::Run>::const_iterator TextStorage::firstRunEndingAfter(
    std::int32_t index) const {
  return std::partition_point(runs_.begin(), runs_.end(),
                              [&](const Run& r) { return r.start + r.length <= index; });
}

std::optional<StyledAttributes> TextStorage::attributesAt(std::int32_t index) const {
  if (runs_.empty()) return std::nullopt;
  index = std::clamp(index, 0, length() - 1);
  const auto it = firstRunEndingAfter(index);
  return looks_[it == runs_.end() ? runs_.back().look : it->look];
}

void TextStorage::mergeAround(std::size_t from, std::size_t to) {
  const std::size_t lo = from > 0 ? from - 1 : 0;
  const std::size_t hi = std::min(runs_.size(), to + 1);
  std::size_t write = lo;
  for (std::size_t read = lo; read < hi; ++read) {
    if (runs_[read].length <= 0) continue;
    if (write > lo && runs_[write - 1].look == runs_[read].look) {
      runs_[write - 1].length += runs_[read].length;
      continue;
    }
    runs_[write] = runs_[read];
    ++write;
  }
  runs_.erase(runs_.begin() + static_cast<std::ptrdiff_t>(write),
              runs_.begin() + static_cast<std::ptrdiff_t>(hi));
}

}  // namespace moxel
