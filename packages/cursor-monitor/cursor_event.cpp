// The keyed JSON form of a cursor event. One table of keys drives both directions, so a field
// cannot be written under one name and read under another; one table of names spells the
// actions.
#include "cursor-monitor/cursor_event.h"

#include <array>
#include <cmath>
#include <limits>
#include <tuple>
#include <utility>

#include <nlohmann/json.hpp>

namespace moxel {
namespace {

using Json = nlohmann::json;
using Record = CursorEventRecord;
using Details = CursorEventDetails;

constexpr std::array<std::pair<CursorAction, std::string_view>, 8> kActionNames = {{
    {CursorAction::click, "CLICK"},
    {CursorAction::doubleClick, "DOUBLE_CLICK"},
    {CursorAction::rightClick, "RIGHT_CLICK"},
    {CursorAction::holdStart, "HOLD_START"},
    {CursorAction::holdEnd, "HOLD_END"},
    {CursorAction::drag, "DRAG"},
    {CursorAction::move, "MOVE"},
    {CursorAction::scroll, "SCROLL"},
}};

// A field of the record, declared by the record itself or by the details it shares with events.
template <class Owner, class T>
struct Field {
  const char* key;
  std::optional<T> Owner::*member;
};
template <class T>
using Own = Field<Record, T>;
template <class T>
using Detail = Field<Details, T>;

// Every field but "type", in the keyed form's order; writing follows this order.
constexpr auto kFields = std::make_tuple(
    Own<std::string>{"action", &Record::action}, Own<double>{"x", &Record::x},
    Own<double>{"y", &Record::y}, Detail<int>{"button", &Details::button},
    Detail<int>{"clickCount", &Details::clickCount},
    Detail<double>{"scrollDeltaX", &Details::scrollDeltaX},
    Detail<double>{"scrollDeltaY", &Details::scrollDeltaY},
    Detail<double>{"holdDurationMs", &Details::holdDurationMs},
    Detail<std::uint32_t>{"windowId", &Details::windowId},
    Detail<std::string>{"windowTitle", &Details::windowTitle},
    Detail<std::string>{"ownerName", &Details::ownerName},
    Detail<std::string>{"bundleId", &Details::bundleId},
    Detail<double>{"windowX", &Details::windowX}, Detail<double>{"windowY", &Details::windowY},
    Detail<double>{"windowWidth", &Details::windowWidth},
    Detail<double>{"windowHeight", &Details::windowHeight},
    Detail<std::string>{"uiElementRole", &Details::uiElementRole},
    Detail<std::string>{"uiElementSubrole", &Details::uiElementSubrole},
    Detail<std::string>{"uiElementLabel", &Details::uiElementLabel},
    Detail<std::string>{"uiElementDescription", &Details::uiElementDescription},
    Detail<std::string>{"uiElementValue", &Details::uiElementValue},
    Detail<bool>{"uiElementIsEditableText", &Details::uiElementIsEditableText},
    Own<std::string>{"code", &Record::code}, Own<std::string>{"message", &Record::message});

template <class F>
void forEachField(F&& f) {
  std::apply([&](const auto&... field) { (f(field), ...); }, kFields);
}

// Reads one value of the field's kind; absent when the JSON value has another kind or does not
// fit. Numbers written without a fraction still read as floats.
template <class T>
std::optional<T> readValue(const Json& value) {
  if constexpr (std::is_same_v<T, std::string>) {
    if (value.is_string()) return value.get<std::string>();
  } else if constexpr (std::is_same_v<T, bool>) {
    if (value.is_boolean()) return value.get<bool>();
  } else if constexpr (std::is_same_v<T, double>) {
    if (value.is_number()) return value.get<double>();
  } else {
    static_assert(std::is_integral_v<T>);
    if (value.is_number_unsigned()) {
      const auto n = value.get<std::uint64_t>();
      if (n <= static_cast<std::uint64_t>(std::numeric_limits<T>::max())) return static_cast<T>(n);
    } else if (value.is_number_integer()) {
      const auto n = value.get<std::int64_t>();
      if (n >= static_cast<std::int64_t>(std::numeric_limits<T>::min()) &&
          n <= static_cast<std::int64_t>(std::numeric_limits<T>::max())) {
        return static_cast<T>(n);
      }
    }
  }
  return std::nullopt;
}

}  // namespace

std::string_view cursorActionName(CursorAction action) {
  for (const auto& [known, name] : kActionNames) {
    if (known == action) return name;
  }
  return "MOVE";
}

std::optional<CursorAction> cursorActionNamed(std::string_view name) {
  for (const auto& [action, known] : kActionNames) {
    if (known == name) return action;
  }
  return std::nullopt;
}

CursorEventRecord::CursorEventRecord(const CursorEvent& event)
    : CursorEventDetails(event),
      action(std::string(cursorActionName(event.action))),
      x(event.x),
      y(event.y),
      type_(kCursorEvent) {}

std::optional<CursorEvent> CursorEventRecord::event() const {
  if (type_ != kCursorEvent || !action || !x || !y) return std::nullopt;
  const std::optional<CursorAction> known = cursorActionNamed(*action);
  if (!known) return std::nullopt;
  CursorEvent event(*known, *x, *y);
  static_cast<CursorEventDetails&>(event) = *this;
  return event;
}

std::optional<std::string> cursorEventToJson(const CursorEventRecord& event) {
  // An ordered object keeps the keys in field order, which makes the text stable to compare.
  nlohmann::ordered_json object = nlohmann::ordered_json::object();
  object["type"] = event.type();
  bool representable = true;
  forEachField([&](const auto& field) {
    const auto& value = event.*(field.member);
    if (!value) return;
    if constexpr (std::is_same_v<std::decay_t<decltype(*value)>, double>) {
      if (!std::isfinite(*value)) representable = false;
    }
    object[field.key] = *value;
  });
  if (!representable) return std::nullopt;
  try {
    return object.dump();
  } catch (const nlohmann::json::exception&) {
    return std::nullopt;  // a text that is not valid UTF-8
  }
}

std::optional<CursorEventRecord> cursorEventFromJson(std::string_view json) {
  const Json root = Json::parse(json, nullptr, /*allow_exceptions=*/false);
  if (root.is_discarded() || !root.is_object()) return std::nullopt;
  const auto type = root.find("type");
  if (type == root.end() || !type->is_string()) return std::nullopt;

  CursorEventRecord event(type->get<std::string>());
  bool ok = true;
  forEachField([&](const auto& field) {
    const auto found = root.find(field.key);
    if (!ok || found == root.end() || found->is_null()) return;
    using T = typename std::decay_t<decltype(event.*(field.member))>::value_type;
    auto value = readValue<T>(*found);
    if (!value) {
      ok = false;
      return;
    }
    event.*(field.member) = std::move(value);
  });
  if (!ok) return std::nullopt;
  return event;
}

}  // namespace moxel
