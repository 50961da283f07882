// A copy taken while someone writes the pasteboard would mix two clipboards; the change count
// shows such a write, and the copy is then taken again from the start.
#include "app/delivery/pasteboard_snapshot.h"

namespace moxel {

namespace {

constexpr int kCopyAttempts = 3;

// False when the pasteboard changed during the copy.
bool copyInto(Pasteboard& pasteboard, std::vector<PasteboardSnapshot::Item>& items) {
  items.clear();
  for (const auto& ref : pasteboard.items()) {
    PasteboardSnapshot::Item item;
    for (const auto& type : ref.types) {
      PasteboardData data = pasteboard.data(ref, type);
      if (data.status == PasteboardReadStatus::changed) return false;
      if (data.ok()) item.emplace_back(type, std::move(*data.bytes));
    }
    if (!item.empty()) items.push_back(std::move(item));
  }
  return true;
}

}  // namespace

PasteboardSnapshot::PasteboardSnapshot(Pasteboard& pasteboard) {
  for (int attempt = 1; attempt <= kCopyAttempts; ++attempt) {
    if (copyInto(pasteboard, items_)) return;
  }
  // Still being written after every attempt: keep what the last copy read before it changed.
}

PasteboardChangeCount PasteboardSnapshot::restore(Pasteboard& pasteboard) const {
  std::vector<PasteboardItem> written;
  written.reserve(items_.size());
  for (const auto& item : items_) {
    PasteboardItem& out = written.emplace_back();
    for (const auto& [type, bytes] : item) out.setData(type, bytes);
  }
  return pasteboard.write(std::move(written));
}

}  // namespace moxel
