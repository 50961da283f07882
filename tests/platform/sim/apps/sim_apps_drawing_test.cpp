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

TEST_F(SimAppsDrawingTest, AFolderWindowListsItsFilesNewestLastAndFollowsTheFolder) {
  const auto folder = sim().locations().homeFolder() / "Shots";
  std::filesystem::create_directories(folder);
  const auto write = [&folder](const char* name, int secondsAgo) {
    std::ofstream(folder / name) << name;
    std::filesystem::last_write_time(folder / name, std::filesystem::file_time_type::clock::now() -
                                                        std::chrono::seconds(secondsAgo));
  };
  write("b.png", 20);
  write("a.png", 10);
  write(".hidden.partial", 5);
  auto& finder = apps().finder();
  const WindowId window = finder.openFolder(folder, {600, 100, 400, 300}).window;
  EXPECT_EQ(finder.files(window), (std::vector<std::string>{"b.png", "a.png"}));
  EXPECT_EQ(texts(window), (std::vector<std::string>{"b.png", "a.png"}));

  // A snapshot finds the window caught up with its folder.
  write("Screenshot 1.png", 0);
  sim().framebuffer().screenImage(1);
  EXPECT_EQ(texts(window), (std::vector<std::string>{"b.png", "a.png", "Screenshot 1.png"}));
  std::filesystem::remove(folder / "b.png");
  EXPECT_EQ(finder.files(window), (std::vector<std::string>{"a.png", "Screenshot 1.png"}));

  // A folder is listed with a folder's icon, a file with a document's.
  std::filesystem::create_directory(folder / "Old");
  std::filesystem::last_write_time(
      folder / "Old", std::filesystem::file_time_type::clock::now() + std::chrono::seconds(5));
  finder.refresh();
  std::vector<sim::SimWindowMark::Kind> icons;
  for (const auto& mark : look(window).marks) {
    if (mark.kind != sim::SimWindowMark::Kind::text) icons.push_back(mark.kind);
  }
  EXPECT_EQ(icons, (std::vector<sim::SimWindowMark::Kind>{sim::SimWindowMark::Kind::fileIcon,
                                                          sim::SimWindowMark::Kind::fileIcon,
                                                          sim::SimWindowMark::Kind::folderIcon}));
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
