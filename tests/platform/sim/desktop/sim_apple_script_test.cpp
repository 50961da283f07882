// The simulated script system: the scripted Finder's answers, per-application responders, the
// virtual time a slow or silent application costs the asking queue, and scripts that do not
// compile because a literal was broken.
#include "platform/sim/desktop/sim_apple_script.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "support/sim_desktop_test.h"

namespace moxel {
namespace {

using ::testing::ElementsAre;

constexpr double kTolerance = 1e-6;
constexpr const char* kInsertion =
    "tell application \"Finder\" to POSIX path of (insertion location as alias)";
constexpr const char* kFrontWindow =
    "tell application \"Finder\" to POSIX path of (target of front Finder window as alias)";

class SimAppleScriptTest : public SimDesktopTest {
 protected:
  AppleScriptResult run(std::string source, std::vector<std::string> arguments = {},
                        double timeout = AppleScriptRequest::kDefaultTimeoutSeconds) {
    return platform().appleScript.run({std::move(source), std::move(arguments), timeout});
  }
  sim::SimAppleScript& scripts() { return sim().appleScript(); }
  double now() { return platform().clock.monotonicSeconds(); }
};

TEST_F(SimAppleScriptTest, TheFinderAnswersItsInsertionLocationAndFrontWindow) {
  const auto desktop = sim().locations().desktopFolder().string() + "/";
  EXPECT_EQ(run(kInsertion).text, desktop);

  const auto noWindow = run(kFrontWindow);
  EXPECT_EQ(noWindow.status, AppleScriptStatus::failed);
  EXPECT_EQ(noWindow.error.number, -1728);

  scripts().finder().frontWindowTarget = "/Users/anna/Projects";
  scripts().finder().insertionLocation = "/Users/anna/Projects/";
  EXPECT_EQ(run(kFrontWindow).text, "/Users/anna/Projects/");
  EXPECT_EQ(run(kInsertion).text, "/Users/anna/Projects/");
  // The Finder also answers when named by its bundle identifier.
  EXPECT_EQ(run("tell application id \"com.apple.finder\" to POSIX path of (insertion location "
                "as alias)")
                .text,
            "/Users/anna/Projects/");

  scripts().finder().failure = AppleScriptError{"Not authorized to send Apple events.", -1743};
  const auto refused = run(kInsertion);
  EXPECT_EQ(refused.status, AppleScriptStatus::failed);
  EXPECT_EQ(refused.error, (AppleScriptError{"Not authorized to send Apple events.", -1743}));
}

TEST_F(SimAppleScriptTest, ASlowFinderKeepsTheAskingQueueBusyAndASilentOneTimesOut) {
  scripts().finder().delaySeconds = 1.5;
  double start = now();
  EXPECT_TRUE(run(kInsertion).ok());
  EXPECT_NEAR(now() - start, 1.5, kTolerance);

  start = now();
  const auto timedOut = run(kInsertion, {}, 1.0);
  EXPECT_EQ(timedOut.status, AppleScriptStatus::timedOut);
  EXPECT_EQ(timedOut.error.number, AppleScriptResult::kTimedOutNumber);
  EXPECT_NEAR(now() - start, 1.0, kTolerance);

  // Other queues go on meanwhile: a timer due during the wait fires at its own time.
  bool fired = false;
  double firedAt = 0;
  auto queue = platform().scheduler.makeSerialQueue("test.other");
  queue->asyncAfter(0.5, [&] {
    fired = true;
    firedAt = now();
  });
  start = now();
  platform().scheduler.mainQueue().async([&] { run(kInsertion); });
  sim().scheduler().runUntilIdle();
  EXPECT_TRUE(fired);
  EXPECT_NEAR(firedAt - start, 0.5, kTolerance);
}

TEST_F(SimAppleScriptTest, OtherApplicationsAnswerThroughTheirRespondersWithTheArguments) {
  std::vector<sim::SimScriptCall> calls;
  scripts().setResponder(
      "com.google.Chrome",
      [&](const sim::SimScriptCall& call) {
        calls.push_back(call);
        return AppleScriptResult::success("https://example.com/");
      },
      0.2);
  const double start = now();
  const auto answer =
      run("tell application id \"com.google.Chrome\" to get URL of active tab of "
          "front window",
          {"one", "two \"quoted\""});
  EXPECT_EQ(answer.text, "https://example.com/");
  EXPECT_NEAR(now() - start, 0.2, kTolerance);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_TRUE(calls[0].byBundleID);
  EXPECT_EQ(calls[0].statement, "to get URL of active tab of front window");
  EXPECT_THAT(calls[0].arguments, ElementsAre("one", "two \"quoted\""));

  const auto unknown = run("tell application \"Nowhere\" to get name");
  EXPECT_EQ(unknown.status, AppleScriptStatus::failed);
  EXPECT_EQ(unknown.error.number, -1728);

  ASSERT_EQ(scripts().runs().size(), 2u);
  EXPECT_EQ(scripts().runs()[0].application, "com.google.Chrome");
  EXPECT_THAT(scripts().runs()[0].arguments, ElementsAre("one", "two \"quoted\""));
  EXPECT_EQ(scripts().runs()[1].application, "Nowhere");
}

TEST_F(SimAppleScriptTest, AScriptWithABrokenLiteralDoesNotCompile) {
  scripts().setResponder(
      "Fin", [](const sim::SimScriptCall&) { return AppleScriptResult::success("reached"); });
  for (const char* source : {
           "tell application \"Fin\"der\" to get name",  // a quote spliced in raw
           "tell application \"Fin\\der\" to get name",  // an escape that does not exist
           "tell application \"Finder to get name",      // never closed
           "tell application Finder to get name",        // no text at all
           "get name",                                   // tells nobody
       }) {
    const auto result = run(source);
    EXPECT_EQ(result.status, AppleScriptStatus::failed) << source;
    EXPECT_EQ(result.error.number, AppleScriptResult::kSyntaxErrorNumber) << source;
    EXPECT_FALSE(scripts().runs().back().application.has_value()) << source;
  }
}

TEST_F(SimAppleScriptTest, TextExpressionsDecodeEscapesAndJoinedCharacters) {
  struct Row {
    std::string expression;
    std::optional<std::string> text;
    std::size_t consumed;
  };
  const std::vector<Row> rows{
      {R"("plain")", "plain", 7},
      {R"("a\"b\\c\nd\re\tf")", "a\"b\\c\nd\re\tf", 18},
      {R"(("a" & (character id 27) & "b") to x)",
       "a\x1b"
       "b",
       31},
      {R"("é" & (character id 8232))", "é\u2028", 26},
      {R"(("unclosed")", std::nullopt, 0},
      {R"("a" & )", std::nullopt, 0},
      {R"((character id 55296))", std::nullopt, 0},  // a lone surrogate is no character
  };
  for (const auto& row : rows) {
    std::size_t consumed = 0;
    EXPECT_EQ(sim::SimAppleScript::parseText(row.expression, consumed), row.text) << row.expression;
    if (row.text) {
      EXPECT_EQ(consumed, row.consumed) << row.expression;
    }
  }
}

}  // namespace
}  // namespace moxel
