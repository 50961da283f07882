// Our own window played with scripted hands on the simulated desktop: each row presses, drags,
// scrolls, types or closes on a card laid out with a button, a view that acts at once, a drag
// strip, a text field, a scroll view and a grip, and checks where the window went and what its
// views heard.
#include "kit/ui/kit_window.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/key_codes.h"
#include "core/text/utf8.h"
#include "platform/key_events.h"
#include "support/no_clipboard.h"
#include "support/sim_desktop_test.h"

namespace moxel {
namespace {

// Where the views lie, in the window's points (origin top-left, y down). The card fills the
// window less the band's margin (28 on each side).
constexpr Size kSize{400, 300};
constexpr Rect kStrip{40, 40, 320, 20};
constexpr Rect kButton{40, 70, 80, 30};
constexpr Rect kAtOnce{130, 70, 80, 30};
constexpr Rect kField{40, 110, 200, 30};
constexpr Rect kList{250, 110, 100, 100};
constexpr Rect kGrip{330, 230, 20, 20};
constexpr Rect kStartFrame{100, 200, 400, 300};
constexpr Size kMinimum{200, 150};

ViewPtr placed(const ViewPtr& view, Rect frame, const std::string& tag) {
  return view->frame(frame.width, frame.height)
      ->tagged(tag)
      ->padding(EdgeInsets{frame.y, frame.x, 0, 0})
      ->frame(View::Frame{.alignment = Alignment::topLeading()});
}

ViewPtr box() {
  return shape(Shape::rectangle(), {Color::black()});
}

// The handler that destroys the window from inside itself, in a row that ends it.
enum class Ends { nothing, click, press, key, typed, doubleClick, closed, pointerMoved, pressTold };

// What the card's views heard.
struct Heard {
  int clicks = 0;
  std::vector<std::int64_t> presses;
  int closed = 0;
  int typed = 0;
};

class KitWindowTest : public SimDesktopTest {
 protected:
  KitWindowTest() : field(clipboard) { open(); }

  // A fresh window over an empty field, nothing heard yet.
  void open() {
    window.reset();
    field.setString(u"");
    heard = {};
    KitWindow::Options options = KitWindow::Options::card("Test", kSize);
    options.config.frame = kStartFrame;
    options.resizableByEdges = true;
    options.minimumSize = kMinimum;
    window = std::make_unique<KitWindow>(
        platform(), options,
        [this](ViewContext& context, ViewActions& actions) { return body(context, actions); });
    window->onClosed = [this] {
      ++heard.closed;
      end(Ends::closed);
    };
    window->onKey = [this](const KeyPress& press) {
      // ⌘K is a key of the controller's own.
      if (press.keyCode != key_code::k || press.modifiers != modifier::command) return false;
      end(Ends::key);
      return true;
    };
    window->onPointerMoved = [this](const PointerEvent&) { end(Ends::pointerMoved); };
    window->onPress = [this](const std::string&) { end(Ends::pressTold); };
    window->show();
    run();
  }

  // Destroys the window when the row ends it from this handler.
  void end(Ends handler) {
    if (ends == handler) window.reset();
  }

