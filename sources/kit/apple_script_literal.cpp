// Escaping works on code points so that a multi-byte character is copied whole and a broken
// sequence cannot leave half a character in front of the closing quote.
#include "kit/apple_script_literal.h"

#include <cstdint>

namespace moxel {

namespace {

// Decodes one UTF-8 sequence at `at`; an invalid one counts as U+FFFD of one byte.
std::uint32_t nextCodePoint(std::string_view text, std::size_t at, std::size_t& length) {
  constexpr std::uint32_t kReplacement = 0xFFFD;
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  length = 1;
  if (lead < 0x80) return lead;
  std::size_t extra = 0;
  std::uint32_t code = 0;
  std::uint32_t minimum = 0;
  if ((lead & 0xE0) == 0xC0) {
    extra = 1, code = lead & 0x1F, minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2, code = lead & 0x0F, minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3, code = lead & 0x07, minimum = 0x10000;
  } else {
    return kReplacement;
  }
  if (at + extra >= text.size()) return kReplacement;
  for (std::size_t i = 1; i <= extra; ++i) {
    const unsigned char next = byte(at + i);
    if ((next & 0xC0) != 0x80) return kReplacement;
    code = (code << 6) | (next & 0x3F);
  }
  if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
    return kReplacement;
  }
  length = extra + 1;
  return code;
}

bool needsCharacterId(std::uint32_t code) {
  return code < 0x20 || code == 0x7F || (code >= 0x80 && code <= 0x9F) || code == 0x2028 ||
         code == 0x2029;
}

}  // namespace

std::string appleScriptStringLiteral(std::string_view text) {
  std::string out = "\"";
  bool joined = false;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t length = 1;
    const std::uint32_t code = nextCodePoint(text, at, length);
    switch (code) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case 0xFFFD:  // also what a broken sequence reads as, so written out rather than copied
        out += "\xEF\xBF\xBD";
        break;
      default:
        if (needsCharacterId(code)) {
          out += "\" & (character id " + std::to_string(code) + ") & \"";
          joined = true;
        } else {
          out.append(text.substr(at, length));
        }
    }
    at += length;
  }
  out += '"';
  return joined ? "(" + out + ")" : out;
}

}  // namespace moxel
