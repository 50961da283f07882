// The preferences file is JSON that states each value's type, so a Boolean never comes back as a
// number and bytes never come back as text. What this system cannot read is kept as the text
// it was, since other programs share the file. The file is walked by a scanner of our own that
// knows where each value lies in the text: the JSON library refuses a whole document over one
// number past the range of a double, and respells what it reads, so it only ever sees one
// value's text at a time.
#include "platform/sim/desktop/sim_defaults_file.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <exception>
#include <limits>
#include <nlohmann/json.hpp>
#include <set>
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

// Where the values of a JSON document lie in its text. It checks the grammar as the JSON
// library does (strict UTF-8, paired surrogate escapes) but takes any number the grammar
// allows, and it keeps its own stack, so no nesting depth can exhaust the call stack.
class JsonScanner {
 public:
  explicit JsonScanner(std::string_view text) : text_(text) {}

  // The end of the value that starts at `at` (after any whitespace), or npos when no value
  // starts there or it breaks the grammar.
  std::size_t skipValue(std::size_t at) const {
    enum class Next { value, valueOrEnd, keyOrEnd, key, colon, commaOrEnd };
    std::vector<char> open;
    Next next = Next::value;
    std::size_t i = at;
    while (true) {
      i = skipSpace(i);
      if (i >= text_.size()) return std::string_view::npos;
      const char c = text_[i];
      bool ended = false;
      switch (next) {
        case Next::valueOrEnd:
          if (c == ']') {
            open.pop_back();
            ++i;
            ended = true;
            break;
          }
          [[fallthrough]];
        case Next::value:
          if (c == '{' || c == '[') {
            open.push_back(c);
            next = c == '{' ? Next::keyOrEnd : Next::valueOrEnd;
            ++i;
            continue;
          }
          i = skipScalar(i);
          ended = true;
          break;
        case Next::keyOrEnd:
          if (c == '}') {
            open.pop_back();
            ++i;
            ended = true;
            break;
          }
          [[fallthrough]];
        case Next::key:
          i = c == '"' ? skipString(i) : std::string_view::npos;
          next = Next::colon;
          break;
        case Next::colon:
          if (c != ':') return std::string_view::npos;
          ++i;
          next = Next::value;
          continue;
        case Next::commaOrEnd:
          if (c == ',') {
            next = open.back() == '{' ? Next::key : Next::value;
            ++i;
            continue;
          }
          if (c != (open.back() == '{' ? '}' : ']')) return std::string_view::npos;
          open.pop_back();
          ++i;
          ended = true;
          break;
      }
      if (i == std::string_view::npos) return i;
      if (ended) {
        if (open.empty()) return i;
        next = Next::commaOrEnd;
      }
    }
  }

  std::size_t skipSpace(std::size_t i) const {
    while (i < text_.size() &&
           (text_[i] == ' ' || text_[i] == '\t' || text_[i] == '\n' || text_[i] == '\r'))
      ++i;
    return i;
  }

  // The members of the object whose "{" is at `at`, each as its key's text (quotes included)
  // and its value's; the object must have passed skipValue.
  struct Member {
    std::string_view key;
    std::string_view value;
  };
  std::vector<Member> members(std::size_t at) const {
    std::vector<Member> found;
    std::size_t i = skipSpace(at + 1);
    while (i < text_.size() && text_[i] == '"') {
      const std::size_t keyEnd = skipString(i);
      const std::size_t valueStart = skipSpace(skipSpace(keyEnd) + 1);
      const std::size_t valueEnd = skipValue(valueStart);
      found.push_back(
          {text_.substr(i, keyEnd - i), text_.substr(valueStart, valueEnd - valueStart)});
      i = skipSpace(valueEnd);
      if (i < text_.size() && text_[i] == ',') i = skipSpace(i + 1);
    }
    return found;
  }

 private:
  std::size_t skipScalar(std::size_t i) const {
    const char c = text_[i];
    if (c == '"') return skipString(i);
    if (c == '-' || (c >= '0' && c <= '9')) return skipNumber(i);
    for (const std::string_view word : {"true", "false", "null"})
      if (text_.substr(i, word.size()) == word) return i + word.size();
    return std::string_view::npos;
  }

