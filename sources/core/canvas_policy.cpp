// Tables of canvas applications and the rules that read them.
#include "core/canvas_policy.h"

#include <algorithm>
#include <array>

namespace moxel::CanvasPolicy {

namespace {

constexpr std::array<std::string_view, 21> kControlRoles{"AXButton",
                                                         "AXLink",
                                                         "AXMenuItem",
                                                         "AXMenuBarItem",
                                                         "AXMenuButton",
                                                         "AXPopUpButton",
                                                         "AXCheckBox",
                                                         "AXRadioButton",
                                                         "AXSlider",
                                                         "AXScrollBar",
                                                         "AXTabGroup",
                                                         "AXToolbar",
                                                         "AXDisclosureTriangle",
                                                         "AXIncrementor",
                                                         "AXColorWell",
                                                         "AXCell",
                                                         "AXRow",
                                                         "AXColumn",
                                                         "AXHeading",
                                                         "AXStaticText",
                                                         "AXWindow"};

constexpr std::array<std::string_view, 13> kControlAncestorRoles{
    "AXToolbar", "AXMenuBar", "AXMenu",  "AXTabGroup", "AXButton", "AXLink", "AXPopover",
    "AXSheet",   "AXOutline", "AXTable", "AXList",     "AXRow",    "AXCell"};

constexpr std::array<std::string_view, 8> kSurfaceRoles{"AXLayoutArea", "AXScrollArea", "AXGroup",
                                                        "AXImage",      "AXUnknown",    "AXCanvas",
                                                        "AXWebArea",    "AXSplitGroup"};

// Compared as case-sensitive prefixes, so an entry without a trailing dot also covers longer
// identifiers.
constexpr std::array<std::string_view, 19> kCanvasBundlePrefixes{"com.figma.",
                                                                 "com.apple.iWork.Keynote",
                                                                 "com.apple.iWork.Pages",
                                                                 "com.apple.Keynote",
                                                                 "com.apple.Pages",
                                                                 "com.microsoft.Powerpoint",
                                                                 "com.apple.freeform",
                                                                 "com.electron.realtimeboard",
                                                                 "com.miro.",
                                                                 "com.canva.",
                                                                 "com.bohemiancoding.sketch",
                                                                 "com.adobe.illustrator",
                                                                 "com.adobe.Photoshop",
                                                                 "com.seriflabs.",
                                                                 "com.pixelmatorteam.",
                                                                 "com.lukilabs.lukiapp",
                                                                 "com.tldraw.",
                                                                 "com.pitch.",
                                                                 "com.omnigroup.OmniGraffle"};

// Online design, whiteboard, diagram, presentation and prototyping services; lower case,
// without "www.", matched as the host or any subdomain of it.
constexpr std::array<std::string_view, 12> kCanvasHosts{
    "figma.com",     "canva.com", "miro.com",     "excalidraw.com", "tldraw.com", "mural.co",
    "whimsical.com", "lucid.app", "diagrams.net", "pitch.com",      "framer.com", "penpot.app"};

// The slide and drawing editors of an online office suite.
constexpr std::array<std::string_view, 2> kCanvasURLPrefixes{"docs.google.com/presentation",
                                                             "docs.google.com/drawings"};

// Its word processor draws its pages on a canvas rather than building them from text fields.
constexpr std::array<std::string_view, 1> kDocumentURLPrefixes{"docs.google.com/document"};

template <std::size_t N>
RoleSet makeSet(const std::array<std::string_view, N>& roles) {
  return RoleSet(roles.begin(), roles.end());
}

bool contains(const RoleSet& set, const std::optional<std::string>& role) {
  return role && set.contains(*role);
}

bool beginsWithAny(std::string_view text, std::span<const std::string_view> prefixes) {
  return std::any_of(prefixes.begin(), prefixes.end(),
                     [&](std::string_view prefix) { return text.starts_with(prefix); });
}

}  // namespace

const RoleSet& controlRoles() {
  static const RoleSet set = makeSet(kControlRoles);
  return set;
}

const RoleSet& controlAncestorRoles() {
  static const RoleSet set = makeSet(kControlAncestorRoles);
  return set;
}

const RoleSet& surfaceRoles() {
  static const RoleSet set = makeSet(kSurfaceRoles);
  return set;
}

std::span<const std::string_view> canvasBundlePrefixes() {
  return kCanvasBundlePrefixes;
}
std::span<const std::string_view> canvasHosts() {
  return kCanvasHosts;
}
std::span<const std::string_view> canvasURLPrefixes() {
  return kCanvasURLPrefixes;
}
std::span<const std::string_view> documentURLPrefixes() {
  return kDocumentURLPrefixes;
}

bool isVisibleField(const Rect& frame) {
  // Written so that a not-a-number coordinate fails every test.
  return frame.width >= visibleFieldMinWidth && frame.height >= visibleFieldMinHeight &&
         frame.maxX() > 0 && frame.maxY() > 0;
}

bool isCanvas(const Spot& spot) {
  if (!spot.role) return false;
  const std::string& role = *spot.role;
  if (controlRoles().contains(role)) return false;
  for (const auto& ancestor : spot.ancestorRoles) {
    if (controlAncestorRoles().contains(ancestor)) return false;
  }
  if (isKnownCanvasApp(spot.bundleID, spot.url)) return contains(surfaceRoles(), spot.role);
  if (role == "AXLayoutArea") return true;
  if (role != "AXImage" && role != "AXCanvas") return false;
  if (!spot.frame || !spot.webAreaFrame) return false;
  const Rect& page = *spot.webAreaFrame;
  const Rect covered = spot.frame->intersection(page);
  if (covered.isEmpty()) return false;
  if (!(page.width > 0) || !(page.height > 0)) return false;
  return covered.width * covered.height >= page.width * pageCoverageForCanvas * page.height;
}

std::optional<std::string> hostAndPath(std::string_view url) {
  const auto scheme = url.find("://");
  if (scheme == std::string_view::npos) return std::nullopt;
  std::string_view rest = url.substr(scheme + 3);
  rest = rest.substr(0, rest.find_first_of("?#"));
  if (rest.starts_with("www.")) rest.remove_prefix(4);
  if (rest.empty()) return std::nullopt;
  std::string lowered(rest);
  std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
  return lowered;
}

bool isKnownCanvasApp(const std::optional<std::string>& bundleID,
                      const std::optional<std::string>& url) {
  if (bundleID && beginsWithAny(*bundleID, canvasBundlePrefixes())) return true;
  if (!url) return false;
  const auto text = hostAndPath(*url);
  if (!text) return false;

  std::string_view host = *text;
  const auto start = host.find_first_not_of('/');
  if (start != std::string_view::npos) {
    host = host.substr(start);
    host = host.substr(0, host.find('/'));
  }
  for (std::string_view entry : canvasHosts()) {
    if (host == entry) return true;
    if (host.size() > entry.size() && host.ends_with(entry) &&
        host[host.size() - entry.size() - 1] == '.') {
      return true;
    }
  }
  // A page-drawn document counts as a canvas application too.
  return beginsWithAny(*text, canvasURLPrefixes()) || beginsWithAny(*text, documentURLPrefixes());
}

bool isPageDrawnDocument(const std::optional<std::string>& url) {
  if (!url) return false;
  const auto text = hostAndPath(*url);
  return text && beginsWithAny(*text, documentURLPrefixes());
}

}  // namespace moxel::CanvasPolicy
