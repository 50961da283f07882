// What reaches a terminal: each control it would act on shows as an escape, and every
// character a person reads stays as it was.
#include "core/text/printable.h"

#include <gtest/gtest.h>

#include <string>

namespace moxel {
namespace {

TEST(Printable, EscapesWhatATerminalWouldActOnAndKeepsTheRest) {
  struct Row {
    const char* name;
    std::string in;
    std::string out;
  };
  const Row rows[] = {
      {"plain ascii", "file left: home/a.png", "file left: home/a.png"},
      {"tab, return and line feed", "a\tb\r\nc", "a\\tb\\r\\nc"},
      {"escape sequence and bell", "\x1b]0;title\x07\x1b[31m", "\\x1B]0;title\\x07\\x1B[31m"},
      {"nul and other C0", std::string("a\0b\x01\x1f", 5), "a\\x00b\\x01\\x1F"},
      {"delete", "a\x7f", "a\\x7F"},
      {"raw C1 bytes",
       "\x9b"
       "31m\x80\x9f",
       "\\x9B31m\\x80\\x9F"},
      {"C1 code points",
       "\xC2\x9B"
       "31m\xC2\x80\xC2\x9F",
       "\\u009B31m\\u0080\\u009F"},
      {"first character past C1 kept", "\xC2\xA0nbsp", "\xC2\xA0nbsp"},
      {"truncated sequence", "ok\xE2\x82", "ok\\xE2\\x82"},
      {"overlong slash", "\xC0\xAF", "\\xC0\\xAF"},
      {"encoded surrogate", "\xED\xA0\x80", "\\xED\\xA0\\x80"},
      {"valid non-ascii kept",
       "Caf\xC3\xA9 \xE2\x80\x9Cnote\xE2\x80\x9D \xF0\x9F\x98\x80 \xE2\x8C\x98",
       "Caf\xC3\xA9 \xE2\x80\x9Cnote\xE2\x80\x9D \xF0\x9F\x98\x80 \xE2\x8C\x98"},
      {"replacement character kept", "\xEF\xBF\xBD", "\xEF\xBF\xBD"},
      {"backslash kept", "C:\\x41", "C:\\x41"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(printable(row.in), row.out);
    // What comes out is already printable: escaping it again changes nothing.
    EXPECT_EQ(printable(row.out), row.out);
  }
}

}  // namespace
}  // namespace moxel
