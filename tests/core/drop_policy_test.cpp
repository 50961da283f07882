// The double-click decision and its two confirmations after mouse-up, at the edges of every
// rule.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/drop_policy.h"

namespace moxel {
namespace {

using DropPolicy::Action;
using DropPolicy::DoubleClick;

// Holding, shown, idle, a real double-click in another application, nothing under the pointer.
DoubleClick favourable() {
  return DoubleClick{.isHolding = true, .clickCount = 2};
}

template <typename Change>
DoubleClick with(Change change) {
  DoubleClick click = favourable();
  change(click);
  return click;
}

TEST(DropPolicyDecide, FirstApplicableRuleGivesTheAction) {
  struct Row {
    const char* name;
    DoubleClick click;
    Action expected;
  };
  const Row rows[] = {
      {"nothing under the pointer", favourable(), Action::checkFocusAfterMouseUp},
      {"not holding", with([](auto& c) { c.isHolding = false; }), Action::ignore},
      {"hidden for a capture", with([](auto& c) { c.hiddenForCapture = true; }), Action::ignore},
      {"busy with an earlier click", with([](auto& c) {
         c.busy = true;
         c.editableUnderCursor = true;
       }),
       Action::ignore},
      {"triple click", with([](auto& c) { c.clickCount = 3; }), Action::ignore},
      {"single click", with([](auto& c) { c.clickCount = 1; }), Action::ignore},
      {"no click count", with([](auto& c) { c.clickCount = 0; }), Action::ignore},
      {"own process on a Finder drop spot", with([](auto& c) {
         c.targetIsOwnProcess = true;
         c.isFinder = true;
         c.finderDropSpot = true;
       }),
       Action::ignore},
      {"own process on a text field", with([](auto& c) {
         c.targetIsOwnProcess = true;
         c.editableUnderCursor = true;
       }),
       Action::ignore},
      {"Finder drop spot", with([](auto& c) {
         c.isFinder = true;
         c.finderDropSpot = true;
       }),
       Action::saveToFinder},
      {"Finder name field", with([](auto& c) {
         c.isFinder = true;
         c.editableUnderCursor = true;
       }),
       Action::ignore},
      {"Finder, terminal-like spot", with([](auto& c) {
         c.isFinder = true;
         c.silentTerminal = true;
       }),
       Action::ignore},
      {"text field", with([](auto& c) { c.editableUnderCursor = true; }), Action::paste},
      {"silent terminal", with([](auto& c) { c.silentTerminal = true; }), Action::paste},
      {"drop spot fact outside the Finder", with([](auto& c) { c.finderDropSpot = true; }),
       Action::checkFocusAfterMouseUp},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(DropPolicy::decide(row.click), row.expected) << row.name;
  }
}

TEST(DropPolicyDecide, ActionsNameThemselvesForTheLog) {
  EXPECT_EQ(DropPolicy::toString(Action::ignore), "ignore");
  EXPECT_EQ(DropPolicy::toString(Action::saveToFinder), "saveToFinder");
  EXPECT_EQ(DropPolicy::toString(Action::paste), "paste");
  EXPECT_EQ(DropPolicy::toString(Action::checkFocusAfterMouseUp), "checkFocusAfterMouseUp");
}

TEST(DropPolicyConfirmAfterMouseUp, FocusedFieldCountsWithinSixPointsHalfOpen) {
  const Rect field{100, 100, 50, 20};  // grown: x 94 ..< 156, y 94 ..< 126
  struct Row {
    Point point;
    bool hitEditable, focusedEditable;
    std::optional<Rect> focusedFrame;
    bool nearbyEditable;
    bool expected;
  };
  const Row rows[] = {
      {{94, 100}, false, true, field, false, true},  // grown minimum edge inclusive
      {{93.9, 100}, false, true, field, false, false},
      {{156, 100}, false, true, field, false, false},  // grown maximum edge exclusive
      {{155.9, 125.9}, false, true, field, false, true},
      {{120, 94}, false, true, field, false, true},
      {{120, 126}, false, true, field, false, false},
      {{120, 110}, false, false, field, false, false},  // not focused editable
      {{120, 110}, false, true, std::nullopt, false, false},
      {{0, 0}, true, false, std::nullopt, false, true},  // the hit itself is editable
      {{0, 0}, false, false, std::nullopt, true, true},  // a field right next to the hit
  };
  for (const auto& row : rows) {
    EXPECT_EQ(DropPolicy::confirmAfterMouseUp(row.point, row.hitEditable, row.focusedEditable,
                                              row.focusedFrame, row.nearbyEditable),
              row.expected)
        << row.point.x << "," << row.point.y;
  }
}

TEST(DropPolicyConfirmCanvasDrop, VisibleFocusedFieldTakesThePasteOnlyOutsideCanvasApps) {
  struct Row {
    const char* name;
    bool canvasSpot, knownCanvasApp, focusedEditable;
    std::optional<Rect> focusedFrame;
    bool expected;
  };
  const Row rows[] = {
      {"not a canvas", false, true, false, std::nullopt, false},
      {"canvas app, large focused field", true, true, true, Rect{10, 10, 300, 30}, true},
      {"no focused field", true, false, false, Rect{10, 10, 300, 30}, true},
      {"visible focused field", true, false, true, Rect{10, 10, 300, 30}, false},
      {"narrow focused field", true, false, true, Rect{10, 10, 20, 30}, true},
      {"focused field without frame", true, false, true, std::nullopt, true},
      {"focused field off screen", true, false, true, Rect{-400, 10, 300, 30}, true},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(DropPolicy::confirmCanvasDrop({50, 20}, row.canvasSpot, row.knownCanvasApp,
                                            row.focusedEditable, row.focusedFrame),
              row.expected)
        << row.name;
  }
}

}  // namespace
}  // namespace moxel
