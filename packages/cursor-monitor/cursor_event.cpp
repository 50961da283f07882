// The keyed JSON form of a cursor event. One table of keys drives both directions, so a field
// cannot be written under one name and read under another.
#include "cursor-monitor/cursor_event.h"

#include <cmath>
#include <limits>
#include <tuple>

#include <nlohmann/json.hpp>

namespace moxel {
namespace {

using Json = nlohmann::json;

template <class T>
struct Field {
  const char* key;
  std::optional<T> CursorEvent::*member;
};

// Every field but "type", in the order the record declares them; writing follows this order.
constexpr auto kFields = std::make_tuple(
    Field<std::string>{"action", &CursorEvent::action}, Field<double>{"x", &CursorEvent::x},
    Field<double>{"y", &CursorEvent::y}, Field<int>{"button", &CursorEvent::button},
    Field<int>{"clickCount", &CursorEvent::clickCount},
    Field<double>{"scrollDeltaX", &CursorEvent::scrollDeltaX},
    Field<double>{"scrollDeltaY", &CursorEvent::scrollDeltaY},
    Field<double>{"holdDurationMs", &CursorEvent::holdDurationMs},
    Field<std::uint32_t>{"windowId", &CursorEvent::windowId},
    Field<std::string>{"windowTitle", &CursorEvent::windowTitle},
    Field<std::string>{"ownerName", &CursorEvent::ownerName},
    Field<std::string>{"bundleId", &CursorEvent::bundleId},
    Field<double>{"windowX", &CursorEvent::windowX},
    Field<double>{"windowY", &CursorEvent::windowY},
    Field<double>{"windowWidth", &CursorEvent::windowWidth},
    Field<double>{"windowHeight", &CursorEvent::windowHeight},
    Field<std::string>{"uiElementRole", &CursorEvent::uiElementRole},
    Field<std::string>{"uiElementSubrole", &CursorEvent::uiElementSubrole},
    Field<std::string>{"uiElementLabel", &CursorEvent::uiElementLabel},
    Field<std::string>{"uiElementDescription", &CursorEvent::uiElementDescription},
    Field<std::string>{"uiElementValue", &CursorEvent::uiElementValue},
    Field<bool>{"uiElementIsEditableText", &CursorEvent::uiElementIsEditableText},
    Field<std::string>{"code", &CursorEvent::code},
    Field<std::string>{"message", &CursorEvent::message});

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

std::optional<std::string> cursorEventToJson(const CursorEvent& event) {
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

std::optional<CursorEvent> cursorEventFromJson(std::string_view json) {
  const Json root = Json::parse(json, nullptr, /*allow_exceptions=*/false);
  if (root.is_discarded() || !root.is_object()) return std::nullopt;
  const auto type = root.find("type");
  if (type == root.end() || !type->is_string()) return std::nullopt;

  CursorEvent event(type->get<std::string>());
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
