// Whether a text field took a paste shows only in the field: its length, its text and the
// images around it. The probe keeps their signature from before ⌘V so the paste job can look
// again and compare. Every look is a string of accessibility queries into the target, so probes
// are made and compared on the paste-probe queue, never on the main queue.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "platform/accessibility.h"

namespace moxel::PasteTarget {

class AcceptanceProbe {
 public:
  struct Signature {
    std::int64_t characters = 0;
    std::uint64_t valueHash = 0;
    int images = 0;
    friend bool operator==(const Signature&, const Signature&) = default;
  };

  // How far up the container is looked for, and what ends the climb (the container stays below).
  static constexpr int maxContainerLevels = 5;
  // Only this many characters of the text are hashed.
  static constexpr std::size_t hashedCharacters = 4000;
  // The image count walks at most this deep and visits at most one more than this many
  // elements, each with a short time-out so that a large or hung tree cannot hold the queue.
  static constexpr int maxImageDepth = 9;
  static constexpr int maxImageVisits = 300;
  static constexpr double imageVisitTimeoutSeconds = 0.1;

  // The probe of `element` with its signature now; absent for an absent element.
  static std::optional<AcceptanceProbe> make(Accessibility& accessibility,
                                             const std::optional<AccessibilityElement>& element);

  // The field's signature now, counted the way `before` was.
  Signature signature(Accessibility& accessibility) const;
  // True when the signature now differs from `before`.
  bool changed(Accessibility& accessibility) const { return signature(accessibility) != before_; }

  // The text's length and hash, and the images under `container` when `countImages`. Anything
  // that cannot be read counts as absent: no text, no images.
  static Signature signature(Accessibility& accessibility, const AccessibilityElement& element,
                             const AccessibilityElement& container, bool countImages);
  static int imageCount(Accessibility& accessibility, const AccessibilityElement& under);

  const AccessibilityElement& element() const { return element_; }
  const AccessibilityElement& container() const { return container_; }
  const Signature& before() const { return before_; }
  // A text area: images next to it are no sign of a paste into it, so they are not counted.
  bool isMultiline() const { return isMultiline_; }

 private:
  AcceptanceProbe(AccessibilityElement element, AccessibilityElement container, Signature before,
                  bool isMultiline);

  AccessibilityElement element_;
  AccessibilityElement container_;
  Signature before_;
  bool isMultiline_;
};

}  // namespace moxel::PasteTarget
