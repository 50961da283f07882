// The editors' copy and paste reach the general pasteboard as plain UTF-8 text.
#pragma once

#include "platform/pasteboard.h"
#include "ui/text/text_view.h"

namespace moxel {

class PasteboardTextClipboard final : public TextClipboard {
 public:
  explicit PasteboardTextClipboard(Pasteboard& pasteboard) : pasteboard_(pasteboard) {}

  void writePlainText(std::u16string_view text) override;
  std::optional<std::u16string> readPlainText() override;

 private:
  Pasteboard& pasteboard_;
};

}  // namespace moxel
