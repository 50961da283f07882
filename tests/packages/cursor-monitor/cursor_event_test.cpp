// The keyed form of cursor events: what is written, that reading gives back the same record, and
// that hostile or malformed input yields no record instead of a crash or a half-read one.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include <nlohmann/json.hpp>

#include "cursor-monitor/cursor_event.h"

namespace moxel {
namespace {

using nlohmann::json;

CursorEventRecord fullyEnriched() {
  CursorEventRecord event("cursor-event");
  event.action = "DOUBLE_CLICK";
  event.x = 412.5;
  event.y = -37.25;
  event.button = 0;
  event.clickCount = 2;
  event.scrollDeltaX = 0.1;
  event.scrollDeltaY = -1e-300;
  event.holdDurationMs = 400.000001;
  event.windowId = 4294967295u;
  event.windowTitle = "";
  event.ownerName = "Notizen \"Ä\" \\ 🎉";
  event.bundleId = "com.example.notes";
  event.windowX = -1440;
  event.windowY = 25;
  event.windowWidth = 800.125;
  event.windowHeight = 600;
  event.uiElementRole = "AXTextArea";
  event.uiElementSubrole = "AXSubrole\nwith newline";
  event.uiElementLabel = "label";
  event.uiElementDescription = "description";
  event.uiElementValue = std::string("nul\0inside", 10);
  event.uiElementIsEditableText = true;
  event.code = "code";
  event.message = "message";
  return event;
}

std::vector<std::string> keysOf(const std::string& text) {
  std::vector<std::string> keys;
  const auto object = nlohmann::ordered_json::parse(text);
  for (const auto& [key, value] : object.items()) keys.push_back(key);
  return keys;
}

TEST(CursorEventKeyedForm, WritesOnlyThePresentFieldsInFieldOrder) {
  const auto ready = cursorEventToJson(CursorEventRecord("ready"));
  ASSERT_TRUE(ready);
  EXPECT_EQ(*ready, R"({"type":"ready"})");

  CursorEventRecord move("cursor-event");
  move.action = "MOVE";
  move.x = 10;
  move.y = 20.5;
  const auto moveText = cursorEventToJson(move);
  ASSERT_TRUE(moveText);
  EXPECT_EQ(keysOf(*moveText), (std::vector<std::string>{"type", "action", "x", "y"}));

  const auto full = cursorEventToJson(fullyEnriched());
  ASSERT_TRUE(full);
  EXPECT_EQ(keysOf(*full), (std::vector<std::string>{"type",
                                                     "action",
                                                     "x",
                                                     "y",
                                                     "button",
                                                     "clickCount",
                                                     "scrollDeltaX",
                                                     "scrollDeltaY",
                                                     "holdDurationMs",
                                                     "windowId",
                                                     "windowTitle",
                                                     "ownerName",
                                                     "bundleId",
                                                     "windowX",
                                                     "windowY",
                                                     "windowWidth",
                                                     "windowHeight",
                                                     "uiElementRole",
                                                     "uiElementSubrole",
                                                     "uiElementLabel",
                                                     "uiElementDescription",
                                                     "uiElementValue",
                                                     "uiElementIsEditableText",
                                                     "code",
                                                     "message"}));
  // Each kind keeps its JSON kind: floats stay floats even when whole, integers stay integers.
  const json parsed = json::parse(*full);
  EXPECT_TRUE(parsed["windowHeight"].is_number_float());
  EXPECT_TRUE(parsed["button"].is_number_integer());
  EXPECT_TRUE(parsed["windowId"].is_number_unsigned());
  EXPECT_TRUE(parsed["uiElementIsEditableText"].is_boolean());
  EXPECT_EQ(parsed["windowTitle"], "");  // an empty title is a value, not an absence
}

TEST(CursorEventKeyedForm, RoundTripsExactly) {
  const CursorEventRecord full = fullyEnriched();
  const auto text = cursorEventToJson(full);
  ASSERT_TRUE(text);
  const auto back = cursorEventFromJson(*text);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, full);
  EXPECT_EQ(std::signbit(*back->y), true);

