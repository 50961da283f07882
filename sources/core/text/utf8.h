// UTF-8 and UTF-16 conversions, the one place where bytes become code points. Text read from
// outside (other applications, scenario files, defaults) may hold broken UTF-8; every function
// here reads each byte that does not start a well-formed sequence as one U+FFFD, so what comes
// out is always valid and nothing after a bad byte is lost.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace moxel {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// Decodes the code point that starts at byte `index` and moves `index` past it. A malformed or
// overlong sequence, an encoded surrogate or a value past U+10FFFF consumes one byte and reads
// as U+FFFD. `index` must be less than `text.size()`.
char32_t decodeUtf8(std::string_view text, std::size_t& index);

// Appends `codePoint` as UTF-8; a surrogate or a value past U+10FFFF appends U+FFFD.
void appendUtf8(char32_t codePoint, std::string& out);

// True when `text` is well-formed UTF-8 throughout.
bool isValidUtf8(std::string_view text);

// `text` with every bad byte replaced by U+FFFD; valid text comes back unchanged.
std::string validUtf8(std::string_view text);

// The code points of `text`, bad bytes read as U+FFFD.
std::u32string toUtf32(std::string_view text);

std::u16string toUtf16(std::string_view text);

// UTF-16 back to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string toUtf8(std::u16string_view text);
std::string toUtf8(std::u32string_view text);

// Decodes the code point at UTF-16 `index` and moves `index` past it (a pair counts as one;
// an unpaired surrogate reads as U+FFFD). `index` must be less than `text.size()`.
char32_t decodeUtf16(std::u16string_view text, std::size_t& index);

// How many UTF-16 code units `text` takes once its bad bytes are replaced.
std::size_t utf16Length(std::string_view text);

// The byte offset in `text` where UTF-16 index `utf16Index` falls, for moving between an
// editor's UTF-16 positions and UTF-8 storage. An index inside a surrogate pair or past the end
// rounds forward to the end of that code point or of the text.
std::size_t utf8OffsetOfUtf16Index(std::string_view text, std::size_t utf16Index);

// The UTF-16 index of byte offset `byteOffset` (rounded forward to a code point start).
std::size_t utf16IndexOfUtf8Offset(std::string_view text, std::size_t byteOffset);

}  // namespace moxel
