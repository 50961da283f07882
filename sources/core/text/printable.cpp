// Decoding goes through the one UTF-8 decoder, so "well-formed" means here what it means for
// every other reader of outside text.
#include "core/text/printable.h"

#include <cstdio>

#include "core/text/utf8.h"

namespace moxel {

namespace {

void appendEscape(const char* format, unsigned value, std::string& out) {
  char escaped[8];
  std::snprintf(escaped, sizeof escaped, format, value);
  out += escaped;
}

}  // namespace

std::string printable(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t index = 0;
  while (index < text.size()) {
    const auto byte = static_cast<unsigned char>(text[index]);
    if (byte < 0x80) {
      ++index;
      if (byte == '\t') {
        out += "\\t";
      } else if (byte == '\r') {
        out += "\\r";
      } else if (byte == '\n') {
        out += "\\n";
      } else if (byte < 0x20 || byte == 0x7F) {
        appendEscape("\\x%02X", byte, out);
      } else {
        out += char(byte);
      }
      continue;
    }
    const std::size_t start = index;
    const char32_t codePoint = decodeUtf8(text, index);
    if (codePoint == kReplacementCharacter && index - start == 1) {
      // A byte that starts no well-formed sequence; a raw 0x9B among them is a C1 CSI to a
      // terminal that reads 8-bit controls.
      appendEscape("\\x%02X", byte, out);
    } else if (codePoint >= 0x80 && codePoint <= 0x9F) {
      appendEscape("\\u%04X", unsigned(codePoint), out);
    } else {
      out.append(text.substr(start, index - start));
    }
  }
  return out;
}

}  // namespace moxel
