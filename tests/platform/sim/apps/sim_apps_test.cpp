// The simulated editor as a paste meets it: what it does on command-V with text, an image or a
// file on the pasteboard, who reads what and when on virtual time, Right Arrow on a selection,
// a field that will not take images, and the element tree through which a paste is classified
// and watched.
#include "platform/sim/apps/sim_text_editor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim_apps_fixture.h"

namespace moxel::sim_apps_test {
namespace {

TEST_F(SimAppsTest, AnEditorPastesTextOrAnImageAsItsFieldAllows) {
  struct Row {
    const char* name;
    SimImagePaste images;
    PasteboardItem item;
    std::string value;
    std::vector<std::string> attachments;
    std::vector<std::string> reads;
  };
  const std::string png(pasteboard_type::png), text(pasteboard_type::string),
      file(pasteboard_type::fileURL);
  const Row rows[] = {
      {"text", SimImagePaste::attaches, textItem("there"), "hello there", {}, {text}},
      {"image", SimImagePaste::attaches, imageItem(), "hello " + kAttachment, {"image"}, {png}},
      {"image into a web page's box",
       SimImagePaste::readsAndIgnores,
       imageItem(),
       "hello world",
       {},
       {png}},
      {"image into a plain field", SimImagePaste::ignores, imageItem(), "hello world", {}, {}},
      {"file", SimImagePaste::attaches, fileItem(), "hello " + kAttachment, {"Clip 1.mov"}, {file}},
      {"file into a web page's box",
       SimImagePaste::readsAndIgnores,
       fileItem(),
       "hello world",
       {},
       {file}},
      {"file into a plain field", SimImagePaste::ignores, fileItem(), "hello world", {}, {}},
      {"picture with its path",
       SimImagePaste::attaches,
       terminalItem(),
       "hello " + kAttachment,
       {"image"},
       {png}},
      {"picture with its path into a plain field",
       SimImagePaste::ignores,
       terminalItem(),
       "hello /tmp/shot.png ",
       {},
       {text}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto& editor = apps().addTextEditor({.multiline = false,
                                         .text = "hello world",
                                         .selection = TextRange{6, 5},
                                         .images = row.images});
    copy(row.item);
    pressPaste(editor.pid());
    run();
    EXPECT_EQ(editor.text(), row.value);
    EXPECT_EQ(editor.attachments(), row.attachments);
    EXPECT_EQ(typesReadBy(editor.pid()), row.reads);
    // What a watcher of the field sees through the accessibility interface.
    const AccessibilityElement field = editor.fieldElement();
    EXPECT_EQ(ax().stringAttribute(field, "AXValue").value, row.value);
    const std::int64_t length = sim::SimApp::utf16Length(row.value);
    EXPECT_EQ(ax().numberAttribute(field, "AXNumberOfCharacters").value, double(length));
    const TextRange caret = row.value == "hello world" ? TextRange{6, 5} : TextRange{length, 0};
    EXPECT_EQ(ax().attributeValue(field, "AXSelectedTextRange").value, AccessibilityValue(caret));
    EXPECT_EQ(imagesUnder(field), int(row.attachments.size()));
    editor.quit();
  }
}

TEST_F(SimAppsTest, AnEditorWithNothingToReadLeavesThePasteboardAlone) {
  auto& editor = apps().addTextEditor({.text = "kept"});
  board().clearAs(kCopier);
  pressPaste(editor.pid());
  run();
  EXPECT_EQ(editor.text(), "kept");
  EXPECT_TRUE(board().readsBy(editor.pid()).empty());
}

// Our own promise on the pasteboard: the editor's read is what makes it produce the bytes.
class CountingProvider final : public PasteboardDataProvider {
 public:
  std::optional<Bytes> provideData(std::string_view type) override {
    asked.emplace_back(type);
    return Bytes{0x89, 'P', 'N', 'G'};
  }
  std::vector<std::string> asked;
};

TEST_F(SimAppsTest, APromiseIsProducedOnTheEditorsReadAndLoggedAsItsRead) {
  auto& editor = apps().addTextEditor({.reads = SimPasteReading::after(0.3)});
  auto provider = std::make_shared<CountingProvider>();
  PasteboardItem item;
  item.setDataProvider(provider, {std::string(pasteboard_type::png)});
  item.setData("org.nspasteboard.TransientType", {});
  std::vector<PasteboardItem> items;
  items.push_back(std::move(item));
  platform().pasteboard.write(std::move(items));
  const double start = platform().clock.monotonicSeconds();
  pressPaste(editor.pid());
  sim().scheduler().advance(0.29);
  EXPECT_TRUE(provider->asked.empty());
  run();
  EXPECT_EQ(provider->asked, (std::vector<std::string>{"public.png"}));
  const auto reads = board().readsBy(editor.pid());
  ASSERT_EQ(reads.size(), 1u);
  EXPECT_TRUE(reads[0].askedProvider);
  EXPECT_DOUBLE_EQ(reads[0].atSeconds, start + 0.3);
  EXPECT_EQ(editor.attachments().size(), 1u);
}

TEST_F(SimAppsTest, ArrowKeysCollapseASelectionOrMoveTheCaretByACharacter) {
  struct Row {
    const char* text;
    TextRange selection;
    std::int64_t key;
    TextRange after;
  };
  const Row rows[] = {
      {"hello", {1, 3}, key_code::rightArrow, {4, 0}},
      {"hello", {1, 3}, key_code::leftArrow, {1, 0}},
      {"hello", {2, 0}, key_code::rightArrow, {3, 0}},
      {"hello", {5, 0}, key_code::rightArrow, {5, 0}},
      {"hello", {0, 0}, key_code::leftArrow, {0, 0}},
      {"hello", {0, 5}, key_code::rightArrow, {5, 0}},
      // Two UTF-16 units, one character: the caret never stops inside it.
      {"a\xF0\x9F\x98\x80"
       "b",
       {1, 0},
       key_code::rightArrow,
       {3, 0}},
      {"a\xF0\x9F\x98\x80"
       "b",
       {3, 0},
       key_code::leftArrow,
       {1, 0}},
  };
  auto& editor = apps().addTextEditor({.frontmost = true});
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.text) + " key " + std::to_string(row.key));
    editor.setText(row.text, row.selection);
    type(row.key);
    run();
    EXPECT_EQ(editor.selection(), row.after);
    EXPECT_EQ(editor.text(), row.text);
  }
  // With shift it extends a selection, which this editor does not do: nothing changes.
  editor.setText("hello", TextRange{1, 3});
  type(key_code::rightArrow, modifier::shift);
  run();
  EXPECT_EQ(editor.selection(), (TextRange{1, 3}));
}