  std::size_t digits(std::size_t i) const {
    while (i < text_.size() && text_[i] >= '0' && text_[i] <= '9') ++i;
    return i;
  }

  std::size_t skipNumber(std::size_t i) const {
    if (text_[i] == '-') ++i;
    if (i >= text_.size()) return std::string_view::npos;
    if (text_[i] == '0') {
      ++i;
    } else {
      const std::size_t end = digits(i);
      if (end == i) return std::string_view::npos;
      i = end;
    }
    if (i < text_.size() && text_[i] == '.') {
      const std::size_t end = digits(i + 1);
      if (end == i + 1) return std::string_view::npos;
      i = end;
    }
    if (i < text_.size() && (text_[i] == 'e' || text_[i] == 'E')) {
      ++i;
      if (i < text_.size() && (text_[i] == '+' || text_[i] == '-')) ++i;
      const std::size_t end = digits(i);
      if (end == i) return std::string_view::npos;
      i = end;
    }
    return i;
  }

  // The four hex digits of a \u escape at `i`, or -1.
  long hexAt(std::size_t i) const {
    if (i + 4 > text_.size()) return -1;
    long value = 0;
    for (std::size_t k = i; k < i + 4; ++k) {
      const char c = text_[k];
      const int digit = c >= '0' && c <= '9'   ? c - '0'
                        : c >= 'a' && c <= 'f' ? c - 'a' + 10
                        : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                               : -1;
      if (digit < 0) return -1;
      value = value * 16 + digit;
    }
    return value;
  }

  std::size_t skipString(std::size_t i) const {
    const std::size_t start = ++i;
    while (i < text_.size()) {
      const unsigned char c = static_cast<unsigned char>(text_[i]);
      if (c == '"') {
        // Escapes are ASCII, so the raw bytes are UTF-8 exactly when the text they spell is.
        if (!isValidUtf8(text_.substr(start, i - start))) return std::string_view::npos;
        return i + 1;
      }
      if (c < 0x20) return std::string_view::npos;
      if (c != '\\') {
        ++i;
        continue;
      }
      if (i + 1 >= text_.size()) return std::string_view::npos;
      const char escaped = text_[i + 1];
      if (escaped != 'u') {
        if (std::string_view("\"\\/bfnrt").find(escaped) == std::string_view::npos)
          return std::string_view::npos;
        i += 2;
        continue;
      }
      const long unit = hexAt(i + 2);
      if (unit < 0 || (unit >= 0xDC00 && unit <= 0xDFFF)) return std::string_view::npos;
      i += 6;
      if (unit >= 0xD800 && unit <= 0xDBFF) {
        // A high surrogate counts only with its low half right after it.
        if (text_.substr(i, 2) != "\\u") return std::string_view::npos;
        const long low = hexAt(i + 2);
        if (low < 0xDC00 || low > 0xDFFF) return std::string_view::npos;
        i += 6;
      }
    }
    return std::string_view::npos;
  }

  std::string_view text_;
};

}  // namespace

