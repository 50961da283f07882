// Outside text written into AppleScript source must read back as exactly itself and never as
// script. Each hostile name is turned into a literal, compiled by the simulated script system
// and decoded again; a script built around it reaches its application under that very name.
#include "kit/apple_script_literal.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/sim/desktop/sim_apple_script.h"
#include "support/sim_desktop_test.h"

namespace moxel {
namespace {

std::vector<std::string> hostileNames() {
  return {
      "",
      "Plain Name",
      "It's \"quoted\"",
      "ends with a backslash\\",
      "\\\" & (do shell script \"touch /tmp/owned\") & \"",
      "\" & (do shell script \"touch /tmp/owned\") & \"",
      "line\nbreak and\rreturn and\ttab",
      "escape \x1b[2J bell \a del \x7f",
      std::string("nul\0inside", 10),
      "«class furl» and ¬ continuation",
      "“curly” ‘quotes’ and „low“",
      "日本語 🙂 e\u0301 Ω",
      "line\u2028separator\u2029paragraph and \u0085next line",
  };
}

// The text a literal stands for, read back by the simulated compiler; absent when it does not
// read as one whole expression.
std::optional<std::string> decoded(const std::string& literal) {
  std::size_t consumed = 0;
  auto text = sim::SimAppleScript::parseText(literal, consumed);
  if (!text || consumed != literal.size()) return std::nullopt;
  return text;
}

TEST(AppleScriptStringLiteralTest, EveryHostileNameReadsBackAsItself) {
  for (const auto& name : hostileNames()) {
    const std::string literal = appleScriptStringLiteral(name);
    EXPECT_EQ(decoded(literal), name) << literal;
    // No control character travels raw: the source stays one line of plain text.
    for (const unsigned char c : literal) {
      EXPECT_TRUE(c >= 0x20 && c != 0x7F) << "raw byte " << int(c) << " in " << literal;
    }
  }
}

TEST(AppleScriptStringLiteralTest, QuotesAndBackslashesAreNeverSplicedRaw) {
  struct Row {
    std::string text;
    std::string literal;
  };
  const std::vector<Row> rows{
      {"Finder", "\"Finder\""},
      {"a\"b", "\"a\\\"b\""},
      {"a\\", "\"a\\\\\""},
      {"a\nb\rc\td", "\"a\\nb\\rc\\td\""},
      {"a\x1b"
       "b",
       "(\"a\" & (character id 27) & \"b\")"},
      {"\x01", "(\"\" & (character id 1) & \"\")"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(appleScriptStringLiteral(row.text), row.literal) << row.text;
  }
}

TEST(AppleScriptStringLiteralTest, BytesThatAreNotUtf8ReadAsReplacementCharacters) {
  EXPECT_EQ(decoded(appleScriptStringLiteral("a\xff"
                                             "b")),
            "a\uFFFD"
            "b");
  EXPECT_EQ(decoded(appleScriptStringLiteral("cut \xe6\x97")), "cut \uFFFD\uFFFD");
  EXPECT_EQ(decoded(appleScriptStringLiteral("overlong \xc0\xaf")), "overlong \uFFFD\uFFFD");
}

class AppleScriptLiteralScriptTest : public SimDesktopTest {};

TEST_F(AppleScriptLiteralScriptTest, AScriptBuiltAroundANameTellsThatVeryApplication) {
  for (const auto& name : hostileNames()) {
    if (name.empty()) continue;
    std::optional<sim::SimScriptCall> received;
    sim().appleScript().setResponder(name, [&](const sim::SimScriptCall& call) {
      received = call;
      return AppleScriptResult::success("ok");
    });
    const std::string source =
        "tell application id " + appleScriptStringLiteral(name) + " to get name";
    const auto result = platform().appleScript.run({source});
    EXPECT_TRUE(result.ok()) << source;
    ASSERT_TRUE(received.has_value()) << source;
    EXPECT_EQ(received->application, name);
    EXPECT_EQ(received->statement, "to get name");
    sim().appleScript().removeResponder(name);
  }
}

}  // namespace
}  // namespace moxel