  ViewPtr body(ViewContext& context, ViewActions& actions) {
    actions.onClick("button") = [this] {
      ++heard.clicks;
      end(Ends::click);
    };
    actions["atOnce"].press = [this](const PointerEvent& event) {
      heard.presses.push_back(event.clickCount);
      end(Ends::press);
    };
    actions["strip"].drag = WindowDrag::move;
    actions["grip"].drag = WindowDrag::resize;
    // One character per 10 points across the field.
    actions["field"].text =
        TextRegion{.view = &field,
                   .indexAt =
                       [this](Point p) {
                         return std::clamp(static_cast<std::int32_t>((p.x - kField.x) / 10), 0,
                                           static_cast<std::int32_t>(field.string().size()));
                       },
                   .characterAt = {},
                   .doubleClick =
                       [this](std::int32_t) {
                         end(Ends::doubleClick);
                         return false;
                       },
                   .typed =
                       [this] {
                         ++heard.typed;
                         end(Ends::typed);
                       }};
    std::vector<ViewPtr> rows;
    for (int i = 0; i < 8; ++i) rows.push_back(box()->frame(100, 50));
    std::vector<ViewPtr> views{
        placed(box(), kStrip, "strip"),
        placed(box(), kButton, "button"),
        placed(box(), kAtOnce, "atOnce"),
        placed(box(), kField, "field"),
        placed(scrollView(vstack(HorizontalAlignment::leading, 0, std::move(rows)),
                          context.scrollOffset("list"))
                   ->tagged("list"),
               kList, ""),
        placed(box(), kGrip, "grip")};
    // The caret shows while the field has the focus and the window the keyboard.
    if (window && window->window().isKey() && window->focusedTag() == "field")
      views.push_back(placed(box(), {kField.x, kField.y, 1, kField.height}, "caret"));
    actions["button"].toolTip = "Press me";
    // The paper fills the window less its clear margin; a shadow-only haze around it draws
    // nothing the pointer takes.
    auto paper = shape(Shape::roundedRectangle(CardFrame::cornerRadius), {Color::white()})
                     ->shadow({ShadowLayer{Color::black(0.1), 16, 0, 12}}, false)
                     ->padding(CardFrame::inset);
    return zstack(Alignment::topLeading(), std::move(views))
        ->frame(
            View::Frame{.maxWidth = 1e9, .maxHeight = 1e9, .alignment = Alignment::topLeading()})
        ->background(std::move(paper));
  }

  // A point of the window (its own points) on the screen, as the window lies now.
  Point at(Point local) {
    const Rect global = platform().displays.globalFromWindowSystem(window->window().frame());
    return {global.x + local.x, global.y + local.y};
  }
  Point at(Rect local) { return at(Point{local.midX(), local.midY()}); }
  sim::SimInput& hands() { return sim().desktop().input(); }
  void run() { sim().scheduler().advance(0.1); }

