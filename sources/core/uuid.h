// Identity of cards and other things that are found again by id.
#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace moxel {

class Uuid {
 public:
  Uuid() = default;  // the nil id
  explicit Uuid(std::array<std::uint8_t, 16> bytes) : bytes_(bytes) {}

  // A version 4 id made of 128 random bits, of which it keeps 122; the randomness comes from
  // the platform's RandomSource.
  static Uuid version4(std::uint64_t high, std::uint64_t low) {
    std::array<std::uint8_t, 16> b{};
    for (int i = 0; i < 8; ++i) {
      b[i] = std::uint8_t(high >> (8 * i));
      b[8 + i] = std::uint8_t(low >> (8 * i));
    }
    b[6] = std::uint8_t((b[6] & 0x0F) | 0x40);
    b[8] = std::uint8_t((b[8] & 0x3F) | 0x80);
    return Uuid(b);
  }

  // The 8-4-4-4-12 form with hexadecimal digits in either case; absent for anything else.
  static std::optional<Uuid> parse(std::string_view text) {
    if (text.size() != 36) return std::nullopt;
    std::array<std::uint8_t, 16> b{};
    std::size_t at = 0;
    for (int i = 0; i < 16; ++i) {
      if (i == 4 || i == 6 || i == 8 || i == 10) {
        if (text[at++] != '-') return std::nullopt;
      }
      int value = 0;
      for (int nibble = 0; nibble < 2; ++nibble) {
        const char c = text[at++];
        int digit = -1;
        if (c >= '0' && c <= '9')
          digit = c - '0';
        else if (c >= 'a' && c <= 'f')
          digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
          digit = c - 'A' + 10;
        if (digit < 0) return std::nullopt;
        value = value * 16 + digit;
      }
      b[i] = std::uint8_t(value);
    }
    return Uuid(b);
  }

  const std::array<std::uint8_t, 16>& bytes() const { return bytes_; }
  bool isNil() const { return *this == Uuid{}; }

  // Upper-case 8-4-4-4-12 form.
  std::string string() const {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (int i = 0; i < 16; ++i) {
      if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
      out += kHex[bytes_[i] >> 4];
      out += kHex[bytes_[i] & 0x0F];
    }
    return out;
  }

  friend auto operator<=>(const Uuid&, const Uuid&) = default;

 private:
  std::array<std::uint8_t, 16> bytes_{};
};

}  // namespace moxel

template <>
struct std::hash<moxel::Uuid> {
  std::size_t operator()(const moxel::Uuid& id) const noexcept {
    std::size_t h = 0;
    for (auto byte : id.bytes()) h = h * 131 + byte;
    return h;
  }
};
