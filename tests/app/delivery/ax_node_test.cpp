// The host's wrapper of other applications' elements on the simulated desktop: what each read
// makes of missing, odd and oversized answers, that nothing is asked twice, that no read waits
// longer than the short time-out, and how far chains and ancestor walks reach.
#include "app/delivery/ax_node.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/sim/desktop/sim_desktop_builder.h"
#include "support/sim_desktop_test.h"

namespace moxel {
namespace {

using sim::SimDesktopBuilder;
using sim::SimElementBuilder;
using sim::SimNodeId;

class AXNodeTest : public SimDesktopTest {
 protected:
  AXNodeTest()
      : desk(sim().desktop()),
        editor(desk.app("com.example.Editor", "Editor").frontmost()),
        window(editor.window({100, 100, 600, 400}, "Notes")) {}

  sim::SimAccessibility& ax() { return sim().desktop().accessibility(); }
  std::shared_ptr<AXNode> node(const SimElementBuilder& element) {
    return AXNode::make(ax(), element.element());
  }
  std::optional<SimNodeId> simNode(const std::shared_ptr<AXNode>& node) {
    return node ? ax().nodeOf(node->element()) : std::nullopt;
  }
  double now() { return sim().clock().monotonicSeconds(); }

  SimDesktopBuilder desk;
  sim::SimAppBuilder editor;
  sim::SimWindowBuilder window;
};

TEST_F(AXNodeTest, ReadsWhatTheElementReports) {
  auto group = window.add("AXGroup", {110, 110, 300, 200});
  auto field = group.add("AXTextField", {120, 120, 200, 22})
                   .subrole("AXSearchField")
                   .attribute("AXSelectedTextRange", TextRange{0, 0})
                   .settable("AXValue")
                   .value("");
  auto label = group.add("AXStaticText", {120, 150, 200, 16});
  const auto n = node(field);

  EXPECT_EQ(n->role(), "AXTextField");
  EXPECT_EQ(n->subrole(), "AXSearchField");
  EXPECT_EQ(n->frame(), (Rect{120, 120, 200, 22}));
  EXPECT_TRUE(n->isSettableTextValue());
  EXPECT_FALSE(n->hasEditableAncestorAttribute());
  EXPECT_EQ(simNode(n->parentNode()), group.node());
  EXPECT_EQ(simNode(std::static_pointer_cast<AXNode>(n->parent())), group.node());

  const auto groupNode = node(group);
  const auto& children = groupNode->childNodes();
  ASSERT_EQ(children.size(), 2u);
  EXPECT_EQ(simNode(children[0]), field.node());
  EXPECT_EQ(simNode(children[1]), label.node());
  EXPECT_EQ(groupNode->children().size(), 2u);
}

TEST_F(AXNodeTest, MissingOddAndOversizedAnswersReadAsNothing) {
  struct Row {
    const char* name;
    std::function<void(SimElementBuilder)> shape;
    std::optional<std::string> role;
    std::optional<std::string> subrole;
    std::optional<Rect> frame;
  };
  const std::string longRole(600, 'R');
  const Row rows[] = {
      {"no role or subrole", [](auto e) { e.withoutAttribute("AXRole"); }, std::nullopt,
       std::nullopt, Rect{10, 10, 50, 20}},
      {"an empty role", [](auto e) { e.attribute("AXRole", ""); }, std::nullopt, std::nullopt,
       Rect{10, 10, 50, 20}},
      {"a role that is not text", [](auto e) { e.attribute("AXRole", 7); }, std::nullopt,
       std::nullopt, Rect{10, 10, 50, 20}},
      {"a role longer than anyone sends",
       [&](auto e) { e.attribute("AXRole", longRole).subrole(longRole); }, std::string(500, 'R'),
       std::string(500, 'R'), Rect{10, 10, 50, 20}},
      {"a position without a size", [](auto e) { e.withoutAttribute("AXSize"); }, "AXGroup",
       std::nullopt, std::nullopt},
      {"a size without a position", [](auto e) { e.withoutAttribute("AXPosition"); }, "AXGroup",
       std::nullopt, std::nullopt},
      {"a position of the wrong kind", [](auto e) { e.attribute("AXPosition", "10,10"); },
       "AXGroup", std::nullopt, std::nullopt},
      {"a size given as a rectangle",
       [](auto e) {
         e.attribute("AXSize", Rect{0, 0, 50, 20});
       },
       "AXGroup", std::nullopt, std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto element = window.add("AXGroup", {10, 10, 50, 20});
    row.shape(element);
    const auto n = node(element);
    EXPECT_EQ(n->role(), row.role);
    EXPECT_EQ(n->subrole(), row.subrole);
    EXPECT_EQ(n->frame(), row.frame);
  }
}

TEST_F(AXNodeTest, ChildrenAreTheElementsOfTheListInOrder) {
  auto list = window.add("AXList", {110, 110, 300, 200});
  auto first = list.add("AXRow");
  auto second = list.add("AXRow");
  list.attribute("AXChildren",
                 AccessibilityValue::List{first.element(), "a stray text", 3, second.element()});
  const auto listNode = node(list);
  const auto& children = listNode->childNodes();
  ASSERT_EQ(children.size(), 2u);
  EXPECT_EQ(simNode(children[0]), first.node());
  EXPECT_EQ(simNode(children[1]), second.node());

  // Not a list at all, or no children attribute: none.
  auto odd = window.add("AXGroup").attribute("AXChildren", first.element());
  EXPECT_TRUE(node(odd)->childNodes().empty());
  auto bare = window.add("AXGroup").withoutAttribute("AXChildren");
  EXPECT_TRUE(node(bare)->childNodes().empty());
  // The top of the tree has no parent.
  EXPECT_EQ(node(editor.applicationElement())->parentNode(), nullptr);
}

TEST_F(AXNodeTest, ASettableTextValueNeedsASelectableRange) {
  struct Row {
    const char* name;
    bool range;
    bool settable;
    bool expected;
  };
  const Row rows[] = {
      {"range and settable value", true, true, true},
      {"settable value without a range (a slider)", false, true, false},
      {"range but a read-only value", true, false, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto element = window.add("AXGroup").value("text");
    if (row.range) element.attribute("AXSelectedTextRange", TextRange{1, 2});
    if (row.settable) element.settable("AXValue");
    EXPECT_EQ(node(element)->isSettableTextValue(), row.expected);
  }
}

TEST_F(AXNodeTest, ClassListsAndAddresses) {
  auto page = window.add("AXWebArea", {100, 120, 600, 380})
                  .attribute("AXURL", AccessibilityURL{"https://example.com/a?b#c"});
  auto terminal = page.add("AXGroup").attribute(
      "AXDOMClassList", AccessibilityValue::List{"xterm", "xterm-dom-renderer-owner-1"});
  auto mixed =
      page.add("AXGroup").attribute("AXDOMClassList", AccessibilityValue::List{"xterm", 4});
  auto single = page.add("AXGroup").attribute("AXDOMClassList", "xterm");
  auto plain = page.add("AXGroup").attribute("AXURL", "file:///tmp/x.html");
  auto numbered = page.add("AXGroup").attribute("AXURL", 12);

  EXPECT_EQ(node(terminal)->domClasses(),
            (std::vector<std::string>{"xterm", "xterm-dom-renderer-owner-1"}));
  EXPECT_TRUE(node(mixed)->domClasses().empty()) << "only a list of texts is a class list";
  EXPECT_TRUE(node(single)->domClasses().empty());
  EXPECT_TRUE(node(plain)->domClasses().empty());

  EXPECT_EQ(node(page)->url(), "https://example.com/a?b#c");
  EXPECT_EQ(node(plain)->url(), "file:///tmp/x.html");
  EXPECT_EQ(node(numbered)->url(), std::nullopt);
  EXPECT_EQ(node(terminal)->url(), std::nullopt);

  // The page navigates while the node lives: the address is read again.
  const auto pageNode = node(page);
  EXPECT_EQ(pageNode->url(), "https://example.com/a?b#c");
  page.attribute("AXURL", AccessibilityURL{"https://example.com/next"});
  EXPECT_EQ(pageNode->url(), "https://example.com/next");
}

TEST_F(AXNodeTest, EditableAncestorIsOfferedNotValued) {
  auto region = window.add("AXGroup").attribute("AXEditableAncestor", false);
  auto unvalued = window.add("AXGroup");
  ax().setAttributeWithoutValue(unvalued.node(), "AXEditableAncestor");
  EXPECT_TRUE(node(region)->hasEditableAncestorAttribute());
  EXPECT_TRUE(node(unvalued)->hasEditableAncestorAttribute());
  EXPECT_FALSE(node(window.add("AXGroup"))->hasEditableAncestorAttribute());
}

TEST_F(AXNodeTest, EachQuestionIsAskedOnceAndItsAnswerKept) {
  auto group = window.add("AXGroup", {110, 110, 300, 200});
  auto element = group.add("AXTextArea", {120, 120, 200, 100})
                     .attribute("AXDOMClassList", AccessibilityValue::List{"editor"})
                     .attribute("AXSelectedTextRange", TextRange{0, 0})
                     .settable("AXValue")
                     .withoutAttribute("AXSubrole");
  element.add("AXStaticText", {120, 120, 100, 16});
  const auto n = node(element);

  auto readAll = [&] {
    n->role();
    n->subrole();
    n->frame();
    n->parentNode();
    n->childNodes();
    n->isSettableTextValue();
    n->hasEditableAncestorAttribute();
    n->domClasses();
  };
  readAll();
  const auto asked = ax().queryCount(editor.pid());
  readAll();
  EXPECT_EQ(ax().queryCount(editor.pid()), asked);

  // The element changes afterwards: the node still tells what it first saw, absent answers too.
  element.attribute("AXRole", "AXButton").subrole("AXCloseButton");
  EXPECT_EQ(n->role(), "AXTextArea");
  EXPECT_EQ(n->subrole(), std::nullopt);
  EXPECT_EQ(ax().queryCount(editor.pid()), asked);
  // A new node asks again.
  EXPECT_EQ(node(element)->role(), "AXButton");
}

TEST_F(AXNodeTest, NoReadWaitsLongerThanTheShortTimeOut) {
  auto group = window.add("AXGroup", {110, 110, 300, 200});
  auto element = group.add("AXTextField", {120, 120, 200, 22});
  // The parent node is made while the application still answers; then it hangs. The
  // process-wide default is left at the platform's own, far longer one.
  const auto n = node(element);
  const auto parent = n->parentNode();
  ASSERT_TRUE(parent);
  ax().setHung(editor.pid(), true);

  double before = now();
  EXPECT_EQ(n->role(), std::nullopt);
  EXPECT_DOUBLE_EQ(now() - before, AXNode::kMessagingTimeoutSeconds);

  before = now();
  EXPECT_EQ(parent->role(), std::nullopt);
  EXPECT_DOUBLE_EQ(now() - before, AXNode::kMessagingTimeoutSeconds);

  // A hung answer is kept like any other: asking again costs nothing.
  before = now();
  EXPECT_EQ(n->role(), std::nullopt);
  EXPECT_DOUBLE_EQ(now() - before, 0);

  before = now();
  EXPECT_EQ(AXNode::focused(ax(), editor.pid()), nullptr);
  EXPECT_DOUBLE_EQ(now() - before, AXNode::kMessagingTimeoutSeconds);
}

TEST_F(AXNodeTest, TheFocusedElementOfAnApplication) {
  EXPECT_EQ(AXNode::focused(ax(), editor.pid()), nullptr) << "nothing focused yet";
  auto field = window.add("AXTextField", {120, 120, 200, 22}).focus();
  EXPECT_EQ(simNode(AXNode::focused(ax(), editor.pid())), field.node());
  EXPECT_EQ(AXNode::focused(ax(), 99999), nullptr) << "no such process";
}

// A window holding `depth` nested groups; the deepest one is answered.
SimElementBuilder nest(SimElementBuilder top, int depth) {
  SimElementBuilder current = top;
  for (int level = 0; level < depth; ++level) current = current.add("AXGroup");
  return current;
}

TEST_F(AXNodeTest, ChainsEndAtTheWindowOrTheApplicationOrTheLimit) {
  // Nine levels below its window: the element, eight groups between, then the window.
  const auto deep = nest(window, 9);
  auto chain = node(deep)->chain(12);
  ASSERT_EQ(chain.size(), 10u);
  EXPECT_EQ(simNode(chain.front()), deep.node());
  EXPECT_EQ(simNode(chain.back()), window.node());

  chain = node(deep)->chain(3);
  ASSERT_EQ(chain.size(), 3u);
  EXPECT_EQ(simNode(chain[1]), ax().parent(deep.node()));
  EXPECT_TRUE(node(deep)->chain(0).empty());

  // An element outside any window ends at its application.
  const auto loose = nest(editor.applicationElement(), 2);
  chain = node(loose)->chain(12);
  ASSERT_EQ(chain.size(), 3u);
  EXPECT_EQ(chain.back()->role(), "AXApplication");

  // A parent that cannot be read ends the chain where it is.
  const auto orphan = nest(window, 4);
  ax().removeAttribute(*ax().parent(orphan.node()), "AXParent");
  EXPECT_EQ(node(orphan)->chain(12).size(), 2u);

  // A window reached exactly at the limit is the last node either way.
  EXPECT_EQ(simNode(node(deep)->chain(10).back()), window.node());
}

TEST_F(AXNodeTest, AncestorRolesNearestFirst) {
  auto scroll = window.add("AXScrollArea");
  auto nameless = scroll.add("AXGroup").withoutAttribute("AXRole");
  auto outline = nameless.add("AXOutline");
  const auto n = node(outline);
  EXPECT_EQ(n->ancestorRoles(8),
            (std::vector<std::string>{"", "AXScrollArea", "AXWindow", "AXApplication"}));
  EXPECT_EQ(n->ancestorRoles(2), (std::vector<std::string>{"", "AXScrollArea"}));
  EXPECT_TRUE(n->ancestorRoles(0).empty());
}

}  // namespace
}  // namespace moxel
