// The kinds named as a person reads them in the log line.
#include "kit/defaults_keys.h"

#include <functional>
#include <string_view>
#include <type_traits>
#include <variant>

#include "kit/moxel_log.h"

namespace moxel {

namespace {

std::string_view kindName(DefaultsKind kind) {
  switch (kind) {
    case DefaultsKind::boolean:
    case DefaultsKind::flag:
      return "a Boolean";
    case DefaultsKind::number:
      return "a number";
    case DefaultsKind::text:
      return "text";
    case DefaultsKind::texts:
      return "a list of texts";
  }
  return "a value";
}

std::string_view kindOf(const DefaultsValue& value) {
  return std::visit(
      [](const auto& held) -> std::string_view {
        using Held = std::decay_t<decltype(held)>;
        if constexpr (std::is_same_v<Held, bool>) return "a Boolean";
        if constexpr (std::is_same_v<Held, double>) return "a number";
        if constexpr (std::is_same_v<Held, std::string>) return "text";
        if constexpr (std::is_same_v<Held, std::vector<std::string>>) return "a list of texts";
        if constexpr (std::is_same_v<Held, DefaultsData>) return "data";
        return "a date";
      },
      value);
}

}  // namespace

void append(DefaultsKeys& keys, const DefaultsKeys& more) {
  keys.insert(keys.end(), more.begin(), more.end());
}

bool holdsKind(const DefaultsValue& value, DefaultsKind kind) {
  switch (kind) {
    case DefaultsKind::boolean:
      return std::holds_alternative<bool>(value);
    case DefaultsKind::flag:
      return std::holds_alternative<bool>(value) || std::holds_alternative<double>(value);
    case DefaultsKind::number:
      return std::holds_alternative<double>(value);
    case DefaultsKind::text:
      return std::holds_alternative<std::string>(value);
    case DefaultsKind::texts:
      return std::holds_alternative<std::vector<std::string>>(value);
  }
  return false;
}

void nameMisTypedDefaults(const UserDefaults& defaults, SystemLog& log, const DefaultsKeys& keys) {
  for (const DefaultsKey& setting : keys) {
    const std::optional<DefaultsValue> value = defaults.value(setting.key);
    if (!value || holdsKind(*value, setting.kind)) continue;
    logDiagnostic(log, "user defaults: \"" + setting.key + "\" holds " +
                           std::string(kindOf(*value)) + " where " +
                           std::string(kindName(setting.kind)) + " belongs and is not used");
  }
}

}  // namespace moxel
