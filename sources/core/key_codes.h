// The platform's virtual key codes and the names the system reads and writes for them, in one
// table: scenarios name keys by it, the simulated keyboard and applications and the screenshot
// tool's keys test against its codes, and synthesized presses send them.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace moxel {

// Positions on the keyboard, not characters, so V is 9 on every layout; the names are those of
// the US layout.
namespace key_code {
inline constexpr std::int64_t a = 0;
inline constexpr std::int64_t s = 1;
inline constexpr std::int64_t d = 2;
inline constexpr std::int64_t f = 3;
inline constexpr std::int64_t h = 4;
inline constexpr std::int64_t g = 5;
inline constexpr std::int64_t z = 6;
inline constexpr std::int64_t x = 7;
inline constexpr std::int64_t c = 8;
inline constexpr std::int64_t v = 9;
inline constexpr std::int64_t b = 11;
inline constexpr std::int64_t q = 12;
inline constexpr std::int64_t w = 13;
inline constexpr std::int64_t e = 14;
inline constexpr std::int64_t r = 15;
inline constexpr std::int64_t y = 16;
inline constexpr std::int64_t t = 17;
inline constexpr std::int64_t digit1 = 18;
inline constexpr std::int64_t digit2 = 19;
inline constexpr std::int64_t digit3 = 20;
inline constexpr std::int64_t digit4 = 21;
inline constexpr std::int64_t digit6 = 22;
inline constexpr std::int64_t digit5 = 23;
inline constexpr std::int64_t equal = 24;
inline constexpr std::int64_t digit9 = 25;
inline constexpr std::int64_t digit7 = 26;
inline constexpr std::int64_t minus = 27;
inline constexpr std::int64_t digit8 = 28;
inline constexpr std::int64_t digit0 = 29;
inline constexpr std::int64_t rightBracket = 30;
inline constexpr std::int64_t o = 31;
inline constexpr std::int64_t u = 32;
inline constexpr std::int64_t leftBracket = 33;
inline constexpr std::int64_t i = 34;
inline constexpr std::int64_t p = 35;
inline constexpr std::int64_t returnKey = 36;
inline constexpr std::int64_t l = 37;
inline constexpr std::int64_t j = 38;
inline constexpr std::int64_t quote = 39;
inline constexpr std::int64_t k = 40;
inline constexpr std::int64_t semicolon = 41;
inline constexpr std::int64_t backslash = 42;
inline constexpr std::int64_t comma = 43;
inline constexpr std::int64_t slash = 44;
inline constexpr std::int64_t n = 45;
inline constexpr std::int64_t m = 46;
inline constexpr std::int64_t period = 47;
inline constexpr std::int64_t tab = 48;
inline constexpr std::int64_t space = 49;
inline constexpr std::int64_t grave = 50;
inline constexpr std::int64_t deleteKey = 51;
inline constexpr std::int64_t escape = 53;
inline constexpr std::int64_t keypadEnter = 76;
inline constexpr std::int64_t forwardDelete = 117;
inline constexpr std::int64_t leftArrow = 123;
inline constexpr std::int64_t rightArrow = 124;
inline constexpr std::int64_t downArrow = 125;
inline constexpr std::int64_t upArrow = 126;
}  // namespace key_code

struct KeyName {
  std::string_view name;
  std::int64_t code;
};

// Every key with its name, as a scenario writes it ("a", "4", "return", "left", ...).
std::span<const KeyName> keyNames();

// The key code of a name from the table; "enter" and "esc" stand for Return and Escape, and an
// upper-case letter for its key. Absent when unknown.
std::optional<std::int64_t> keyCodeNamed(std::string_view name);

}  // namespace moxel
