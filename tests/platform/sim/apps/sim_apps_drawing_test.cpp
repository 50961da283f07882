// What the applications show on the screen: a snapshot is how a person reading the run sees
// that a paste or a save worked, so each application draws what it received where it landed.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "sim_apps_fixture.h"

namespace moxel::sim_apps_test {
namespace {

constexpr std::uint32_t kPicture = 0xFF2A9D4B;

class SimAppsDrawingTest : public SimAppsTest {
 protected:
  // A PNG of one colour, as a screenshot on the pasteboard holds it.
  PasteboardItem pictureItem(int width, int height) {
    const Image image(width, height,
                      std::vector<std::uint32_t>(std::size_t(width) * height, kPicture));
    PasteboardItem item;
    item.setData(pasteboard_type::png, *sim().imageCodec().encodePNG(image, 1));
    return item;
  }
  // The screen's pixel at a point of the primary display (scale 2).
  std::uint32_t shown(Point p) {
    const Image screen = *sim().framebuffer().screenImage(1);
    return screen.pixel(int(p.x * 2), int(p.y * 2));
  }
  const sim::SimWindowAppearance& look(WindowId window) {
    return sim().desktop().windowServer().find(window)->appearance;
  }
  std::vector<std::string> texts(WindowId window) {
    std::vector<std::string> out;
    for (const auto& mark : look(window).marks) {
      if (mark.kind == sim::SimWindowMark::Kind::text) out.push_back(mark.text);
    }
    return out;
  }
};

TEST_F(SimAppsDrawingTest, TheEditorShowsAPastedPictureInlineAfterItsText) {
  auto& editor = apps().addTextEditor({.text = "Notes\n", .frontmost = true});
  copy(pictureItem(120, 60));
  pressPaste(editor.pid());
  run();
  ASSERT_EQ(editor.attachments().size(), 1u);
  const auto& marks = look(editor.windowId()).marks;
  ASSERT_EQ(marks.size(), 2u);
  EXPECT_EQ(marks[0].text, "Notes");
  EXPECT_EQ(marks[1].kind, sim::SimWindowMark::Kind::picture);
  EXPECT_GT(marks[1].frame.y, marks[0].frame.y);
  EXPECT_EQ(marks[1].frame.size(), (Size{120, 60}));
  const Point origin = sim().desktop().windowServer().find(editor.windowId())->bounds.origin();
  EXPECT_EQ(shown({origin.x + marks[1].frame.midX(), origin.y + marks[1].frame.midY()}), kPicture);
}

TEST_F(SimAppsDrawingTest, TheCanvasPlacesAPasteWhereTheBoardWasClicked) {
  auto& canvas = apps().addCanvas({.frontmost = true});
  const Point spot{canvas.boardFrame().x + 150, canvas.boardFrame().y + 120};
  sim().desktop().input().click(spot);
  run();
  copy(pictureItem(80, 40));
  pressPaste(canvas.pid());
  run();
  sim().desktop().input().moveTo({5, 890});
  ASSERT_EQ(canvas.placements().size(), 1u);
  EXPECT_EQ(canvas.placements()[0].role, "AXImage");
  EXPECT_EQ(canvas.placements()[0].at, spot);
  EXPECT_EQ(shown(spot), kPicture);
  EXPECT_EQ(shown({spot.x + 30, spot.y + 15}), kPicture);
  EXPECT_NE(shown({spot.x + 50, spot.y}), kPicture);

  // Without a click since, the next one goes around the middle.
  copy(textItem("a note"));
  pressPaste(canvas.pid());
  run();
  const Point middle{canvas.boardFrame().midX(), canvas.boardFrame().midY()};
  EXPECT_EQ(canvas.placements()[1].at, middle);
  EXPECT_EQ(texts(canvas.windowId()), (std::vector<std::string>{"a note"}));
}

TEST_F(SimAppsDrawingTest, AFolderWindowKeepsTheOrderItsViewSortsByAsItsFolderChanges) {
  using Kind = sim::SimWindowMark::Kind;
  struct Row {
    sim::SimFinderSort sort;
    std::string header;
    std::vector<std::string> first;
    // After two screenshots came and a.png was written again.
    std::vector<std::string> grown;
    // After b.png went and a folder came.
    std::vector<std::string> last;
    std::vector<Kind> lastIcons;
  };
  const Row rows[] = {
      {sim::SimFinderSort::name,
       "Name  \u2303",
       {"a.png", "b.png"},
       {"a.png", "b.png", "Screenshot 9.png", "Screenshot 10.png"},
       {"a.png", "Old", "Screenshot 9.png", "Screenshot 10.png"},
       {Kind::fileIcon, Kind::folderIcon, Kind::fileIcon, Kind::fileIcon}},
      {sim::SimFinderSort::dateAdded,
       "Date Added  \u2304",
       {"b.png", "a.png"},
       {"b.png", "a.png", "Screenshot 9.png", "Screenshot 10.png"},
       {"a.png", "Screenshot 9.png", "Screenshot 10.png", "Old"},
       {Kind::fileIcon, Kind::fileIcon, Kind::fileIcon, Kind::folderIcon}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.header);
    const auto folder = sim().locations().homeFolder() / row.header;
    std::filesystem::create_directories(folder);
    const auto write = [&folder](const char* name, int secondsAgo) {
      std::ofstream(folder / name) << name;
      std::filesystem::last_write_time(
          folder / name,
          std::filesystem::file_time_type::clock::now() - std::chrono::seconds(secondsAgo));
    };
    const auto listed = [&](const std::vector<std::string>& names) {
      std::vector<std::string> shown{row.header};
      shown.insert(shown.end(), names.begin(), names.end());
      return shown;
    };
    write("b.png", 20);
    write("a.png", 10);
    write(".hidden.partial", 5);
    auto& finder = apps().finder();
    const WindowId window = finder.openFolder(folder, {600, 100, 400, 300}, row.sort).window;
    EXPECT_EQ(finder.files(window), row.first);
    EXPECT_EQ(texts(window), listed(row.first));

    // A snapshot finds the window caught up with its folder; a file written again keeps its
    // place.
    write("Screenshot 10.png", 0);
    write("Screenshot 9.png", 1);
    sim().framebuffer().screenImage(1);
    EXPECT_EQ(texts(window), listed(row.grown));
    write("a.png", -5);
    sim().framebuffer().screenImage(1);
    EXPECT_EQ(texts(window), listed(row.grown));

    std::filesystem::remove(folder / "b.png");
    std::filesystem::create_directory(folder / "Old");
    finder.refresh();
    EXPECT_EQ(finder.files(window), row.last);
    std::vector<Kind> icons;
    for (const auto& mark : look(window).marks) {
      if (mark.kind != Kind::text) icons.push_back(mark.kind);
    }
    EXPECT_EQ(icons, row.lastIcons);
    finder.closeFolder(window);
  }
}

TEST_F(SimAppsDrawingTest, NamesSortAsTheFinderComparesThem) {
  const auto folder = sim().locations().homeFolder() / "Names";
  std::filesystem::create_directories(folder);
  for (const char* name : {"shot 10.png", "Shot 9.png", "Shot 009b.png", "alpha", "Beta", "10"})
    std::ofstream(folder / name) << name;
  const WindowId window = apps().finder().openFolder(folder, {600, 100, 400, 300}).window;
  EXPECT_EQ(apps().finder().files(window),
            (std::vector<std::string>{"10", "alpha", "Beta", "Shot 9.png", "Shot 009b.png",
                                      "shot 10.png"}));
}

TEST_F(SimAppsDrawingTest, AFileSavedToTheDesktopShowsAsAnIconAtItsTopRight) {
  auto& finder = apps().finder();
  const auto desktop = sim().locations().desktopFolder();
  std::filesystem::create_directories(desktop);
  EXPECT_TRUE(finder.desktopFiles().empty());
  const std::uint32_t before = shown({1380, 70});

  std::ofstream(desktop / "Screen Recording 2026-01-05 at 14.00.38.mov") << "movie";
  std::ofstream(desktop / ".partial") << "hidden";
  sim().framebuffer().screenImage(1);
  EXPECT_EQ(finder.desktopFiles(),
            (std::vector<std::string>{"Screen Recording 2026-01-05 at 14.00.38.mov"}));
  const auto icon = finder.desktopIconFrame("Screen Recording 2026-01-05 at 14.00.38.mov");
  ASSERT_TRUE(icon);
  // Under the menu bar, at the display's right edge.
  EXPECT_GT(icon->y, 24);
  EXPECT_LT(icon->y, 60);
  EXPECT_GT(icon->maxX(), 1400);
  EXPECT_LE(icon->maxX(), 1440);
  // The document's white page shows where the desktop picture was, its name under it.
  const Point page{icon->midX(), icon->y + 12};
  EXPECT_EQ(shown(page), 0xFFFFFFFFu);
  EXPECT_NE(before, 0xFFFFFFFFu);
  EXPECT_EQ(texts(finder.desktopWindow()),
            (std::vector<std::string>{"Screen Recording 2026-01-05 at 14.00.38.mov"}));

  // A second one goes under the first; a folder too.
  std::filesystem::create_directory(desktop / "Archive");
  sim().framebuffer().screenImage(1);
  EXPECT_EQ(finder.desktopFiles(),
            (std::vector<std::string>{"Archive", "Screen Recording 2026-01-05 at 14.00.38.mov"}));
  const auto second = finder.desktopIconFrame("Screen Recording 2026-01-05 at 14.00.38.mov");
  ASSERT_TRUE(second);
  EXPECT_EQ(second->x, icon->x);
  EXPECT_GT(second->y, icon->maxY() - 1);
}

TEST_F(SimAppsDrawingTest, ThePageSearchFieldTakesTextAndDropsPictures) {
  auto& page = apps().addWebTerminal({.frontmost = true, .searchPlaceholder = "Search"});
  ASSERT_TRUE(page.searchField() && page.searchFrame());
  const Point box{page.searchFrame()->midX(), page.searchFrame()->midY()};
  EXPECT_EQ(role(hit(box)), "AXTextField");
  sim().desktop().input().click(box);
  run();
  copy(textItem("cats"));
  pressPaste(page.pid());
  run();
  EXPECT_EQ(page.searchText(), "cats");
  EXPECT_EQ(page.line(), "");

  copy(pictureItem(10, 10));
  pressPaste(page.pid());
  run();
  EXPECT_EQ(typesReadBy(page.pid()),
            (std::vector<std::string>{"public.utf8-plain-text", "public.png"}));
  EXPECT_EQ(page.searchText(), "cats");
  EXPECT_EQ(ax().stringAttribute(node(*page.searchField()), "AXValue").value, "cats");
}

}  // namespace
}  // namespace moxel::sim_apps_test
