// The acceptance probe: the container it watches, the signature of a field before and after a
// paste, the bounded image walk, and what probing a slow or hung application costs on virtual
// time on the probe queue.
#include "app/delivery/acceptance_probe.h"

#include <gtest/gtest.h>

#include <memory>

#include "app/delivery/paste_target.h"
#include "platform/sim/desktop/sim_desktop_builder.h"
#include "support/sim_desktop_test.h"

namespace moxel {
namespace {

using PasteTarget::AcceptanceProbe;
using sim::SimElementBuilder;

constexpr double kTolerance = 1e-6;

class AcceptanceProbeTest : public SimDesktopTest {
 protected:
  AcceptanceProbeTest() {
    // As the cursor monitor does when it starts: the process-wide default time-out.
    ax().setMessagingTimeout(ax().systemWideElement(), 0.25);
  }

  Accessibility& ax() { return platform().accessibility; }
  sim::SimAccessibility& simAx() { return sim().desktop().accessibility(); }

  std::optional<AcceptanceProbe> probe(const SimElementBuilder& element) {
    return AcceptanceProbe::make(ax(), element.element());
  }

  sim::SimDesktopBuilder desk{sim().desktop()};
  sim::SimAppBuilder chat = desk.app("com.example.Chat", "Chat").frontmost();
  sim::SimWindowBuilder window = chat.window({100, 100, 600, 400}, "Chat");
};

TEST_F(AcceptanceProbeTest, NoElementNoProbe) {
  EXPECT_FALSE(AcceptanceProbe::make(ax(), std::nullopt).has_value());
  EXPECT_FALSE(AcceptanceProbe::make(ax(), AccessibilityElement()).has_value());
}

TEST_F(AcceptanceProbeTest, TheContainerIsTheNearestAncestorBelowAWindowWebAreaOrApplication) {
  // Seven groups between the window and the field: the climb stops after five.
  SimElementBuilder deep = window;
  std::vector<SimElementBuilder> groups;
  for (int i = 0; i < 7; ++i) groups.push_back(deep = deep.add("AXGroup"));
  const auto field = deep.add("AXTextField");
  EXPECT_EQ(probe(field)->container(), groups[2].element());

  const auto web = window.add("AXWebArea");
  const auto form = web.add("AXGroup");
  EXPECT_EQ(probe(form.add("AXTextField"))->container(), form.element());
  const auto direct = web.add("AXTextField");
  EXPECT_EQ(probe(direct)->container(), direct.element());

  const auto floating = chat.applicationElement().add("AXGroup");
  EXPECT_EQ(probe(floating.add("AXTextField"))->container(), floating.element());
}

TEST_F(AcceptanceProbeTest, ASingleLineFieldChangesWithItsTextOrAnImageBesideIt) {
  const auto composer = window.add("AXGroup");
  const auto field = composer.add("AXTextField").value("hello");
  auto made = probe(field);
  ASSERT_TRUE(made.has_value());
  EXPECT_FALSE(made->isMultiline());
  EXPECT_EQ(made->before().characters, 5);
  EXPECT_EQ(made->before().images, 0);
  EXPECT_FALSE(made->changed(ax()));

  composer.add("AXImage");  // the chat shows the pasted picture as an attachment
  EXPECT_TRUE(made->changed(ax()));
  EXPECT_EQ(made->signature(ax()).images, 1);

  const auto other = window.add("AXTextField").value("hi");
  auto second = probe(other);
  other.value("hi!");
  EXPECT_TRUE(second->changed(ax()));
}

TEST_F(AcceptanceProbeTest, ATextAreaIgnoresImagesAroundIt) {
  const auto group = window.add("AXGroup");
  const auto area = group.add("AXTextArea").value("notes");
  auto made = probe(area);
  EXPECT_TRUE(made->isMultiline());
  group.add("AXImage");
  EXPECT_FALSE(made->changed(ax()));
  area.value("notes and more");
  EXPECT_TRUE(made->changed(ax()));
}

TEST_F(AcceptanceProbeTest, TheLengthIsTheReportedCountOrTheUserPerceivedCharacters) {
  struct Row {
    std::string text;
    std::optional<AccessibilityValue> reported;
    std::int64_t characters;
  };
  const std::vector<Row> rows{
      {"e\u0301🙂!", std::nullopt, 3},
      {"abc", AccessibilityValue(42), 42},
      {"abc", AccessibilityValue(2.5), 3},
      {"abc", AccessibilityValue("7"), 3},
  };
  for (const auto& row : rows) {
    auto field = window.add("AXTextField").value(row.text);
    if (row.reported) field.attribute("AXNumberOfCharacters", *row.reported);
    const auto signature =
        AcceptanceProbe::signature(ax(), field.element(), field.element(), false);
    EXPECT_EQ(signature.characters, row.characters) << row.text;
  }
}

TEST_F(AcceptanceProbeTest, OnlyTheFirstCharactersAreHashed) {
  const std::string head(AcceptanceProbe::hashedCharacters, 'a');
  const auto field = window.add("AXTextArea").value(head + "tail");
  auto made = probe(field);
  field.value(head + "TAIL");
  EXPECT_FALSE(made->changed(ax())) << "same length, same first characters";
  field.value(head + "tails");
  EXPECT_TRUE(made->changed(ax()));
}

TEST_F(AcceptanceProbeTest, TheImageWalkIsBoundedInDepthAndVisits) {
  // Twelve images nested in one another: levels 0 to 9 are looked at.
  SimElementBuilder chain = window.add("AXImage");
  const auto top = chain;
  for (int i = 0; i < 11; ++i) chain = chain.add("AXImage");
  EXPECT_EQ(AcceptanceProbe::imageCount(ax(), top.element()), 10);

  // Four hundred images side by side: the container and 300 of them are visited.
  const auto gallery = window.add("AXGroup");
  for (int i = 0; i < 400; ++i) gallery.add("AXImage");
  EXPECT_EQ(AcceptanceProbe::imageCount(ax(), gallery.element()), 300);
}

TEST_F(AcceptanceProbeTest, ProbingASlowApplicationTakesTimeOnTheProbeQueueOnly) {
  const auto field = window.add("AXTextField").value("draft");
  simAx().setResponseDelay(chat.pid(), 0.02);
  auto probeQueue = platform().scheduler.makeSerialQueue(std::string(PasteTarget::probeQueueLabel));
  const double start = platform().clock.monotonicSeconds();

  std::optional<AcceptanceProbe> made;
  double readyAt = 0;
  double mainRanAt = 0;
  probeQueue->async([&] {
    auto result = AcceptanceProbe::make(ax(), field.element());
    platform().scheduler.mainQueue().async([&, result] {
      made = result;
      readyAt = platform().clock.monotonicSeconds();
    });
  });
  platform().scheduler.mainQueue().asyncAfter(
      0.05, [&] { mainRanAt = platform().clock.monotonicSeconds(); });
  sim().scheduler().runUntilIdle();

  ASSERT_TRUE(made.has_value());
  EXPECT_EQ(made->before().characters, 5);
  EXPECT_NEAR(mainRanAt - start, 0.05, kTolerance) << "the main queue is not held up";
  EXPECT_GT(readyAt - start, 0.05) << "seven queries at 0.02 s each";
  EXPECT_NEAR(readyAt - start, 7 * 0.02, kTolerance);
}

TEST_F(AcceptanceProbeTest, AHungApplicationCostsBoundedTimeAndLooksEmpty) {
  const auto field = window.add("AXTextField").value("draft");
  simAx().setHung(chat.pid(), true);
  double start = platform().clock.monotonicSeconds();
  auto made = probe(field);
  ASSERT_TRUE(made.has_value());
  EXPECT_EQ(made->before(), (AcceptanceProbe::Signature{0, made->before().valueHash, 0}));
  // Four reads of the field at 0.25 s (parent, role, value, length) and the walk's two at 0.1 s.
  EXPECT_NEAR(platform().clock.monotonicSeconds() - start, 4 * 0.25 + 2 * 0.1, kTolerance);

  start = platform().clock.monotonicSeconds();
  EXPECT_FALSE(made->changed(ax()));
  EXPECT_NEAR(platform().clock.monotonicSeconds() - start, 2 * 0.25 + 2 * 0.1, kTolerance);
}

TEST_F(AcceptanceProbeTest, AFieldThatAnswersWithinTheUsualTimeOutNeverLooksChangedByItself) {
  // The field sits right in the window, so it is its own container and the image walk shortens
  // its time-out; its value must still be read with the usual one.
  const auto field = window.add("AXTextField").value("draft");
  simAx().setResponseDelay(chat.pid(), 0.15);
  auto made = probe(field);
  ASSERT_EQ(made->container(), field.element());
  EXPECT_EQ(made->before().characters, 5);
  for (int check = 0; check < 3; ++check) EXPECT_FALSE(made->changed(ax())) << check;
}

}  // namespace
}  // namespace moxel
