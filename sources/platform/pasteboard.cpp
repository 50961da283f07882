// Building pasteboard items. An item keeps its types in the order they were set because readers
// take the first type they understand: the order is the writer's statement of preference.
#include "platform/pasteboard.h"

#include <algorithm>

namespace moxel {

PasteboardItem::Entry& PasteboardItem::slot(std::string_view type) {
  const auto found = std::find_if(entries_.begin(), entries_.end(),
                                  [&](const Entry& entry) { return entry.type == type; });
  if (found != entries_.end()) return *found;
  return entries_.emplace_back(Entry{std::string(type), std::nullopt});
}

void PasteboardItem::setData(std::string_view type, Bytes bytes) {
  slot(type).data = std::move(bytes);
}

void PasteboardItem::setString(std::string_view type, std::string_view text) {
  setData(type, Bytes(text.begin(), text.end()));
}

void PasteboardItem::setDataProvider(std::shared_ptr<PasteboardDataProvider> provider,
                                     const std::vector<std::string>& types) {
  provider_ = std::move(provider);
  for (const auto& type : types) {
    if (!entry(type)) slot(type);
  }
}

std::vector<std::string> PasteboardItem::types() const {
  std::vector<std::string> types;
  types.reserve(entries_.size());
  for (const auto& entry : entries_) types.push_back(entry.type);
  return types;
}

const PasteboardItem::Entry* PasteboardItem::entry(std::string_view type) const {
  const auto found = std::find_if(entries_.begin(), entries_.end(),
                                  [&](const Entry& entry) { return entry.type == type; });
  return found != entries_.end() ? &*found : nullptr;
}

}  // namespace moxel
