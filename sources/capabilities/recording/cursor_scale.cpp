// The saved scale is written only when none is saved, so a second enlargement without a restore
// never takes the enlarged size for the original.
#include "capabilities/recording/cursor_scale.h"

#include <algorithm>

namespace moxel {

const WindowServerFunctions* CursorScale::api() {
  if (!looked_) {
    looked_ = true;
    auto functions = frameworks_.windowServerFunctions(skyLightPath);
    if (functions.mainConnectionID && functions.getCursorScale && functions.setCursorScale) {
      api_ = std::move(functions);
    }
  }
  return api_ ? &*api_ : nullptr;
}

std::optional<float> CursorScale::currentScale() {
  const auto* functions = api();
  if (!functions) return std::nullopt;
  float scale = 0;
  if (functions->getCursorScale(functions->mainConnectionID(), &scale) != 0) return std::nullopt;
  return scale;
}

std::optional<float> CursorScale::savedScale() const {
  const auto saved = defaults_.number(savedKey);
  if (!saved) return std::nullopt;
  return static_cast<float>(*saved);
}

void CursorScale::enlarge(float factor) {
  const auto current = currentScale();
  if (!current || !(*current > 0)) return;
  if (!defaults_.value(savedKey)) defaults_.set(savedKey, double{*current});
  const float enlarged = std::min(std::max(*current * factor, minimumEnlarged), maximumEnlarged);
  api()->setCursorScale(api()->mainConnectionID(), enlarged);
}

void CursorScale::restore() {
  const auto saved = savedScale();
  if (!saved) return;
  if (const auto* functions = api())
    functions->setCursorScale(functions->mainConnectionID(), *saved);
  defaults_.remove(savedKey);
}

float CursorScale::enlargement() {
  const auto saved = savedScale();
  if (!saved || !(*saved > 0)) return 1;
  const auto current = currentScale();
  if (!current || !(*current > 0)) return 1;
  return *current / *saved;
}

}  // namespace moxel