  // Floats that need all seventeen digits, and a negative zero, come back bit for bit.
  CursorEventRecord awkward("cursor-event");
  awkward.x = 0.1 + 0.2;
  awkward.y = -0.0;
  awkward.holdDurationMs = std::numeric_limits<double>::max();
  awkward.scrollDeltaX = std::numeric_limits<double>::denorm_min();
  const auto awkwardBack = cursorEventFromJson(cursorEventToJson(awkward).value());
  ASSERT_TRUE(awkwardBack);
  EXPECT_EQ(*awkwardBack, awkward);
  EXPECT_TRUE(std::signbit(*awkwardBack->y));
}

TEST(CursorEventKeyedForm, RefusesToWriteWhatCannotReadBack) {
  for (double bad : {std::nan(""), std::numeric_limits<double>::infinity(),
                     -std::numeric_limits<double>::infinity()}) {
    CursorEventRecord event("cursor-event");
    event.scrollDeltaY = bad;
    EXPECT_FALSE(cursorEventToJson(event)) << bad;
  }
  CursorEventRecord brokenText("cursor-event");
  brokenText.windowTitle = "cut in the middle \xE2\x82";
  EXPECT_FALSE(cursorEventToJson(brokenText));
}

TEST(CursorEventKeyedForm, ReadsAbsentKeysAndNullsAsAbsentAndIgnoresUnknownKeys) {
  const auto onlyType = cursorEventFromJson(R"({"type":"cursor-event"})");
  ASSERT_TRUE(onlyType);
  EXPECT_EQ(*onlyType, CursorEventRecord("cursor-event"));

  const auto withNulls =
      cursorEventFromJson(R"({"type":"error","code":null,"x":null,"windowId":null,"message":"m",)"
                          R"("future":{"nested":[1,2,{"deep":true}]},"X":"case matters"})");
  ASSERT_TRUE(withNulls);
  CursorEventRecord expected("error");
  expected.message = "m";
  EXPECT_EQ(*withNulls, expected);

  // Whole numbers read as floats; any text is a kind.
  const auto wholeNumbers = cursorEventFromJson(R"({"type":"","x":3,"windowWidth":-2})");
  ASSERT_TRUE(wholeNumbers);
  EXPECT_EQ(wholeNumbers->type(), "");
  EXPECT_EQ(wholeNumbers->x, 3.0);
  EXPECT_EQ(wholeNumbers->windowWidth, -2.0);
}

TEST(CursorEventKeyedForm, MalformedInputReadsAsNoRecord) {
  const char* const rows[] = {
      "",
      "not json",
      R"({"type":"ready")",
      R"(["type","ready"])",
      R"("ready")",
      "null",
      R"({})",
      R"({"action":"MOVE"})",
      R"({"type":null})",
      R"({"type":3})",
      R"({"type":"cursor-event","x":"12"})",
      R"({"type":"cursor-event","button":1.5})",
      R"({"type":"cursor-event","button":true})",
      R"({"type":"cursor-event","button":2147483648})",
      R"({"type":"cursor-event","clickCount":-2147483649})",
      R"({"type":"cursor-event","windowId":-1})",
      R"({"type":"cursor-event","windowId":4294967296})",
      R"({"type":"cursor-event","windowId":1e3})",
      R"({"type":"cursor-event","uiElementIsEditableText":1})",
      R"({"type":"cursor-event","uiElementValue":["a"]})",
      R"({"type":"cursor-event","action":{"name":"MOVE"}})",
      "{\"type\":\"bad utf-8 \xC3\x28\"}",
      R"({"type":"cursor-event","x":1e999})",
  };
  for (const char* row : rows) EXPECT_FALSE(cursorEventFromJson(row)) << row;

  // A hostile nesting depth in an ignored key neither overflows the stack nor yields a record
  // with the bad key half-read.
  const std::string deep =
      R"({"type":"ready","junk":)" + std::string(100000, '[') + std::string(100000, ']') + "}";
  const auto deepRead = cursorEventFromJson(deep);
  ASSERT_TRUE(deepRead);
  EXPECT_EQ(*deepRead, CursorEventRecord("ready"));
  EXPECT_FALSE(cursorEventFromJson(R"({"type":"ready","junk":)" + std::string(100000, '[')));
}

TEST(CursorEventKeyedForm, APointerEventIsACursorEventRecordAndBack) {
  struct Row {
    CursorAction action;
    const char* name;
  };
  const Row rows[] = {
      {CursorAction::click, "CLICK"},
      {CursorAction::doubleClick, "DOUBLE_CLICK"},
      {CursorAction::rightClick, "RIGHT_CLICK"},
      {CursorAction::holdStart, "HOLD_START"},
      {CursorAction::holdEnd, "HOLD_END"},
      {CursorAction::drag, "DRAG"},
      {CursorAction::move, "MOVE"},
      {CursorAction::scroll, "SCROLL"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(cursorActionName(row.action), row.name);
    EXPECT_EQ(cursorActionNamed(row.name), row.action);

    CursorEvent event(row.action, 12.5, -3);
    event.clickCount = 2;
    event.bundleId = "com.example.notes";
    const CursorEventRecord record(event);
    EXPECT_EQ(record.type(), "cursor-event");
    EXPECT_EQ(record.action, row.name);
    EXPECT_EQ(record.x, 12.5);
    EXPECT_EQ(record.y, -3.0);
    EXPECT_EQ(record.clickCount, 2);
    EXPECT_EQ(record.bundleId, "com.example.notes");
    EXPECT_EQ(record.event(), event);
    const auto read = cursorEventFromJson(cursorEventToJson(record).value());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->event(), event);
  }
  EXPECT_FALSE(cursorActionNamed("double_click"));
  EXPECT_FALSE(cursorActionNamed(""));

  // Only a "cursor-event" with a known action and both coordinates holds a pointer event.
  const char* const notEvents[] = {
      R"({"type":"ready"})",
      R"({"type":"error","action":"MOVE","x":1,"y":2})",
      R"({"type":"cursor-event","x":1,"y":2})",
      R"({"type":"cursor-event","action":"MOVE","y":2})",
      R"({"type":"cursor-event","action":"MOVE","x":1})",
      R"({"type":"cursor-event","action":"WIGGLE","x":1,"y":2})",
  };
  for (const char* text : notEvents) {
    const auto read = cursorEventFromJson(text);
    ASSERT_TRUE(read) << text;
    EXPECT_FALSE(read->event()) << text;
  }
}

TEST(CursorEventKeyedForm, IntegerLimitsReadBack) {
  const auto limits = cursorEventFromJson(
      R"({"type":"cursor-event","windowId":4294967295,"button":-2147483648,"clickCount":2147483647})");
  ASSERT_TRUE(limits);
  EXPECT_EQ(limits->windowId, 4294967295u);
  EXPECT_EQ(limits->button, std::numeric_limits<int>::min());
  EXPECT_EQ(limits->clickCount, std::numeric_limits<int>::max());
}

}  // namespace
}  // namespace moxel
