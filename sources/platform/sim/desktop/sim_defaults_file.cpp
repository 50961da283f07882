// The preferences file is JSON that states each value's type, so a Boolean never comes back as a
// number and bytes never come back as text. What this system cannot read is kept as the text
// it was, since other programs share the file.
#include "platform/sim/desktop/sim_defaults_file.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <exception>
#include <limits>
#include <nlohmann/json.hpp>
#include <utility>

#include "core/text/utf8.h"

namespace moxel::sim {
namespace {

using nlohmann::json;

// How each value is written:
//   {"type": "boolean", "value": true}
//   {"type": "number",  "value": 1.5}          non-finite numbers as "nan", "inf", "-inf"
//   {"type": "text",    "value": "words"}      bytes that are not UTF-8 as {"base64": "..."}
//   {"type": "texts",   "value": ["a", "b"]}   each element written like a text
//   {"type": "data",    "value": "AAEC"}       base64
//   {"type": "date",    "value": 1700000000000000}  microseconds since 1970-01-01 UTC
// The whole file is an object of domains, each an object of keys.

constexpr char kBase64Alphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string base64Encode(const std::uint8_t* bytes, std::size_t size) {
  std::string out;
  out.reserve((size + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= size; i += 3) {
    const std::uint32_t group = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
    for (int shift = 18; shift >= 0; shift -= 6) out += kBase64Alphabet[(group >> shift) & 63];
  }
  if (const std::size_t rest = size - i; rest > 0) {
    const std::uint32_t group = (bytes[i] << 16) | (rest == 2 ? bytes[i + 1] << 8 : 0);
    out += kBase64Alphabet[(group >> 18) & 63];
    out += kBase64Alphabet[(group >> 12) & 63];
    out += rest == 2 ? kBase64Alphabet[(group >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

// Strict: anything but canonical padded base64 is refused rather than half-read.
std::optional<std::vector<std::uint8_t>> base64Decode(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  std::array<int, 256> digit{};
  digit.fill(-1);
  for (int i = 0; i < 64; ++i) digit[static_cast<unsigned char>(kBase64Alphabet[i])] = i;

  std::vector<std::uint8_t> out;
  out.reserve(text.size() / 4 * 3);
  for (std::size_t i = 0; i < text.size(); i += 4) {
    const bool last = i + 4 == text.size();
    const int padding = last ? (text[i + 3] == '=') + (text[i + 2] == '=') : 0;
    if (padding == 1 && text[i + 2] == '=') return std::nullopt;
    std::uint32_t group = 0;
    for (int k = 0; k < 4; ++k) {
      const int d = k >= 4 - padding ? 0 : digit[static_cast<unsigned char>(text[i + k])];
      if (d < 0) return std::nullopt;
      group = (group << 6) | std::uint32_t(d);
    }
    // Bits under the padding must be zero, or two texts would decode to the same bytes.
    if ((padding == 1 && (group & 0xFF) != 0) || (padding == 2 && (group & 0xFFFF) != 0)) {
      return std::nullopt;
    }
    out.push_back(std::uint8_t(group >> 16));
    if (padding < 2) out.push_back(std::uint8_t(group >> 8));
    if (padding < 1) out.push_back(std::uint8_t(group));
  }
  return out;
}

json textToJson(const std::string& text) {
  // Strict UTF-8, the rule the JSON writer applies; a text that fails it is kept as bytes
  // instead of being mangled.
  if (isValidUtf8(text)) return text;
  return json{
      {"base64", base64Encode(reinterpret_cast<const std::uint8_t*>(text.data()), text.size())}};
}

std::optional<std::string> textFromJson(const json& node) {
  if (node.is_string()) return node.get<std::string>();
  if (node.is_object() && node.size() == 1 && node.contains("base64") &&
      node["base64"].is_string()) {
    if (auto bytes = base64Decode(node["base64"].get_ref<const std::string&>())) {
      return std::string(bytes->begin(), bytes->end());
    }
  }
  return std::nullopt;
}

json numberToJson(double number) {
  if (std::isnan(number)) return "nan";
  if (std::isinf(number)) return number > 0 ? "inf" : "-inf";
  return number;
}

std::optional<double> numberFromJson(const json& node) {
  if (node.is_number()) return node.get<double>();
  if (node == "nan") return std::numeric_limits<double>::quiet_NaN();
  if (node == "inf") return std::numeric_limits<double>::infinity();
  if (node == "-inf") return -std::numeric_limits<double>::infinity();
  return std::nullopt;
}

json valueToJson(const DefaultsValue& value) {
  struct Visitor {
    json operator()(bool b) const { return {{"type", "boolean"}, {"value", b}}; }
    json operator()(double n) const { return {{"type", "number"}, {"value", numberToJson(n)}}; }
    json operator()(const std::string& s) const {
      return {{"type", "text"}, {"value", textToJson(s)}};
    }
    json operator()(const std::vector<std::string>& list) const {
      json items = json::array();
      for (const auto& s : list) items.push_back(textToJson(s));
      return {{"type", "texts"}, {"value", std::move(items)}};
    }
    json operator()(const DefaultsData& d) const {
      return {{"type", "data"}, {"value", base64Encode(d.data(), d.size())}};
    }
    json operator()(Date date) const {
      return {{"type", "date"}, {"value", std::int64_t(date.time_since_epoch().count())}};
    }
  };
  return std::visit(Visitor{}, value);
}

// Absent when the entry is not one of the shapes above.
std::optional<DefaultsValue> valueFromJson(const json& entry) {
  if (!entry.is_object() || !entry.contains("type") || !entry.contains("value")) {
    return std::nullopt;
  }
  const json& type = entry["type"];
  const json& v = entry["value"];
  if (type == "boolean") {
    if (v.is_boolean()) return v.get<bool>();
  } else if (type == "number") {
    if (auto n = numberFromJson(v)) return *n;
  } else if (type == "text") {
    if (auto s = textFromJson(v)) return std::move(*s);
  } else if (type == "texts") {
    if (!v.is_array()) return std::nullopt;
    std::vector<std::string> list;
    for (const auto& item : v) {
      auto s = textFromJson(item);
      if (!s) return std::nullopt;
      list.push_back(std::move(*s));
    }
    return list;
  } else if (type == "data") {
    if (v.is_string()) {
      if (auto bytes = base64Decode(v.get_ref<const std::string&>())) return std::move(*bytes);
    }
  } else if (type == "date") {
    // The reader keeps non-negative integers unsigned; past the range of a Date they are not one.
    const bool fits =
        v.is_number_unsigned()
            ? v.get<std::uint64_t>() <= std::uint64_t(std::numeric_limits<std::int64_t>::max())
            : v.is_number_integer();
    if (fits) return Date{std::chrono::microseconds{v.get<std::int64_t>()}};
  }
  return std::nullopt;
}

}  // namespace

DefaultsFileReading readDefaultsFile(std::string_view text) {
  DefaultsFileReading reading;
  try {
    // Dropping the reader's own exceptions keeps an error deep in a nested value from
    // escaping; a document that does not parse as a whole comes back "discarded".
    const json root = json::parse(text, nullptr, false);
    if (root.is_discarded()) {
      reading.problem = "not JSON";
      return reading;
    }
    if (!root.is_object()) {
      reading.problem = "not an object of domains";
      return reading;
    }
    DefaultsFileContents contents;
    for (const auto& [domainName, entries] : root.items()) {
      if (!entries.is_object()) {
        contents.keptDomains.emplace(domainName, entries.dump());
        reading.skipped.push_back(domainName);
        continue;
      }
      DefaultsDomain domain;
      for (const auto& [key, entry] : entries.items()) {
        if (auto value = valueFromJson(entry)) {
          domain.emplace(key, std::move(*value));
        } else {
          contents.keptEntries[domainName].emplace(key, entry.dump());
          reading.skipped.push_back(std::string(domainName).append(": ").append(key));
        }
      }
      if (!domain.empty()) contents.domains.emplace(domainName, std::move(domain));
    }
    reading.contents = std::move(contents);
  } catch (const std::exception& error) {
    reading = {};
    reading.problem = error.what();
  }
  return reading;
}

std::string writeDefaultsFile(const DefaultsFileContents& contents) {
  json root = json::object();
  for (const auto& [domainName, text] : contents.keptDomains) {
    // Read back from text this reader wrote itself, so it always parses.
    root[domainName] = json::parse(text, nullptr, false);
  }
  for (const auto& [domainName, entries] : contents.keptEntries) {
    if (entries.empty()) continue;
    json& domain = root[domainName];
    if (!domain.is_object()) domain = json::object();
    for (const auto& [key, text] : entries) domain[key] = json::parse(text, nullptr, false);
  }
  for (const auto& [domainName, domain] : contents.domains) {
    json& entries = root[domainName];
    if (!entries.is_object()) entries = json::object();
    for (const auto& [key, value] : domain) entries[key] = valueToJson(value);
  }
  // Names are the program's own and normally UTF-8; one that is not must not stop the write.
  return root.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

}  // namespace moxel::sim
