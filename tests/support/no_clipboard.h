// A clipboard that keeps nothing, for text views whose tests never copy or paste.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "ui/text/text_view.h"

namespace moxel {

class NoClipboard final : public TextClipboard {
 public:
  void writePlainText(std::u16string_view) override {}
  std::optional<std::u16string> readPlainText() override { return std::nullopt; }
};

}  // namespace moxel
