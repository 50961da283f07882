// Escaping works on code points so that a multi-byte character is copied whole and a broken
// sequence cannot leave half a character in front of the closing quote.
#include "kit/apple_script_literal.h"

#include <cstdint>

#include "core/text/utf8.h"

namespace moxel {

namespace {

bool needsCharacterId(std::uint32_t code) {
  return code < 0x20 || code == 0x7F || (code >= 0x80 && code <= 0x9F) || code == 0x2028 ||
         code == 0x2029;
}

}  // namespace

std::string appleScriptStringLiteral(std::string_view text) {
  std::string out = "\"";
  bool joined = false;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t next = at;
    const std::uint32_t code = decodeUtf8(text, next);
    const std::size_t length = next - at;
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
