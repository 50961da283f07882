// The names are matched exactly: a scenario that spells a key another way gets a mistake
// pointing at it rather than some other key.
#include "core/key_codes.h"

#include <array>

namespace moxel {
namespace {

namespace kc = key_code;

constexpr std::array<KeyName, 56> kKeys{{
    {"a", kc::a},
    {"s", kc::s},
    {"d", kc::d},
    {"f", kc::f},
    {"h", kc::h},
    {"g", kc::g},
    {"z", kc::z},
    {"x", kc::x},
    {"c", kc::c},
    {"v", kc::v},
    {"b", kc::b},
    {"q", kc::q},
    {"w", kc::w},
    {"e", kc::e},
    {"r", kc::r},
    {"y", kc::y},
    {"t", kc::t},
    {"1", kc::digit1},
    {"2", kc::digit2},
    {"3", kc::digit3},
    {"4", kc::digit4},
    {"6", kc::digit6},
    {"5", kc::digit5},
    {"=", kc::equal},
    {"9", kc::digit9},
    {"7", kc::digit7},
    {"-", kc::minus},
    {"8", kc::digit8},
    {"0", kc::digit0},
    {"]", kc::rightBracket},
    {"o", kc::o},
    {"u", kc::u},
    {"[", kc::leftBracket},
    {"i", kc::i},
    {"p", kc::p},
    {"return", kc::returnKey},
    {"l", kc::l},
    {"j", kc::j},
    {"'", kc::quote},
    {"k", kc::k},
    {";", kc::semicolon},
    {"\\", kc::backslash},
    {",", kc::comma},
    {"/", kc::slash},
    {"n", kc::n},
    {"m", kc::m},
    {".", kc::period},
    {"tab", kc::tab},
    {"space", kc::space},
    {"`", kc::grave},
    {"delete", kc::deleteKey},
    {"escape", kc::escape},
    {"left", kc::leftArrow},
    {"right", kc::rightArrow},
    {"down", kc::downArrow},
    {"up", kc::upArrow},
}};

}  // namespace

std::span<const KeyName> keyNames() {
  return kKeys;
}

std::optional<std::int64_t> keyCodeNamed(std::string_view name) {
  for (const KeyName& key : kKeys) {
    if (key.name == name) return key.code;
  }
  if (name == "enter") return key_code::returnKey;
  if (name == "esc") return key_code::escape;
  if (name.size() == 1 && name[0] >= 'A' && name[0] <= 'Z') {
    const char lower = char(name[0] - 'A' + 'a');
    return keyCodeNamed(std::string_view(&lower, 1));
  }
  return std::nullopt;
}

}  // namespace moxel
