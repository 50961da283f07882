// Text as it may be shown on a terminal. Whatever the program prints comes in part from outside
// (scenario files, file names, other applications, note text), and a terminal acts on the
// control characters in it: ESC recolours or moves the cursor, BEL rings, a C1 CSI starts an
// escape sequence, a line break or tab splits what was one line. Every line the program prints
// goes through here, so none of that reaches the terminal.
#pragma once

#include <string>
#include <string_view>

namespace moxel {

// `text` with the bytes a terminal would act on written as escapes: a tab, a carriage return
// and a line feed as \t, \r and \n, other C0 controls and DEL as \xNN, the C1 controls
// (U+0080–U+009F) as \uNNNN, and every byte that does not belong to well-formed UTF-8 as \xNN.
// Printable ASCII and valid non-ASCII characters are kept as they are, a backslash too, so what
// comes out passes through again unchanged: a line escaped part by part and then as a whole is
// escaped once.
std::string printable(std::string_view text);

}  // namespace moxel
