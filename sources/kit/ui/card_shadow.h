// A card's shadow drawn on its own, to sit behind a card of the same shape: three blurred
// layers that show only outside the shape, so a translucent card never shows its own shadow
// through itself.
#pragma once

#include <vector>

#include "ui/view.h"

namespace moxel {

struct CardShadow {
  Shape shape;
  // How far the card seems raised; the close edge line stays whatever the lift.
  double lift = 1;

  std::vector<ShadowLayer> layers() const;
  // Takes the size it is offered, like the card it goes behind. It is only a picture: it never
  // takes a click.
  ViewPtr body() const;
};

}  // namespace moxel