DefaultsFileReading readDefaultsFile(std::string_view text) {
  DefaultsFileReading reading;
  try {
    // A byte order mark is read past, as the JSON library does.
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    const JsonScanner scanner(text);
    const std::size_t start = scanner.skipSpace(0);
    const std::size_t end = scanner.skipValue(start);
    if (end == std::string_view::npos || scanner.skipSpace(end) != text.size()) {
      reading.problem = "not JSON";
      return reading;
    }
    if (text[start] != '{') {
      reading.problem = "not an object of domains";
      return reading;
    }
    // A key's text is valid JSON, so the library reads every one.
    const auto name = [](std::string_view key) {
      return json::parse(key, nullptr, false).get<std::string>();
    };
    DefaultsFileContents contents;
    // The last of two members with one name wins, as in the JSON library.
    for (const auto& [domainKey, domainText] : scanner.members(start)) {
      const std::string domainName = name(domainKey);
      contents.keptDomains.erase(domainName);
      contents.keptEntries.erase(domainName);
      contents.domains.erase(domainName);
      contents.readTexts.erase(domainName);
      if (!domainText.starts_with('{')) {
        contents.keptDomains.emplace(domainName, domainText);
        continue;
      }
      DefaultsDomain domain;
      auto& kept = contents.keptEntries[domainName];
      auto& read = contents.readTexts[domainName];
      for (const auto& [entryKey, entryText] :
           scanner.members(std::size_t(domainText.data() - text.data()))) {
        std::string key = name(entryKey);
        domain.erase(key);
        kept.erase(key);
        read.erase(key);
        // Discarded only for a number past the range of a double: a value that cannot be used.
        const json entry = json::parse(entryText, nullptr, false);
        if (auto value = entry.is_discarded() ? std::nullopt : valueFromJson(entry)) {
          read.emplace(key, entryText);
          domain.emplace(std::move(key), std::move(*value));
        } else {
          kept.emplace(std::move(key), entryText);
        }
      }
      if (kept.empty()) contents.keptEntries.erase(domainName);
      if (read.empty()) contents.readTexts.erase(domainName);
      if (!domain.empty()) contents.domains.emplace(domainName, std::move(domain));
    }
    // In the order of the names, domains and their entries alike.
    std::set<std::string_view> names;
    for (const auto& [domainName, domainText] : contents.keptDomains) names.insert(domainName);
    for (const auto& [domainName, entries] : contents.keptEntries) names.insert(domainName);
    for (const std::string_view domainName : names) {
      if (contents.keptDomains.contains(domainName)) reading.skipped.emplace_back(domainName);
      if (const auto kept = contents.keptEntries.find(domainName);
          kept != contents.keptEntries.end())
        for (const auto& [key, entryText] : kept->second)
          reading.skipped.push_back(std::string(domainName).append(": ").append(key));
    }
    reading.contents = std::move(contents);
  } catch (const std::exception& error) {
    reading = {};
    reading.problem = error.what();
  }
  return reading;
}

std::string writeDefaultsFile(const DefaultsFileContents& contents) {
  // Names are the program's own and normally UTF-8; one that is not must not stop the write.
  const auto quoted = [](const std::string& name) {
    return json(name).dump(-1, ' ', false, json::error_handler_t::replace);
  };
  // Each value as the JSON library would write it two levels down, or the text it was read
  // from; a domain kept unread as it was.
  std::map<std::string, std::string, std::less<>> domainTexts;
  for (const auto& [domainName, text] : contents.keptDomains) domainTexts[domainName] = text;
  std::map<std::string, std::map<std::string, std::string, std::less<>>, std::less<>> entryTexts;
  for (const auto& [domainName, entries] : contents.keptEntries)
    for (const auto& [key, text] : entries) entryTexts[domainName][key] = text;
  for (const auto& [domainName, domain] : contents.domains) {
    auto& texts = entryTexts[domainName];
    const auto read = contents.readTexts.find(domainName);
    for (const auto& [key, value] : domain) {
      if (read != contents.readTexts.end()) {
        if (const auto was = read->second.find(key); was != read->second.end()) {
          texts[key] = was->second;
          continue;
        }
      }
      std::string text;
      for (const char c : valueToJson(value).dump(2, ' ', false, json::error_handler_t::replace))
        text += c == '\n' ? std::string("\n    ") : std::string(1, c);
      texts[key] = std::move(text);
    }
  }
  for (const auto& [domainName, entries] : entryTexts) {
    if (entries.empty() && contents.domains.find(domainName) == contents.domains.end()) continue;
    std::string text = "{";
    for (const auto& [key, entry] : entries)
      text += (text.size() > 1 ? ",\n    " : "\n    ") + quoted(key) + ": " + entry;
    text += entries.empty() ? "}" : "\n  }";
    domainTexts[domainName] = std::move(text);
  }
  if (domainTexts.empty()) return "{}\n";
  std::string file = "{";
  for (const auto& [domainName, text] : domainTexts)
    file += (file.size() > 1 ? ",\n  " : "\n  ") + quoted(domainName) + ": " + text;
  return file + "\n}\n";
}

}  // namespace moxel::sim
