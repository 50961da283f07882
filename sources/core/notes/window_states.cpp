// The window-state file is rewritten with every save; when it cannot be decoded the store keeps
// the entries that can still be read instead of starting over with none.
#include "core/notes/window_states.h"

#include <cmath>
#include <nlohmann/json.hpp>
#include <optional>

namespace moxel {
namespace {

using nlohmann::json;

std::optional<double> finite(const json& value) {
  if (!value.is_number()) return std::nullopt;
  const double number = value.get<double>();
  if (!std::isfinite(number)) return std::nullopt;
  return number;
}

std::optional<Rect> decodeFrame(const json& value) {
  if (!value.is_array() || value.size() != 2) return std::nullopt;
  const json& origin = value[0];
  const json& size = value[1];
  if (!origin.is_array() || origin.size() != 2 || !size.is_array() || size.size() != 2)
    return std::nullopt;
  const auto x = finite(origin[0]), y = finite(origin[1]);
  const auto width = finite(size[0]), height = finite(size[1]);
  if (!x || !y || !width || !height) return std::nullopt;
  return Rect{*x, *y, *width, *height};
}

std::optional<WindowState> decodeState(const json& value) {
  if (!value.is_object()) return std::nullopt;
  const auto frame = value.find("frame");
  const auto isOpen = value.find("isOpen");
  if (frame == value.end() || isOpen == value.end() || !isOpen->is_boolean()) return std::nullopt;
  const auto rect = decodeFrame(*frame);
  if (!rect) return std::nullopt;
  return WindowState{*rect, isOpen->get<bool>()};
}

// Adds one entry; false when it cannot be read.
bool add(WindowStates& states, const json& key, const json& value) {
  if (!key.is_string()) return false;
  const auto id = Uuid::parse(key.get<std::string>());
  const auto state = decodeState(value);
  if (!id || !state) return false;
  states[*id] = *state;
  return true;
}

// The end of the JSON value that opens at `at`: the matching close of an object or array,
// skipping strings. npos when it does not close.
std::size_t valueEnd(std::string_view text, std::size_t at) {
  int depth = 0;
  bool inString = false;
  for (std::size_t i = at; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      if (c == '\\')
        ++i;
      else if (c == '"')
        inString = false;
      continue;
    }
    if (c == '"')
      inString = true;
    else if (c == '{' || c == '[')
      ++depth;
    else if (c == '}' || c == ']') {
      if (--depth == 0) return i + 1;
      if (depth < 0) return std::string_view::npos;
    }
  }
  return std::string_view::npos;
}

// A damaged file: every `"<id>": {...}` whose object still parses.
void salvage(std::string_view text, WindowStates& states) {
  std::size_t at = 0;
  while ((at = text.find('"', at)) != std::string_view::npos) {
    const std::size_t close = text.find('"', at + 1);
    if (close == std::string_view::npos) return;
    const auto id = Uuid::parse(text.substr(at + 1, close - at - 1));
    if (!id) {
      at = close + 1;
      continue;
    }
    std::size_t value = close + 1;
    while (value < text.size() &&
           (text[value] == ' ' || text[value] == ':' || text[value] == '\n' ||
            text[value] == '\t' || text[value] == '\r'))
      ++value;
    if (value >= text.size() || text[value] != '{') {
      at = close + 1;
      continue;
    }
    const std::size_t end = valueEnd(text, value);
    if (end == std::string_view::npos) return;
    const json parsed = json::parse(text.substr(value, end - value), nullptr, false);
    if (!parsed.is_discarded()) {
      if (const auto state = decodeState(parsed)) states[*id] = *state;
    }
    at = end;
  }
}

}  // namespace

std::string encodeWindowStates(const WindowStates& states) {
  json object = json::object();
  for (const auto& [id, state] : states) {
    object[id.string()] = {
        {"frame", {{state.frame.x, state.frame.y}, {state.frame.width, state.frame.height}}},
        {"isOpen", state.isOpen}};
  }
  return object.dump(-1, ' ', false, json::error_handler_t::replace);
}

DecodedWindowStates decodeWindowStates(std::string_view text) {
  DecodedWindowStates decoded;
  const json parsed = json::parse(text, nullptr, false);
  if (parsed.is_discarded()) {
    decoded.intact = false;
    salvage(text, decoded.states);
    return decoded;
  }
  if (parsed.is_object()) {
    for (const auto& [key, value] : parsed.items()) {
      if (!add(decoded.states, json(key), value)) decoded.intact = false;
    }
  } else if (parsed.is_array() && parsed.size() % 2 == 0) {
    // The other encoding of a map: id and record alternating.
    for (std::size_t i = 0; i < parsed.size(); i += 2) {
      if (!add(decoded.states, parsed[i], parsed[i + 1])) decoded.intact = false;
    }
  } else {
    decoded.intact = false;
  }
  return decoded;
}

}  // namespace moxel
