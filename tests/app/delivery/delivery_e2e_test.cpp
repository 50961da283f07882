// One person's afternoon with the companion, end to end: the application launched on the
// simulated desktop, three screenshots carried at a time, and each batch delivered by one
// double-click of the scripted mouse, through the event taps, the cursor monitor, the host's
// loop, the router and the paste jobs, into a text field, then into a terminal, whose typed text
// a real shell reads back as the files' paths, then into a Finder folder. The user's clipboard
// is the same at the end as at the start.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/delivery/pasteboard_snapshot.h"
#include "delivery_fixture.h"
#include "platform/sim/apps/sim_apps.h"

namespace moxel::delivery_test {
namespace {

namespace fs = std::filesystem;
using ::testing::Contains;
using ::testing::ElementsAre;

// Runs `arguments` as the words of a command line through /bin/sh, which prints each word it
// was given on a line of its own.
std::vector<std::string> wordsAsTheShellReadsThem(const std::string& arguments) {
  const std::string command = "printf '%s\\n' " + arguments;
  std::unique_ptr<FILE, int (*)(FILE*)> shell(popen(command.c_str(), "r"), pclose);
  EXPECT_TRUE(shell);
  if (!shell) return {};
  std::string output;
  char buffer[4096];
  while (const std::size_t got = std::fread(buffer, 1, sizeof buffer, shell.get()))
    output.append(buffer, got);
  std::vector<std::string> words;
  std::size_t start = 0;
  for (std::size_t end; (end = output.find('\n', start)) != std::string::npos; start = end + 1)
    words.push_back(output.substr(start, end - start));
  return words;
}

std::vector<std::string> namesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class DeliveryEndToEndTest : public DeliveryTest {
 protected:
  Point centre(Rect rect) { return {rect.midX(), rect.midY()}; }
  // Rests over the place, as a hand does, and answers the hint the companion shows there.
  std::optional<std::string> restOver(Point point) {
    input().moveTo({point.x - 40, point.y - 30});
    run(0.05);
    input().moveTo(point);
    run(0.3);
    return state().hint();
  }
};

TEST_F(DeliveryEndToEndTest, ThreeCardsIntoAFieldThenATerminalThenAFinderFolder) {
  const fs::path home = platform().locations.homeFolder();
  const fs::path shots = home / "Shots of the day";
  fs::create_directories(shots);
  sim::SimApps& apps = sim().apps();
  sim::SimFinder& finder = apps.finder();
  finder.openFolder(shots, {960, 40, 460, 400});
  sim::SimTerminal& terminal = apps.addTerminal({.window = {490, 460, 460, 400}, .prompt = "$ "});
  sim::SimTextEditor& editor = apps.addTextEditor(
      {.window = {20, 40, 460, 400}, .multiline = false, .text = "Look: ", .frontmost = true});
  launch();

  // What the user copied before any of this: a link, as text and as HTML.
  PasteboardItem copied;
  copied.setString(pasteboard_type::string, "https://example.com/a");
  copied.setString(pasteboard_type::html, "<a href=\"https://example.com/a\">a</a>");
  board().writeAs(kCopier, {copied});
  const PasteboardSnapshot userClipboard(platform().pasteboard);
  ASSERT_EQ(userClipboard.items().size(), 1u);

  // Into the text field.
  carry(3);
  run(3);
  EXPECT_EQ(restOver(centre(editor.fieldFrame())), "double-click to paste");
  input().doubleClick(centre(editor.fieldFrame()));
  EXPECT_THAT(hintsFor(10), Contains("pasted 3"));
  EXPECT_EQ(held(), 0u);
  EXPECT_EQ(editor.attachments().size(), 3u);
  EXPECT_EQ(PasteboardSnapshot(platform().pasteboard), userClipboard);

  // Into the terminal, as the paths of files the shell reads back exactly.
  carry(3);
  run(3);
  EXPECT_EQ(restOver(centre(terminal.viewFrame())), "double-click to paste");
  input().doubleClick(centre(terminal.viewFrame()));
  EXPECT_THAT(hintsFor(10), Contains("pasted 3"));
  EXPECT_EQ(held(), 0u);
  const fs::path pasted = home / "Pictures" / "Moxel Dazuvu";
  const std::vector<std::string> files = namesIn(pasted);
  ASSERT_EQ(files.size(), 3u);
  const std::vector<std::string> words = wordsAsTheShellReadsThem(terminal.line());
  ASSERT_EQ(words.size(), 3u);
  for (const std::string& word : words) {
    SCOPED_TRACE(word);
    EXPECT_EQ(fs::path(word).parent_path(), pasted);
    EXPECT_TRUE(fs::is_regular_file(word));
  }
  // Taken in the same second, so numbered after the first, in the order they were pasted: the
  // top card first.
  const std::string first = fs::path(words[0]).stem().string();
  EXPECT_TRUE(first.starts_with("Screenshot 2026-01-05 at 2.0")) << first;
  EXPECT_THAT(words, ElementsAre((pasted / (first + ".png")).string(),
                                 (pasted / (first + " (2).png")).string(),
                                 (pasted / (first + " (3).png")).string()));
  EXPECT_EQ(PasteboardSnapshot(platform().pasteboard), userClipboard);

  // Into the Finder folder.
  carry(3);
  run(3);
  EXPECT_EQ(restOver({1190, 300}), "double-click to save here");
  input().doubleClick({1190, 300});
  EXPECT_THAT(hintsFor(3), Contains("saved 3 to Shots of the day"));
  EXPECT_EQ(held(), 0u);
  EXPECT_EQ(namesIn(shots).size(), 3u);

  EXPECT_THAT(routerActions(), ElementsAre("paste", "paste", "saveToFinder"));
  EXPECT_EQ(PasteboardSnapshot(platform().pasteboard), userClipboard);
}

}  // namespace
}  // namespace moxel::delivery_test