TEST_F(SimAppsTest, RightArrowBeforeThePasteKeepsTheSelectedText) {
  auto& editor = apps().addTextEditor({.text = "hello world", .selection = TextRange{6, 5}});
  copy(textItem("!"));
  press(editor.pid(), key_code::rightArrow);
  pressPaste(editor.pid());
  run();
  EXPECT_EQ(editor.text(), "hello world!");

  editor.setText("hello world", TextRange{6, 5});
  pressPaste(editor.pid());
  run();
  EXPECT_EQ(editor.text(), "hello !") << "without it the paste replaces the selection";
}

TEST_F(SimAppsTest, ApplicationsReadOnTheirOwnScheduleAndTakeWhatIsThereThen) {
  struct Row {
    const char* name;
    SimPasteReading reads;
    // When the editor's value changes after command-V; absent: never.
    std::optional<double> readAt;
  };
  const Row rows[] = {
      {"at once", SimPasteReading::immediately(), 0},
      {"late", SimPasteReading::after(2.5), 2.5},
      {"never", SimPasteReading::never(), std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto& editor = apps().addTextEditor({.reads = row.reads});
    copy(textItem("card"));
    const double start = platform().clock.monotonicSeconds();
    pressPaste(editor.pid());
    sim().scheduler().advance(0);
    if (row.readAt && *row.readAt > 0) {
      sim().scheduler().advanceTo(start + *row.readAt - 0.01);
      EXPECT_EQ(editor.text(), "");
      EXPECT_TRUE(board().readsBy(editor.pid()).empty());
    }
    sim().scheduler().advanceTo(start + 10);
    if (row.readAt) {
      EXPECT_EQ(editor.text(), "card");
      ASSERT_EQ(board().readsBy(editor.pid()).size(), 1u);
      EXPECT_DOUBLE_EQ(board().readsBy(editor.pid())[0].atSeconds, start + *row.readAt);
    } else {
      EXPECT_EQ(editor.text(), "");
      EXPECT_TRUE(board().readsBy(editor.pid()).empty());
    }
    editor.quit();
  }

  // A late reader pastes whatever the pasteboard holds when it gets round to it, such as the
  // user's clipboard put back meanwhile.
  auto& slow = apps().addTextEditor({.reads = SimPasteReading::after(3)});
  copy(textItem("card"));
  pressPaste(slow.pid());
  sim().scheduler().advance(2);
  copy(textItem("the user's clipboard"));
  run();
  EXPECT_EQ(slow.text(), "the user's clipboard");
}

TEST_F(SimAppsTest, AnApplicationThatQuitsBeforeItsLateReadReadsNothing) {
  auto& editor = apps().addTextEditor({.reads = SimPasteReading::after(1)});
  copy(textItem("card"));
  pressPaste(editor.pid());
  sim().scheduler().advance(0.5);
  editor.quit();
  run();
  EXPECT_TRUE(board().readsBy(editor.pid()).empty());
}

TEST_F(SimAppsTest, FieldsAreBuiltAsTheClassifierAndTheProbeReadThem) {
  auto& area = apps().addTextEditor({.window = {20, 40, 400, 300}, .frontmost = true});
  auto& line = apps().addTextEditor({.window = {440, 40, 400, 300}, .multiline = false});
  const Point areaPoint{220, 200};
  const Point linePoint{line.fieldFrame().midX(), line.fieldFrame().midY()};

  EXPECT_EQ(hit(areaPoint), area.fieldElement());
  EXPECT_EQ(role(hit(areaPoint)), "AXTextArea");
  EXPECT_EQ(role(ax().elementAttribute(area.fieldElement(), "AXParent").value.value()),
            "AXScrollArea");
  EXPECT_EQ(hit(linePoint), line.fieldElement());
  EXPECT_EQ(role(hit(linePoint)), "AXTextField");
  const auto group = ax().elementAttribute(line.fieldElement(), "AXParent").value.value();
  EXPECT_EQ(role(group), "AXGroup");
  EXPECT_EQ(role(ax().elementAttribute(group, "AXParent").value.value()), "AXWindow");

  for (const auto* editor : {&area, &line}) {
    const AccessibilityElement field = editor->fieldElement();
    const auto names = ax().attributeNames(field).value.value();
    EXPECT_NE(std::find(names.begin(), names.end(), "AXSelectedTextRange"), names.end());
    EXPECT_EQ(ax().isAttributeSettable(field, "AXValue").value, true);
    EXPECT_EQ(
        ax().elementAttribute(ax().applicationElement(editor->pid()), "AXFocusedUIElement").value,
        field);
  }

  // An image pasted into the one-line field is counted inside the group around it.
  copy(imageItem());
  pressPaste(line.pid());
  run();
  EXPECT_EQ(imagesUnder(line.fieldElement()), 1);
  EXPECT_EQ(line.text(), kAttachment);
}

}  // namespace
}  // namespace moxel::sim_apps_test
