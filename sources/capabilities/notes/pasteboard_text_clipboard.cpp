// Only the first item's text is pasted, as the platform's plain-text paste does.
#include "capabilities/notes/pasteboard_text_clipboard.h"

#include "core/text/utf8.h"

namespace moxel {

void PasteboardTextClipboard::writePlainText(std::u16string_view text) {
  PasteboardItem item;
  item.setString(pasteboard_type::string, toUtf8(text));
  pasteboard_.write({std::move(item)});
}

std::optional<std::u16string> PasteboardTextClipboard::readPlainText() {
  const auto items = pasteboard_.items();
  if (items.empty()) return std::nullopt;
  const PasteboardData data = pasteboard_.data(items.front(), pasteboard_type::string);
  if (!data.ok()) return std::nullopt;
  return toUtf16(
      std::string_view(reinterpret_cast<const char*>(data.bytes->data()), data.bytes->size()));
}

}  // namespace moxel
