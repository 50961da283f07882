// Drawing-surface recognition: roles, page coverage, canvas applications by bundle and by web
// address.
#include <gtest/gtest.h>

#include <cctype>
#include <limits>

#include "core/canvas_policy.h"

namespace moxel {
namespace {

using CanvasPolicy::Spot;

TEST(CanvasPolicyIsVisibleField, NeedsSizeAndSomethingOnScreen) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Row {
    Rect frame;
    bool expected;
  };
  const Row rows[] = {
      {{0, 0, 24, 10}, true},        {{0, 0, 23.9, 50}, false}, {{0, 0, 24, 9.99}, false},
      {{-30, 10, 24, 10}, false},     // maximum x is -6
      {{10, -10, 100, 10}, false},    // maximum y is 0
      {{-23.9, -9.9, 24, 10}, true},  // a sliver on screen still counts
      {{nan, 0, 24, 10}, false},     {{0, 0, nan, 10}, false},  {{0, nan, 24, 10}, false},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(CanvasPolicy::isVisibleField(row.frame), row.expected)
        << row.frame.x << "," << row.frame.y << " " << row.frame.width << "x" << row.frame.height;
  }
}

TEST(CanvasPolicyIsCanvas, RolesAncestorsKnownAppsAndPageCoverage) {
  const Rect page{0, 100, 1000, 800};
  const auto image = [&](Rect frame) {
    return Spot{.role = "AXImage", .frame = frame, .webAreaFrame = page};
  };
  struct Row {
    const char* name;
    Spot spot;
    bool expected;
  };
  const Row rows[] = {
      {"layout area needs no frame", Spot{.role = "AXLayoutArea"}, true},
      {"image covering exactly half the page", image({0, 100, 500, 800}), true},
      {"image covering slightly less", image({0, 100, 499.9, 800}), false},
      {"image hanging off the page, half of it inside", image({-500, 100, 1000, 800}), true},
      {"image beside the page", image({1000, 100, 1000, 800}), false},
      {"canvas covering the page", Spot{.role = "AXCanvas", .frame = page, .webAreaFrame = page},
       true},
      {"image without a web area", Spot{.role = "AXImage", .frame = page}, false},
      {"image without a frame", Spot{.role = "AXImage", .webAreaFrame = page}, false},
      {"empty web area",
       Spot{.role = "AXImage", .frame = page, .webAreaFrame = Rect{0, 100, 1000, 0}}, false},
      {"group outside canvas apps", Spot{.role = "AXGroup", .frame = page}, false},
      {"group in Figma", Spot{.role = "AXGroup", .bundleID = "com.figma.Desktop"}, true},
      {"static text in Figma", Spot{.role = "AXStaticText", .bundleID = "com.figma.Desktop"},
       false},
      {"text field in Figma is not a surface",
       Spot{.role = "AXTextField", .bundleID = "com.figma.Desktop"}, false},
      {"group on a whiteboard page",
       Spot{.role = "AXGroup", .url = "https://www.miro.com/app/board/x"}, true},
      {"canvas under a toolbar",
       Spot{.role = "AXCanvas",
            .ancestorRoles = {"AXGroup", "AXToolbar"},
            .frame = page,
            .webAreaFrame = page},
       false},
      {"layout area in a popover", Spot{.role = "AXLayoutArea", .ancestorRoles = {"", "AXPopover"}},
       false},
      {"role-less ancestors are harmless", Spot{.role = "AXLayoutArea", .ancestorRoles = {"", ""}},
       true},
      {"no role", Spot{.frame = page, .webAreaFrame = page, .bundleID = "com.figma.Desktop"},
       false},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(CanvasPolicy::isCanvas(row.spot), row.expected) << row.name;
  }
}

TEST(CanvasPolicyHostAndPath, DropsSchemeQueryFragmentAndLeadingWww) {
  struct Row {
    const char* url;
    std::optional<std::string> expected;
  };
  const Row rows[] = {
      {"https://www.Example.COM/Board/AbC?Mode=edit#Frame", "example.com/board/abc"},
      {"example.com/board", std::nullopt},
      {"https://?q=1", std::nullopt},
      {"https://#top", std::nullopt},
      {"https://www.", std::nullopt},
      {"https://a.com/p#frag?x=1", "a.com/p"},  // the fragment mark comes first
      {"https://a.com/p?x=1#frag", "a.com/p"},
      {"https://WWW.Example.com/", "www.example.com/"},  // "www." is matched case-sensitively
      {"file:///Users/Me/Notes", "/users/me/notes"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(CanvasPolicy::hostAndPath(row.url), row.expected) << row.url;
  }
}

TEST(CanvasPolicyIsKnownCanvasApp, BundlePrefixesHostsAndEditorPaths) {
  using Opt = std::optional<std::string>;
  struct Row {
    Opt bundleID, url;
    bool expected;
  };
  const Row rows[] = {
      {"com.figma.Desktop", std::nullopt, true},
      {"com.Figma.Desktop", std::nullopt, false},        // prefixes are case-sensitive
      {"com.apple.iWork.Keynote2", std::nullopt, true},  // no trailing dot: longer ids match
      {"com.figma", std::nullopt, false},
      {std::nullopt, std::nullopt, false},
      {std::nullopt, "https://figma.com/file/x", true},
      {std::nullopt, "https://www.figma.com/file/x", true},
      {std::nullopt, "https://design.figma.com", true},  // a subdomain
      {std::nullopt, "https://notfigma.com/file/x", false},
      {std::nullopt, "https://figma.com.example.net/", false},
      {std::nullopt, "figma.com/file/x", false},  // no scheme
      {std::nullopt, "https://docs.google.com/presentation/d/1/edit", true},
      {std::nullopt, "https://docs.google.com/drawings/d/1/edit", true},
      {std::nullopt, "https://docs.google.com/document/d/1/edit", true},
      {std::nullopt, "https://docs.google.com/spreadsheets/d/1/edit", false},
      {"com.apple.TextEdit", "https://example.com/", false},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(CanvasPolicy::isKnownCanvasApp(row.bundleID, row.url), row.expected)
        << row.bundleID.value_or("-") << " " << row.url.value_or("-");
  }
}

TEST(CanvasPolicyIsKnownCanvasApp, EveryHostEntryMatchesItselfAndItsSubdomainsOnly) {
  // An entry in upper case or with "www." could never match the lowered, stripped address.
  for (std::string_view host : CanvasPolicy::canvasHosts()) {
    const std::string h(host);
    for (char c : h) EXPECT_FALSE(std::isupper(static_cast<unsigned char>(c))) << h;
    EXPECT_FALSE(h.starts_with("www.")) << h;
    EXPECT_TRUE(CanvasPolicy::isKnownCanvasApp(std::nullopt, "https://" + h + "/x")) << h;
    EXPECT_TRUE(CanvasPolicy::isKnownCanvasApp(std::nullopt, "https://app." + h)) << h;
    EXPECT_FALSE(CanvasPolicy::isKnownCanvasApp(std::nullopt, "https://x" + h)) << h;
  }
}

TEST(CanvasPolicyIsPageDrawnDocument, OnlyTheWordProcessorEditor) {
  EXPECT_TRUE(CanvasPolicy::isPageDrawnDocument("https://docs.google.com/document/d/1/edit"));
  EXPECT_TRUE(CanvasPolicy::isPageDrawnDocument("https://DOCS.google.com/Document/d/1"));
  EXPECT_FALSE(CanvasPolicy::isPageDrawnDocument("https://docs.google.com/presentation/d/1"));
  EXPECT_FALSE(CanvasPolicy::isPageDrawnDocument("docs.google.com/document/d/1"));
  EXPECT_FALSE(CanvasPolicy::isPageDrawnDocument(std::nullopt));
}

}  // namespace
}  // namespace moxel
