#include "core/markdown/markdown_styler.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <thread>

namespace moxel {
namespace {

std::u16string u16(std::string_view s) {
  std::u16string out;
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    char32_t cp;
    int n;
    if (c < 0x80)
      cp = c, n = 1;
    else if (c < 0xE0)
      cp = c & 0x1F, n = 2;
    else if (c < 0xF0)
      cp = c & 0x0F, n = 3;
    else
      cp = c & 0x07, n = 4;
    for (int k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    i += static_cast<std::size_t>(n);
    if (cp >= 0x10000) {
      out += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
      out += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
  }
  return out;
}

// «text» followed by what differs from plain text, one run after another.
std::string dump(std::u16string_view text, const std::vector<MarkdownRun>& runs) {
  std::ostringstream out;
  for (const MarkdownRun& r : runs) {
    out << "«";
    for (std::int32_t i = r.start; i < r.start + r.length; ++i)
      out << static_cast<char>(text[static_cast<std::size_t>(i)]);
    out << "»";
    const MarkdownAttributes& a = r.attributes;
    std::vector<std::string> tokens;
    if (a.font.size != 14) {
      std::ostringstream size;
      size << a.font.size;
      tokens.push_back(size.str());
    }
    if (a.font.weight == MarkdownWeight::medium) tokens.push_back("medium");
    if (a.font.weight == MarkdownWeight::semibold) tokens.push_back("semi");
    if (a.font.monospace) tokens.push_back("mono");
    static const char* colors[] = {"", "muted", "mark", "accent", "faint"};
    if (a.color != MarkdownColor::text) tokens.push_back(colors[static_cast<int>(a.color)]);
    if (a.obliqueness == 0.12) tokens.push_back("slant.12");
    if (a.obliqueness == 0.14) tokens.push_back("slant.14");
    if (a.strikethrough) tokens.push_back("strike");
    if (a.codeBackground) tokens.push_back("bg");
    if (!a.link.empty()) tokens.push_back("link=" + a.link);
    for (std::size_t i = 0; i < tokens.size(); ++i) out << (i ? "," : "") << tokens[i];
  }
  return out.str();
}

struct StyleCase {
  const char* input;
  const char* expected;
};

TEST(MarkdownStylerTest, StylesEachLineAsItsPassesSay) {
  const StyleCase cases[] = {
      {"", ""},
      {"plain", "«plain»"},
      {"# Title", "«# »mark«Title»20,semi"},
      {"## Two", "«## »mark«Two»17,semi"},
      {"### Three", "«### »mark«Three»15.5,semi"},
      {"#### Four", "«#### Four»"},
      {"#Title", "«#Title»"},
      {"**bold** text", "«**»mark«bold»semi«**»mark« text»"},
      {"__bold__", "«__»mark«bold»semi«__»mark"},
      {"snake_case_name", "«snake_case_name»"},
      {"*it* x", "«*»mark«it»slant.14«*»mark« x»"},
      {"_it_", "«_»mark«it»slant.14«_»mark"},
      {"# A **b**", "«# »mark«A »20,semi«**»20,semi,mark«b»20,semi«**»20,semi,mark"},
      {"a `code` b", "«a »«`»mark«code»12.5,mono,bg«`»mark« b»"},
      {"# `x`", "«# »mark«`»20,semi,mark«x»18.5,mono,bg«`»20,semi,mark"},
      {"- [ ] open", "«- [ ]»medium,muted« open»"},
      {"* [x] done", "«* [x]»medium,accent« »«done»muted,strike"},
      {"+ [X] done", "«+ [X]»medium,accent« »«done»muted,strike"},
      {"- item", "«-»semi,muted« item»"},
      {"9) item", "«9)»semi,muted« item»"},
      {"-item", "«-item»"},
      {"* not italic *", "«*»semi,muted« not italic *»"},
      {"---", "«---»mark"},
      {" *** ", "« *** »mark"},
      {">", "«>»mark"},
      {"> hi", "«> »mark«hi»muted,slant.12"},
      {"~~gone~~", "«~~»mark«gone»strike«~~»mark"},
      {"[site](https://example.com)",
       "«[»mark«site»link=https://example.com«](https://example.com)»mark"},
      {"[x](a%zz)", "«[»mark«x»«](a%zz)»mark"},
      {"[a b](http://x y)", "«[a b](http://x y)»"},
      {"![screenshot](attachments/shot-1a2b3c4d.png)",
       "«![screenshot](attachments/shot-1a2b3c4d.png)»9,faint"},
      {"see https://a.org/x. next", "«see »«https://a.org/x.»link=https://a.org/x.« next»"},
      {"<https://a.org>", "«<https://a.org>»"},
      {"1. a\n2. b", "«1.»semi,muted« a\n»«2.»semi,muted« b»"},
  };
  MarkdownStyler styler;
  for (const StyleCase& c : cases) {
    const std::u16string text = u16(c.input);
    EXPECT_EQ(dump(text, styler.style(text)), c.expected) << c.input;
  }
}

TEST(MarkdownStylerTest, RunsCoverTheTextWithoutEqualNeighbours) {
  MarkdownStyler styler;
  const std::u16string text = u16("# Héllo 👋🏽\n- [x] **a** `b` [c](d)\nplain");
  const auto runs = styler.style(text);
  std::int32_t at = 0;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    EXPECT_EQ(runs[i].start, at);
    EXPECT_GT(runs[i].length, 0);
    if (i > 0) {
      EXPECT_NE(runs[i].attributes, runs[i - 1].attributes);
    }
    at += runs[i].length;
  }
  EXPECT_EQ(at, static_cast<std::int32_t>(text.size()));
}

TEST(MarkdownStylerTest, FindsPictureTargetsInTextOrder) {
  MarkdownStyler styler;
  const std::u16string text =
      u16("![a](attachments/one.png)\ntext ![](two.png) and ![x](../up.png)\n![no](\n)");
  EXPECT_EQ(styler.imageTargets(text),
            (std::vector<std::u16string>{u"attachments/one.png", u"two.png", u"../up.png"}));
}

TEST(MarkdownStylerTest, LinkableAddresses) {
  const std::pair<const char16_t*, bool> cases[] = {
      {u"https://example.com/a?b=c#d", true},
      {u"attachments/x.png", true},
      {u"a%20b", true},
      {u"a%2", false},
      {u"a%zz", false},
      {u"", false},
      {u"a\"b", false},
      {u"https://bü.de", false},
      {u"a{b}", false},
  };
  for (const auto& [target, linkable] : cases)
    EXPECT_EQ(isLinkableAddress(target), linkable) << std::string(target, target + 3);
}

// Every styling of an edited text equals the styling of that text from scratch, whatever the
// edit: insertions and deletions across markers, line feeds and surrogate pairs alike.
TEST(MarkdownStylerTest, RestylingAfterAnEditEqualsStylingFromScratch) {
  const std::u16string pieces[] = {
      u"# ",
      u"## ",
      u"- ",
      u"- [ ] ",
      u"* [x] ",
      u"1. ",
      u"> ",
      u"---",
      u"**",
      u"__",
      u"*",
      u"_",
      u"~~",
      u"`",
      u"[",
      u"](",
      u")",
      u"![",
      u"https://a.b/c",
      u"word",
      u" ",
      u"\t",
      u"\n",
      u"\n",
      u"\r\n",
      u"\u2028",
      u"x",
      u"é",
      u"\U0001F44B",
      u"<",
      u"(",
      u"\\",
  };
  std::mt19937 random(7);
  auto pick = [&](std::size_t n) {
    return static_cast<std::size_t>(std::uniform_int_distribution<std::size_t>(0, n - 1)(random));
  };
  MarkdownStyler styler;
  for (int round = 0; round < 40; ++round) {
    std::u16string text;
    for (int i = 0; i < 30; ++i) text += pieces[pick(std::size(pieces))];
    auto runs = styler.style(text);
    for (int step = 0; step < 60; ++step) {
      const auto location = static_cast<std::int32_t>(pick(text.size() + 1));
      const auto room = static_cast<std::int32_t>(text.size()) - location;
      const std::int32_t removed =
          room > 0
              ? static_cast<std::int32_t>(pick(static_cast<std::size_t>(std::min(room, 6)) + 1))
              : 0;
      const std::u16string added = pick(3) == 0 ? u"" : pieces[pick(std::size(pieces))];
      text.replace(static_cast<std::size_t>(location), static_cast<std::size_t>(removed), added);
      styler.restyle(text, runs, {location, removed, static_cast<std::int32_t>(added.size())});
      ASSERT_EQ(runs, styler.style(text)) << "round " << round << " step " << step;
    }
  }
}

// Stylers share their compiled patterns: one styler working between another's edits, or many
// styling at once on their own threads, changes nothing any of them finds.
TEST(MarkdownStylerTest, StylersSharingPatternsKeepTheirOwnPlace) {
  const std::u16string first = u16("# Trip\n- **bag** and `code`\n![a](attachments/one.png)");
  const std::u16string second = u16("> quote [map](https://example.com/map)\n~~gone~~ _slant_");
  MarkdownStyler reference;
  const auto firstRuns = reference.style(first);
  const auto secondRuns = reference.style(second);

  MarkdownStyler a;
  MarkdownStyler b;
  std::u16string text = first;
  auto runs = a.style(text);
  EXPECT_EQ(b.style(second), secondRuns);
  text.insert(2, u"**");
  a.restyle(text, runs, {2, 0, 2});
  EXPECT_EQ(b.imageTargets(first), std::vector<std::u16string>{u"attachments/one.png"});
  EXPECT_EQ(runs, reference.style(text));
  EXPECT_EQ(a.imageTargets(second), std::vector<std::u16string>{});

  std::vector<std::vector<MarkdownRun>> found(8);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < found.size(); ++i) {
    threads.emplace_back([&, i] {
      MarkdownStyler own;
      for (int round = 0; round < 20; ++round) found[i] = own.style(i % 2 ? second : first);
    });
  }
  for (std::thread& t : threads) t.join();
  for (std::size_t i = 0; i < found.size(); ++i)
    EXPECT_EQ(found[i], i % 2 ? secondRuns : firstRuns) << i;
}

}  // namespace
}  // namespace moxel
