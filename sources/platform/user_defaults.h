// Preferences: typed values under keys, in the application's own domain and in other
// programs' domains (the system screenshot tool keeps its settings in "com.apple.screencapture").
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/date.h"

namespace moxel {

using DefaultsData = std::vector<std::uint8_t>;
using DefaultsValue =
    std::variant<bool, double, std::string, std::vector<std::string>, DefaultsData, Date>;

class UserDefaults {
 public:
  // The application's own domain.
  static constexpr std::string_view kStandard = "com.moxel.dazuvu";
  // The system screenshot tool's domain.
  static constexpr std::string_view kScreenCapture = "com.apple.screencapture";

  virtual ~UserDefaults() = default;

  virtual std::optional<DefaultsValue> value(std::string_view key,
                                             std::string_view domain = kStandard) const = 0;
  virtual void set(std::string_view key, DefaultsValue value,
                   std::string_view domain = kStandard) = 0;
  virtual void remove(std::string_view key, std::string_view domain = kStandard) = 0;

  // Typed reads: absent when the key is missing or holds another type.
  std::optional<bool> boolean(std::string_view key, std::string_view domain = kStandard) const {
    return as<bool>(key, domain);
  }
  std::optional<double> number(std::string_view key, std::string_view domain = kStandard) const {
    return as<double>(key, domain);
  }
  std::optional<std::string> text(std::string_view key, std::string_view domain = kStandard) const {
    return as<std::string>(key, domain);
  }
  std::optional<std::vector<std::string>> texts(std::string_view key,
                                                std::string_view domain = kStandard) const {
    return as<std::vector<std::string>>(key, domain);
  }
  std::optional<DefaultsData> data(std::string_view key,
                                   std::string_view domain = kStandard) const {
    return as<DefaultsData>(key, domain);
  }
  std::optional<Date> date(std::string_view key, std::string_view domain = kStandard) const {
    return as<Date>(key, domain);
  }
  // A Boolean read the way preferences are usually read: false when missing; a number counts
  // as true when it is not 0.
  bool flag(std::string_view key, std::string_view domain = kStandard) const {
    const auto v = value(key, domain);
    if (!v) return false;
    if (const auto* b = std::get_if<bool>(&*v)) return *b;
    if (const auto* n = std::get_if<double>(&*v)) return *n != 0;
    return false;
  }

 private:
  template <typename T>
  std::optional<T> as(std::string_view key, std::string_view domain) const {
    auto v = value(key, domain);
    if (!v) return std::nullopt;
    if (auto* typed = std::get_if<T>(&*v)) return std::move(*typed);
    return std::nullopt;
  }
};

}  // namespace moxel
