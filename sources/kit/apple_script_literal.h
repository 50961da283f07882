// Text from outside (a path, an application's name or identifier) that goes into AppleScript
// source must come out as exactly that text, whatever it holds. A quote or a backslash spliced
// in raw would end the string early and let the rest be read as script.
#pragma once

#include <string>
#include <string_view>

namespace moxel {

// An AppleScript expression whose value is `text`: a string literal with quotes, backslashes,
// tabs and line breaks escaped. Other control characters (which have no escape and which the
// script system would not keep reliably inside a literal) and the Unicode line and paragraph
// separators are joined in as `(character id N)`, the whole then in parentheses so it stays one
// operand. `text` is UTF-8; a byte that is not valid UTF-8 reads as U+FFFD, since the source
// itself has to be valid text.
std::string appleScriptStringLiteral(std::string_view text);

}  // namespace moxel
