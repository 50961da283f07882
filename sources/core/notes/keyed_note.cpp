// One missing or mistyped field fails the whole note, so a half-read note never replaces one
// the user wrote.
#include "core/notes/keyed_note.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "core/notes/internet_date.h"

namespace moxel {
namespace {

using nlohmann::json;

std::optional<std::string> text(const json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

std::optional<Date> date(const json& object, const char* key) {
  const auto value = text(object, key);
  return value ? parseInternetDateTime(*value) : std::nullopt;
}

// An optional text: absent when the key is missing; a value of another type fails.
bool optionalText(const json& object, const char* key, std::optional<std::string>& out) {
  const auto it = object.find(key);
  if (it == object.end() || it->is_null()) return true;
  if (!it->is_string()) return false;
  out = it->get<std::string>();
  return true;
}

std::optional<NoteOrigin> origin(const json& value) {
  if (!value.is_object()) return std::nullopt;
  const auto kindText = text(value, "kind");
  const auto kind = kindText ? kindFromRawValue(*kindText) : std::nullopt;
  if (!kind) return std::nullopt;
  NoteOrigin origin;
  origin.kind = *kind;
  if (!optionalText(value, "appName", origin.appName) ||
      !optionalText(value, "bundleID", origin.bundleID) ||
      !optionalText(value, "windowTitle", origin.windowTitle) ||
      !optionalText(value, "url", origin.url))
    return std::nullopt;
  return origin;
}

std::optional<Rect> frame(const json& value) {
  if (!value.is_array() || value.size() != 2 || !value[0].is_array() || value[0].size() != 2 ||
      !value[1].is_array() || value[1].size() != 2)
    return std::nullopt;
  double numbers[4];
  const json* items[4] = {&value[0][0], &value[0][1], &value[1][0], &value[1][1]};
  for (int i = 0; i < 4; ++i) {
    if (!items[i]->is_number()) return std::nullopt;
    numbers[i] = items[i]->get<double>();
    if (!std::isfinite(numbers[i])) return std::nullopt;
  }
  return Rect{numbers[0], numbers[1], numbers[2], numbers[3]};
}

}  // namespace

std::optional<Note> decodeKeyedNote(std::string_view input) {
  const json object = json::parse(input, nullptr, false);
  if (object.is_discarded() || !object.is_object()) return std::nullopt;
  const auto idText = text(object, "id");
  const auto id = idText ? Uuid::parse(*idText) : std::nullopt;
  const auto body = text(object, "text");
  const auto createdAt = date(object, "createdAt");
  const auto updatedAt = date(object, "updatedAt");
  const auto originValue = object.find("origin");
  const auto frameValue = object.find("frame");
  const auto isOpen = object.find("isOpen");
  if (!id || !body || !createdAt || !updatedAt || originValue == object.end() ||
      frameValue == object.end() || isOpen == object.end() || !isOpen->is_boolean())
    return std::nullopt;
  const auto place = origin(*originValue);
  const auto rect = frame(*frameValue);
  if (!place || !rect) return std::nullopt;
  return Note{*id, *body, *createdAt, *updatedAt, *place, *rect, isOpen->get<bool>()};
}

}  // namespace moxel
