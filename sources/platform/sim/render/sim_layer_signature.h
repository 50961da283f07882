// What the pixels of a laid-out subtree depend on, written out as bytes: the kind and values of
// every node, the animated values as they show at one moment, and the frames relative to the
// subtree's own corner. Two subtrees with the same signature draw the same pixels at the same
// scale and sub-pixel offset, so a layer drawn for one serves the other; a subtree that only
// moves keeps its signature.
#pragma once

#include <string>
#include <vector>

#include "core/geometry.h"
#include "core/image.h"
#include "ui/view_layout.h"

namespace moxel::sim {

// Appends the signature of `node`'s subtree drawn at `nowSeconds` to `out`, with frames taken
// relative to `origin`. A picture is named by its pixels' address, so the pictures named are
// appended to `pictures`: whoever keeps the signature keeps them too, and an address cannot be
// reused for other pixels meanwhile.
void appendLayerSignature(std::string& out, const LaidOutView& node, Point origin,
                          double nowSeconds, std::vector<Image>& pictures);

}  // namespace moxel::sim
