// The container is what an image pasted beside a single-line field lands in (a chat's message
// area, a form); it stops below the window or web area so that the count stays about the field
// and not about the whole page.
#include "app/delivery/acceptance_probe.h"

#include <cmath>
#include <string>
#include <string_view>

#include "core/text/text_boundaries.h"
#include "cursor-monitor/accessibility_lookups.h"

namespace moxel::PasteTarget {

namespace {

std::string roleOf(Accessibility& ax, const AccessibilityElement& element) {
  return axStringAttribute(ax, element, "AXRole", kAXTextMaxLength).value_or("");
}

bool endsTheClimb(std::string_view role) {
  return role == "AXWindow" || role == "AXWebArea" || role == "AXApplication";
}

// FNV-1a: stable within and across runs, so signatures can be compared and logged.
std::uint64_t textHash(std::string_view text) {
  std::uint64_t hash = 14695981039346656037ull;
  for (const unsigned char c : text) {
    hash ^= c;
    hash *= 1099511628211ull;
  }
  return hash;
}

void walkForImages(Accessibility& ax, const AccessibilityElement& element, int depth, int& visited,
                   int& images) {
  if (depth > AcceptanceProbe::maxImageDepth) return;
  if (visited > AcceptanceProbe::maxImageVisits) return;
  ++visited;
  ax.setMessagingTimeout(element, AcceptanceProbe::imageVisitTimeoutSeconds);
  if (roleOf(ax, element) == "AXImage") ++images;
  const auto children = ax.elementListAttribute(element, "AXChildren");
  if (!children.ok()) return;
  for (const auto& child : *children.value) walkForImages(ax, child, depth + 1, visited, images);
}

}  // namespace

AcceptanceProbe::AcceptanceProbe(AccessibilityElement element, AccessibilityElement container,
                                 Signature before, bool isMultiline)
    : element_(std::move(element)),
      container_(std::move(container)),
      before_(before),
      isMultiline_(isMultiline) {}

std::optional<AcceptanceProbe> AcceptanceProbe::make(
    Accessibility& ax, const std::optional<AccessibilityElement>& element) {
  if (!element || element->isNull()) return std::nullopt;
  AccessibilityElement container = *element;
  for (int level = 0; level < maxContainerLevels; ++level) {
    const auto parent = axParent(ax, container);
    if (!parent || parent->isNull()) break;
    if (endsTheClimb(roleOf(ax, *parent))) break;
    container = *parent;
  }
  const bool multiline = roleOf(ax, *element) == "AXTextArea";
  const Signature before = signature(ax, *element, container, !multiline);
  return AcceptanceProbe(*element, std::move(container), before, multiline);
}

AcceptanceProbe::Signature AcceptanceProbe::signature(Accessibility& ax) const {
  return signature(ax, element_, container_, !isMultiline_);
}

AcceptanceProbe::Signature AcceptanceProbe::signature(Accessibility& ax,
                                                      const AccessibilityElement& element,
                                                      const AccessibilityElement& container,
                                                      bool countImages) {
  // The image walk shortens the time-out of every element it visits, and the container is often
  // the field itself, sharing its handle: without this a field that answers in 0.15 s would read
  // as empty after the first walk and look changed.
  ax.setMessagingTimeout(element, kAXMessagingTimeoutSeconds);
  const std::string text = ax.stringAttribute(element, "AXValue").value.value_or("");
  Signature result;
  const auto reported = ax.numberAttribute(element, "AXNumberOfCharacters");
  if (reported.ok() && std::isfinite(*reported.value) && *reported.value >= 0 &&
      std::trunc(*reported.value) == *reported.value && *reported.value < 9.0e18) {
    result.characters = std::int64_t(*reported.value);
  } else {
    result.characters = std::int64_t(graphemeCount(text));
  }
  result.valueHash = textHash(graphemePrefix(text, hashedCharacters));
  result.images = countImages ? imageCount(ax, container) : 0;
  return result;
}

int AcceptanceProbe::imageCount(Accessibility& ax, const AccessibilityElement& under) {
  int visited = 0;
  int images = 0;
  walkForImages(ax, under, 0, visited, images);
  return images;
}

}  // namespace moxel::PasteTarget
