// Recognises drawing surfaces: places that take a pasted image although they are not text
// fields (design tools, whiteboards, slide editors, canvas-drawn web pages). The spot
// classification gathers the facts about a spot and asks here.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "core/geometry.h"

namespace moxel::CanvasPolicy {

// One spot under the pointer, in the global display space.
struct Spot {
  std::optional<std::string> role = {};
  std::vector<std::string> ancestorRoles = {};  // nearest first; a role-less ancestor gives ""
  std::optional<Rect> frame = {};
  std::optional<Rect> webAreaFrame = {};  // the "AXWebArea" holding the element, if any
  std::optional<std::string> url = {};    // that web page's address
  std::optional<std::string> bundleID = {};
};

using RoleSet = std::unordered_set<std::string_view>;

// Fixed tables, built once on first use (safely, when two threads get there together).
const RoleSet& controlRoles();
const RoleSet& controlAncestorRoles();
const RoleSet& surfaceRoles();
std::span<const std::string_view> canvasBundlePrefixes();
std::span<const std::string_view> canvasHosts();
std::span<const std::string_view> canvasURLPrefixes();
std::span<const std::string_view> documentURLPrefixes();

// A field smaller than this, or wholly above or left of the displays, is not one the user sees.
inline constexpr double visibleFieldMinWidth = 24;
inline constexpr double visibleFieldMinHeight = 10;
// An image or canvas element counts as the page's drawing surface when it covers this share of
// the web page.
inline constexpr double pageCoverageForCanvas = 0.5;

bool isVisibleField(const Rect& frame);
bool isCanvas(const Spot& spot);
bool isKnownCanvasApp(const std::optional<std::string>& bundleID,
                      const std::optional<std::string>& url);
bool isPageDrawnDocument(const std::optional<std::string>& url);

// The address without scheme, query, fragment and a leading "www.", in lower case; absent when
// it has no scheme or nothing is left.
std::optional<std::string> hostAndPath(std::string_view url);

}  // namespace moxel::CanvasPolicy
