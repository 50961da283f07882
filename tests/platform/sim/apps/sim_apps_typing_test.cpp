// Typing on the default desktop: the keys go from the hands through the event taps to the
// frontmost application, which hands them to its focused element, as on a Mac. Each application
// shows what it took, and keeps a record of where typed text went.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sim/apps/sim_apps.h"
#include "platform/sim/sim_platform.h"

namespace moxel {
namespace {

// A default desktop of its own: the editor in front, the others behind.
class TypingDesk {
 public:
  TypingDesk()
      : sim_(sim::makePlatform({})),
        desk_(sim_->apps().addDefaultDesktop(sim_->locations().homeFolder())) {}

  sim::SimPlatform& sim() { return *sim_; }
  const sim::SimDefaultDesktop& desk() const { return desk_; }
  void run() { sim_->scheduler().runUntilIdle(); }

  void click(Point at) {
    sim_->desktop().input().click(at);
    run();
  }
  // Types as the scenario's `type` line does: a key a character, Return for a line feed.
  void typeKeys(std::string_view text) {
    sim::SimInput& hands = sim_->desktop().input();
    while (true) {
      const std::size_t end = text.find('\n');
      hands.type(text.substr(0, end));
      if (end == std::string_view::npos) break;
      hands.keyDown(key_code::returnKey);
      hands.keyUp(key_code::returnKey);
      text.remove_prefix(end + 1);
    }
    run();
  }

  // What every application that takes text shows.
  std::string shown() const {
    std::string page;
    for (const auto& command : desk_.browser->commands()) page += "$ " + command + "\n";
    page += "$ " + desk_.browser->line();
    return "editor: " + desk_.editor->text() + " | terminal: " + desk_.terminal->screen() +
           " | search: " + desk_.browser->searchText() + " | page: " + page;
  }
  // The text a window draws.
  std::vector<std::string> drawn(WindowId window) const {
    const auto& look = sim_->desktop().windowServer().find(window)->appearance;
    std::vector<std::string> out = look.lines;
    for (const auto& mark : look.marks) {
      if (mark.kind == sim::SimWindowMark::Kind::text) out.push_back(mark.text);
    }
    return out;
  }

 private:
  std::unique_ptr<sim::SimPlatform> sim_;
  sim::SimDefaultDesktop desk_;
};

Point centre(const Rect& r) {
  return {r.midX(), r.midY()};
}

TEST(SimAppsTypingTest, TypedKeysReachTheFocusedElementOfTheApplicationInFront) {
  struct Row {
    const char* name;
    // Where the hands click first, if anywhere: it brings that application forward and
    // focuses what lies under the click.
    std::function<std::optional<Point>(const sim::SimDefaultDesktop&)> click;
    std::string keys;
    std::string shown;
    // Which application took the typing, and each piece of it as it went in.
    std::function<const sim::SimApp*(const sim::SimDefaultDesktop&)> taker;
    std::vector<std::string> pieces;
    // A line the taker's window draws afterwards.
    std::string drawnLine;
  };
  const Row rows[] = {
      {"the editor, in front from the start",
       [](const sim::SimDefaultDesktop&) -> std::optional<Point> { return std::nullopt; },
       "hello world\nagain",
       "editor: Notes\nhello world\nagain | terminal: user@mac ~ %  | search:  | page: $ ",
       [](const sim::SimDefaultDesktop& d) -> const sim::SimApp* { return d.editor; },
       {"hello world\nagain"},
       "hello world"},
      {"the terminal, whose Return leaves a command line that nothing runs",
       [](const sim::SimDefaultDesktop& d) -> std::optional<Point> {
         return centre(d.terminal->viewFrame());
       },
       "echo hi\nls -la",
       "editor: Notes\n | terminal: user@mac ~ % echo hi\nuser@mac ~ % ls -la | search:  | page: "
       "$ ",
       [](const sim::SimDefaultDesktop& d) -> const sim::SimApp* { return d.terminal; },
       {"echo hi\nls -la"},
       "user@mac ~ % echo hi"},
      {"the page's search field, clicked, which holds one line",
       [](const sim::SimDefaultDesktop& d) -> std::optional<Point> {
         return centre(*d.browser->searchFrame());
       },
       "cats\n",
       "editor: Notes\n | terminal: user@mac ~ %  | search: cats | page: $ ",
       [](const sim::SimDefaultDesktop& d) -> const sim::SimApp* { return d.browser; },
       {"cats"},
       "cats"},
      {"the page's terminal, clicked",
       [](const sim::SimDefaultDesktop& d) -> std::optional<Point> {
         return centre(d.browser->terminalFrame());
       },
       "uptime\n",
       "editor: Notes\n | terminal: user@mac ~ %  | search:  | page: $ uptime\n$ ",
       [](const sim::SimDefaultDesktop& d) -> const sim::SimApp* { return d.browser; },
       {"uptime\n"},
       "$ uptime"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TypingDesk fresh;
    if (const auto at = row.click(fresh.desk())) fresh.click(*at);
    fresh.typeKeys(row.keys);
    EXPECT_EQ(fresh.shown(), row.shown);
    const sim::SimApp* taker = row.taker(fresh.desk());
    std::vector<std::string> pieces;
    for (const auto& piece : taker->typed()) pieces.push_back(piece.text);
    EXPECT_EQ(pieces, row.pieces);
    const auto lines = fresh.drawn(taker->windowId());
    EXPECT_NE(std::find(lines.begin(), lines.end(), row.drawnLine), lines.end());
    // The keys went through the taps and reached the taker's process alone.
    for (const auto& delivery : fresh.sim().desktop().keyEvents().deliveries()) {
      EXPECT_FALSE(delivery.pastTheTaps);
      EXPECT_EQ(delivery.pid, taker->pid());
    }
  }
}

TEST(SimAppsTypingTest, ShortcutsTypeNothingAndTheBrowserKeepsWhereTypingWent) {
  TypingDesk typing;
  const sim::SimDefaultDesktop& desk = typing.desk();
  sim::SimInput& hands = typing.sim().desktop().input();
  // Command and control make a shortcut of a key, not a character.
  for (const ModifierFlags held : {modifier::command, modifier::control}) {
    hands.flagsChanged(held);
    typing.typeKeys("z");
    hands.flagsChanged(0);
  }
  EXPECT_EQ(desk.editor->text(), "Notes\n");
  EXPECT_TRUE(desk.editor->typed().empty());

  // Typing into the search field and then the page's terminal keeps two pieces, each with the
  // element that took it.
  typing.click(centre(*desk.browser->searchFrame()));
  typing.typeKeys("dogs");
  typing.click(centre(desk.browser->terminalFrame()));
  typing.typeKeys("pwd");
  const auto& typed = desk.browser->typed();
  ASSERT_EQ(typed.size(), 2u);
  EXPECT_EQ(typed[0].element, *desk.browser->searchField());
  EXPECT_EQ(typed[0].text, "dogs");
  EXPECT_EQ(typed[1].element, desk.browser->input());
  EXPECT_EQ(typed[1].text, "pwd");
  Accessibility& ax = typing.sim().platform().accessibility;
  EXPECT_EQ(
      ax.stringAttribute(
            typing.sim().desktop().accessibility().element(*desk.browser->searchField()), "AXValue")
          .value,
      "dogs");
}

}  // namespace
}  // namespace moxel
