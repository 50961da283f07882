// The user's clipboard as it was before a paste put a card there, so it can be put back after.
// Everything is kept, every item with every type it offers in its order: a clipboard that comes
// back without the types only its own application understands has lost what the user copied.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/pasteboard.h"

namespace moxel {

class PasteboardSnapshot {
 public:
  // One item's types with their bytes, in the item's order.
  using Item = std::vector<std::pair<std::string, Bytes>>;

  // An empty clipboard.
  PasteboardSnapshot() = default;
  // Copies the pasteboard as this process reads it. A type whose bytes cannot be had is left
  // out, and an item that yields nothing at all is dropped. When the pasteboard is written while
  // it is being copied, the copy starts over on the new contents (a few times at most).
  explicit PasteboardSnapshot(Pasteboard& pasteboard);

  // Replaces the pasteboard's contents with the copy in one write (an empty copy leaves it
  // empty) and answers the change count after it.
  PasteboardChangeCount restore(Pasteboard& pasteboard) const;

  const std::vector<Item>& items() const { return items_; }
  bool empty() const { return items_.empty(); }
  friend bool operator==(const PasteboardSnapshot&, const PasteboardSnapshot&) = default;

 private:
  std::vector<Item> items_;
};

}  // namespace moxel
