// The card shadow's layers and its view.
#include "kit/ui/card_shadow.h"

#include <algorithm>
#include <cmath>

#include "kit/ui/theme.h"

namespace moxel {

std::vector<ShadowLayer> CardShadow::layers() const {
  // A negative lift would push the shadow upward into the card; it means no lift at all.
  const double l = std::isfinite(lift) ? std::max(0.0, lift) : 0;
  return {{Theme::slate.opacity(0.10), 0.8, 0, 0.6},
          {Theme::slate.opacity(0.07), 5 * l, 0, 3 * l},
          {Theme::slate.opacity(0.06), 16 * l, 0, 12 * l}};
}

ViewPtr CardShadow::body() const {
  // The filled shape is only the silhouette the layers are cast from; it is not drawn.
  return moxel::shape(shape, {Theme::slate})->shadow(layers(), /*drawsContent=*/false);
}

}  // namespace moxel