  NoClipboard clipboard;
  TextView field;
  Heard heard;
  Ends ends = Ends::nothing;
  std::unique_ptr<KitWindow> window;
};

TEST_F(KitWindowTest, RoutesEachGestureToTheViewUnderThePointerOrWithTheFocus) {
  struct Row {
    const char* name;
    std::function<void()> play;
    // The window's frame afterwards, window-system space (y up).
    Rect frame = kStartFrame;
    int clicks = 0;
    std::vector<std::int64_t> presses{};
    std::string text{};
    std::string focused{};
    double scrolled = 0;
    bool visible = true;
    int closed = 0;
  };
  const double left = 28, right = 372, top = 28, bottom = 272, middleX = 200, middleY = 150;
  const Row rows[] = {
      {"a click runs the button", [&] { hands().click(at(kButton)); }, kStartFrame, 1},
      {"a press released off the button runs nothing and moves nothing",
       [&] {
         hands().drag(at(kButton), at(Point{60, 200}));
       }},
      {"a view that acts at once hears the press and its count",
       [&] { hands().doubleClick(at(kAtOnce)); },
       kStartFrame,
       0,
       {1, 2}},
      {"the strip moves the window",
       [&] {
         const Point from = at(kStrip);
         hands().drag(from, {from.x + 40, from.y + 30});
       },
       {140, 170, 400, 300}},
      {"the card's background moves the window",
       [&] {
         const Point from = at(Point{100, 240});
         hands().drag(from, {from.x - 25, from.y - 10});
       },
       {75, 210, 400, 300}},
      {"the right edge widens",
       [&] {
         const Point from = at(Point{right - 2, middleY});
         hands().drag(from, {from.x + 50, from.y});
       },
       {100, 200, 450, 300}},
      {"the right edge stops at the minimum",
       [&] {
         const Point from = at(Point{right + 3, middleY});
         hands().drag(from, {from.x - 1000, from.y});
       },
       {100, 200, 200, 300}},
      {"the left edge holds the right one",
       [&] {
         const Point from = at(Point{left + 2, middleY});
         hands().drag(from, {from.x + 30, from.y});
       },
       {130, 200, 370, 300}},
      {"the top edge holds the bottom one",
       [&] {
         const Point from = at(Point{middleX, top - 4});
         hands().drag(from, {from.x, from.y - 20});
       },
       {100, 200, 400, 320}},
      {"the bottom edge holds the top one",
       [&] {
         const Point from = at(Point{middleX, bottom + 1});
         hands().drag(from, {from.x, from.y + 20});
       },
       {100, 180, 400, 320}},
      {"the top-left corner moves both of its edges",
       [&] {
         const Point from = at(Point{left, top});
         hands().drag(from, {from.x - 10, from.y - 15});
       },
       {90, 200, 410, 315}},
      {"the grip resizes with the top-left corner held",
       [&] {
         const Point from = at(kGrip);
         hands().drag(from, {from.x + 50, from.y + 40});
       },
       {100, 160, 450, 340}},
      {"the grip stops at the minimum",
       [&] {
         const Point from = at(kGrip);
         hands().drag(from, {from.x - 1000, from.y - 1000});
       },
       {100, 350, 200, 150}},
      {"the wheel scrolls the scroll view under the pointer",
       [&] {
         hands().moveTo(at(kList));
         hands().scroll(0, -100);
       },
       kStartFrame,
       0,
       {},
       "",
       "",
       100},
      {"the wheel stops at the scroll view's end, and elsewhere scrolls nothing",
       [&] {
         hands().moveTo(at(kList));
         hands().scroll(0, -1000);
         run();
         hands().moveTo(at(kButton));
         hands().scroll(0, 1000);
       },
       kStartFrame,
       0,
       {},
       "",
       "",
       300},
      {"keys and text reach the text view once it has the focus",
       [&] {
         hands().type("lost");
         run();
         hands().click(at(kField));
         run();
         hands().type("abc");
         hands().keyDown(key_code::leftArrow);
         hands().type("X");
         hands().keyDown(key_code::deleteKey);
         hands().keyDown(key_code::returnKey);
       },
       kStartFrame,
       0,
       {},
       "ab\nc",
       "field"},
      {"a press on a button keeps the text view's focus",
       [&] {
         hands().click(at(kField));
         run();
         hands().click(at(kButton));
         run();
         hands().type("ok");
       },
       kStartFrame,
       1,
       {},
       "ok",
       "field"},
      {"a press in the text puts the caret under it",
       [&] {
         hands().click(at(kField));
         run();
         hands().type("abcd");
         run();
         hands().click(at(Point{kField.x + 21, kField.midY()}));
         run();
         hands().type("-");
       },
       kStartFrame,
       0,
       {},
       "ab-cd",
       "field"},
      {"a drag in the text selects from where it began, and typing replaces the selection",
       [&] {
         hands().click(at(kField));
         run();
         hands().type("abcdef");
         run();
         sim().scheduler().advance(1);
         hands().drag(at(Point{kField.x + 41, kField.midY()}),
                      at(Point{kField.x + 11, kField.midY()}));
         run();
         hands().type("-");
       },
       kStartFrame,
       0,
       {},
       "a-ef",
       "field"},
      {"a double-click with nothing of the controller's own selects the word",
       [&] {
         hands().click(at(kField));
         run();
         hands().type("ab cd ef");
         run();
         sim().scheduler().advance(1);
         hands().doubleClick(at(Point{kField.x + 35, kField.midY()}));
         run();
         hands().type("X");
       },
       kStartFrame,
       0,
       {},
       "ab X ef",
       "field"},
      {"Escape puts the window away and tells its controller",
       [&] { hands().keyDown(key_code::escape); },
       kStartFrame,
       0,
       {},
       "",
       "",
       0,
       false,
       1},
      {"⌘. cancels as Escape does",
       [&] { hands().keyDown(key_code::period, modifier::command); },
       kStartFrame,
       0,
       {},
       "",
       "",
       0,
       false,
       1},
      {"a period with ⌘ and another modifier is no cancel",
       [&] { hands().keyDown(key_code::period, modifier::command | modifier::shift); },
       kStartFrame,
       0,
       {},
       "",
       "",
       0,
       true,
       0},
      {"the close button puts the window away and tells its controller",
       [&] { sim().windows().clickCloseButton(window->window().windowId()); },
       kStartFrame,
       0,
       {},
       "",
       "",
       0,
       false,
       1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // A fresh window for each row, in the same place.
    open();
    row.play();
    run();
    ASSERT_TRUE(window);
    EXPECT_EQ(window->window().frame(), row.frame);
    EXPECT_EQ(heard.clicks, row.clicks);
    EXPECT_EQ(heard.presses, row.presses);
    EXPECT_EQ(toUtf8(field.string()), row.text);
    EXPECT_EQ(window->focusedTag(), row.focused);
    EXPECT_EQ(window->scrollOffset("list"), row.scrolled);
    EXPECT_EQ(window->isVisible(), row.visible);
    EXPECT_EQ(heard.closed, row.closed);
  }
}

// The card's clear margin lets the pointer through to what lies behind, except on the thin
// band around the card's edge, which resizes; the card itself takes it everywhere.
TEST_F(KitWindowTest, TheClearMarginLetsThePointerThroughButTheBandAroundTheCard) {
  const WindowId id = window->window().windowId();
  struct Row {
    const char* name;
    Point local;
    bool takes;
  };
  const Row rows[] = {
      {"the margin's corner", {4, 4}, false},
      {"the margin above the card, beyond the band", {200, 10}, false},
      {"the margin under the card, in its shadow's haze", {200, 292}, false},
      {"the band just outside the card's left edge", {22, 150}, true},
      {"the band just below the card", {200, 278}, true},
      {"the card's paper", {100, 240}, true},
      {"a button on the card", {kButton.midX(), kButton.midY()}, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto under = sim().desktop().windowServer().windowTakingPointerAt(at(row.local));
    EXPECT_EQ(under == id, row.takes);
  }
  // A press in the margin neither moves the window nor reaches its views.
  const Point from = at(Point{4, 4});
  hands().drag(from, {from.x + 40, from.y + 40});
  run();
  EXPECT_EQ(window->window().frame(), kStartFrame);
  EXPECT_EQ(heard.clicks, 0);
}

// Over the band the pointer shows the resize cursor of that edge or corner, and the arrow
// everywhere else; the cursors follow the window's new size.
TEST_F(KitWindowTest, ThePointerShowsResizeCursorsOverTheCardsEdges) {
  const auto& server = sim().desktop().windowServer();
  // Which way the cursor's arrow runs, read off its pixels: black on the middle row, the
  // middle column, or neither (a diagonal).
  const auto axis = [&](Point local) -> std::string {
    const auto image = server.shownPointerImage(at(local));
    if (!image) return "arrow";
    const Image& picture = image->image;
    const int middle = picture.width() / 2, edge = 8;
    const auto black = [&](int x, int y) { return picture.pixel(x, y) == 0xFF000000u; };
    if (black(edge, middle)) return "across";
    if (black(middle, edge)) return "up and down";
    return "diagonal";
  };
  struct Row {
    const char* name;
    Point local;
    const char* expected;
  };
  const Row rows[] = {
      {"left edge", {24, 150}, "across"},         {"right edge", {374, 150}, "across"},
      {"top edge", {200, 26}, "up and down"},     {"bottom edge", {200, 274}, "up and down"},
      {"top-left corner", {25, 25}, "diagonal"},  {"bottom-right corner", {375, 275}, "diagonal"},
      {"the card's middle", {200, 150}, "arrow"}, {"the clear margin", {4, 4}, "arrow"},
  };
  for (const Row& row : rows) EXPECT_EQ(axis(row.local), row.expected) << row.name;

  const Point from = at(Point{372, 150});
  hands().drag(from, {from.x + 50, from.y});
  run();
  EXPECT_EQ(axis({424, 150}), "across");
  EXPECT_EQ(axis({374, 150}), "arrow");
}

// A tooltip shows once the pointer has rested a second over its view, stays while the pointer
// moves within it, and goes when the pointer leaves, presses or the window goes away.
TEST_F(KitWindowTest, ATooltipShowsAfterTheRestAndGoesWithThePointer) {
  const auto tip = [&] { return sim().windows().shownToolTip(); };
  hands().moveTo(at(kButton));
  sim().scheduler().advance(0.9);
  EXPECT_EQ(tip(), std::nullopt);
  sim().scheduler().advance(0.2);
  EXPECT_EQ(tip(), "Press me");
  hands().moveTo(at(Point{kButton.x + 2, kButton.y + 2}));
  run();
  EXPECT_EQ(tip(), "Press me");
  hands().moveTo(at(Point{100, 240}));
  run();
  EXPECT_EQ(tip(), std::nullopt);
  // Leaving before the rest is over shows nothing.
  hands().moveTo(at(kButton));
  sim().scheduler().advance(0.5);
  hands().moveTo(at(Point{100, 240}));
  sim().scheduler().advance(2);
  EXPECT_EQ(tip(), std::nullopt);
  hands().moveTo(at(kButton));
  sim().scheduler().advance(1.1);
  ASSERT_EQ(tip(), "Press me");
  window->orderOut();
  EXPECT_EQ(tip(), std::nullopt);
}

// The focused text view draws its caret only while the window has the keyboard: the window
// builds again when it gains or loses it.
TEST_F(KitWindowTest, TheFocusedTextViewFollowsTheKeyboard) {
  const auto caretShown = [&] {
    const LaidOutView* content = sim().panels().laidOutContent(window->window().windowId());
    return content && content->find("caret");
  };
  EXPECT_TRUE(window->window().isKey());
  EXPECT_FALSE(caretShown());
  hands().click(at(kField));
  run();
  EXPECT_TRUE(caretShown());

  KitWindow other(platform(), KitWindow::Options::card("Other", {200, 200}),
                  [](ViewContext&, ViewActions&) { return spacer(); });
  other.show();
  run();
  EXPECT_FALSE(window->window().isKey());
  EXPECT_FALSE(caretShown());
  // Typing goes to the key window, not to the text view that lost the keyboard.
  hands().type("x");
  run();
  EXPECT_EQ(field.string(), u"");

  window->show();
  run();
  EXPECT_TRUE(caretShown());
  hands().type("y");
  run();
  EXPECT_EQ(field.string(), u"y");
}

// Any handler may end its window (a Done that releases its controller, a key that closes
// it): once a handler has run, the kit touches nothing of a window that is gone.
TEST_F(KitWindowTest, AnyHandlerMayDestroyItsOwnWindow) {
  // The field takes the focus first.
  const auto typeInField = [&](const std::function<void()>& then) {
    return [&, then] {
      hands().click(at(kField));
      run();
      then();
    };
  };
  struct Row {
    const char* name;
    Ends ends;
    std::function<void()> play;
  };
  const Row rows[] = {
      {"a click destroys its window", Ends::click, [&] { hands().click(at(kButton)); }},
      {"a press destroys its window", Ends::press, [&] { hands().click(at(kAtOnce)); }},
      {"a key destroys its window", Ends::key,
       [&] { hands().keyDown(key_code::k, modifier::command); }},
      {"typed text destroys its window", Ends::typed, typeInField([&] { hands().type("a"); })},
      {"an editing key destroys its window", Ends::typed,
       typeInField([&] { hands().keyDown(key_code::returnKey); })},
      {"a shortcut in the text destroys its window", Ends::typed,
       typeInField([&] { hands().keyDown(key_code::a, modifier::command); })},
      {"a double-click in the text destroys its window", Ends::doubleClick,
       [&] { hands().doubleClick(at(kField)); }},
      {"Escape's close destroys its window", Ends::closed,
       [&] { hands().keyDown(key_code::escape); }},
      {"the close button's close destroys its window", Ends::closed,
       [&] { sim().windows().clickCloseButton(window->window().windowId()); }},
      {"the pointer's move destroys its window", Ends::pointerMoved,
       [&] { hands().moveTo(at(kButton)); }},
      {"the press told before it is routed destroys its window", Ends::pressTold,
       [&] { hands().click(at(kButton)); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    open();
    // The pointer rests away from the card until the row moves it, long enough that no click
    // of the row before counts with the row's.
    hands().moveTo({5, 5});
    sim().scheduler().advance(1);
    ends = row.ends;
    row.play();
    run();
    EXPECT_EQ(window, nullptr);
    ends = Ends::nothing;
  }
}

}  // namespace
}  // namespace moxel
