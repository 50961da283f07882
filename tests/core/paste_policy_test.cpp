// The paste job's timing decisions at their exact boundaries.
#include <gtest/gtest.h>

#include "core/paste_policy.h"

namespace moxel {
namespace {

using namespace PastePolicy;

TEST(PastePolicyMouseUp, ProceedsWhenUpOrAfterTheTimeout) {
  struct Row {
    double elapsed;
    bool buttonsDown;
    MouseUpStep expected;
  };
  const Row rows[] = {
      {0, false, MouseUpStep::proceed},
      {0.99, true, MouseUpStep::wait},
      {1.0, true, MouseUpStep::proceed},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(mouseUpStep(row.elapsed, row.buttonsDown), row.expected) << row.elapsed;
  }
}

TEST(PastePolicyTerminalSettle, WaitsForMouseUpAndAQuietPasteboard) {
  struct Row {
    double elapsed;
    bool buttonsDown;
    double sinceMouseUp;
    std::optional<double> sinceClipboardChange;
    MouseUpStep expected;
  };
  const Row rows[] = {
      {0.2, false, 0.13, std::nullopt, MouseUpStep::wait},
      {0.2, false, 0.14, 0.05, MouseUpStep::wait},
      {0.2, false, 0.14, 0.09, MouseUpStep::proceed},
      {0.2, false, 0.14, std::nullopt, MouseUpStep::proceed},
      {0.2, true, 5.0, std::nullopt, MouseUpStep::wait},
      {1.49, true, 0, 0.0, MouseUpStep::wait},
      {1.5, true, 0, 0.0, MouseUpStep::proceed},
  };
  const TerminalSettle settle;
  for (const auto& row : rows) {
    EXPECT_EQ(settle.step(row.elapsed, row.buttonsDown, row.sinceMouseUp, row.sinceClipboardChange),
              row.expected)
        << row.elapsed << " " << row.sinceMouseUp;
  }
}

TEST(PastePolicyActivation, BringsForwardAndRoutesKeysByFrontmost) {
  struct Row {
    std::optional<ProcessId> target, frontmost;
    bool activate;
    KeyRoute route;
  };
  const Row rows[] = {
      {42, 7, true, KeyRoute::process(42)},          {42, 42, false, KeyRoute::session()},
      {42, std::nullopt, true, KeyRoute::session()}, {0, 7, false, KeyRoute::session()},
      {-3, 7, false, KeyRoute::session()},           {std::nullopt, 7, false, KeyRoute::session()},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(needsActivation(row.target, row.frontmost), row.activate)
        << row.target.value_or(-99) << " " << row.frontmost.value_or(-99);
    EXPECT_EQ(keyRoute(row.target, row.frontmost), row.route)
        << row.target.value_or(-99) << " " << row.frontmost.value_or(-99);
  }
  EXPECT_FALSE(KeyRoute::process(42) == KeyRoute::process(43));
}

TEST(PastePolicyOverwrite, RewritesUnreadAdoptsTerminalCopiesAndGivesUpAfterAWhile) {
  struct Row {
    double sinceSend;
    int reads, rewrites;
    bool isTerminal;
    OverwriteStep expected;
  };
  const Row rows[] = {
      {1.0, 0, 0, false, OverwriteStep::leave},  {0.99, 0, 2, false, OverwriteStep::rewrite},
      {0.99, 0, 3, false, OverwriteStep::leave}, {0.5, 1, 0, true, OverwriteStep::adopt},
      {0.5, 1, 0, false, OverwriteStep::leave},  {1.0, 1, 0, true, OverwriteStep::leave},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(overwriteStep(row.sinceSend, row.reads, row.rewrites, row.isTerminal), row.expected)
        << row.sinceSend << " reads " << row.reads << " rewrites " << row.rewrites;
  }
}

TEST(PastePolicyRememberedClipboard, SameCountAnyAgeOrChangedButYoung) {
  struct Row {
    std::optional<ChangeCount> remembered;
    ChangeCount current;
    std::optional<double> age;
    bool expected;
  };
  const Row rows[] = {
      {5, 5, 3600.0, true},          {5, 6, 2.0, true},           {5, 6, 2.01, false},
      {std::nullopt, 5, 0.1, false}, {5, 5, std::nullopt, false},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(useRememberedClipboard(row.remembered, row.current, row.age), row.expected)
        << row.age.value_or(-1);
  }
}

TEST(PastePolicyOutcome, AReadIsAcceptanceOnlyWhereNoProbeWatches) {
  struct Row {
    bool hasProbe, isCanvas;
    double elapsed;
    int reads;
    bool probeChanged;
    Outcome expected;
  };
  const Row rows[] = {
      {true, false, 2.9, 1, false, Outcome::pending},
      {true, false, 3.0, 1, false, Outcome::rejected},
      {true, false, 1.59, 0, false, Outcome::pending},
      {true, false, 1.6, 0, false, Outcome::failed},
      {true, false, 0.01, 0, true, Outcome::accepted},
      {true, true, 1.0, 0, false, Outcome::failed},
      {false, true, 0.99, 0, false, Outcome::pending},
      {false, true, 1.0, 0, false, Outcome::failed},
      {false, false, 1.59, 0, false, Outcome::pending},
      {false, false, 0.1, 1, false, Outcome::accepted},
      {false, false, 0.09, 1, false, Outcome::pending},
  };
  for (const auto& row : rows) {
    const OutcomeRules rules(row.hasProbe, row.isCanvas);
    EXPECT_EQ(rules.evaluate(row.elapsed, row.reads, row.probeChanged), row.expected)
        << "probe " << row.hasProbe << " canvas " << row.isCanvas << " at " << row.elapsed
        << " reads " << row.reads;
  }
}

TEST(PastePolicyRestore, WaitsForQuietAfterReadsAndAbandonsAChangedPasteboard) {
  struct Row {
    double sinceSend;
    std::optional<double> sinceLastRead;
    bool unchanged;
    RestoreStep expected;
  };
  const Row rows[] = {
      {3, 0.5, true, RestoreStep::wait},
      {3, 0.6, true, RestoreStep::restore},
      {1.9, 1.9, true, RestoreStep::wait},  // before the least delay
      {2.0, 1.0, true, RestoreStep::restore},
      {6.0, 0.0, true, RestoreStep::restore},  // the longest delay wins over a fresh read
      {5.9, 0.0, true, RestoreStep::wait},
      {7.9, std::nullopt, true, RestoreStep::wait},
      {8.0, std::nullopt, true, RestoreStep::restore},
      {0.1, std::nullopt, false, RestoreStep::abandon},
      {60, 10.0, false, RestoreStep::abandon},
  };
  const RestoreRules rules;
  for (const auto& row : rows) {
    EXPECT_EQ(rules.step(row.sinceSend, row.sinceLastRead, row.unchanged), row.expected)
        << row.sinceSend << " " << row.sinceLastRead.value_or(-1);
  }
}

TEST(PastePolicyImageTypes, TerminalsAlsoGetThePathAsTextAndURL) {
  EXPECT_EQ(imageTypes(false), (std::vector<std::string_view>{"public.png", "public.tiff"}));
  EXPECT_EQ(imageTypes(true),
            (std::vector<std::string_view>{"public.utf8-plain-text", "public.file-url",
                                           "public.png", "public.tiff"}));
}

TEST(PastePolicyShellQuoted, PlainPathsStayBareOthersAreSingleQuoted) {
  struct Row {
    std::string_view path, expected;
  };
  const Row rows[] = {
      {"/Users/me/Pictures/shot-2026.01.02_3.png", "/Users/me/Pictures/shot-2026.01.02_3.png "},
      {"/Users/me/Moxel Dazuvu/a.png", "'/Users/me/Moxel Dazuvu/a.png' "},
      {"its", "its "},
      {"it's", "'it'\\''s' "},
      // Never two quotes in a row, which zsh's RC_QUOTES would read as one literal quote.
      {"'", "\\' "},
      {"a''b", "'a'\\'\\''b' "},
      {"", "'' "},
      {"~/x", "'~/x' "},
      {"=ls", "'=ls' "},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(shellQuoted(row.path), row.expected) << row.path;
  }
}

}  // namespace
}  // namespace moxel
