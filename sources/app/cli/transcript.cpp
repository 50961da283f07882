// A line is stamped when it is complete, which is when the system finished saying it, and
// escaped as a whole, so nothing in it reaches the terminal as a control. A value that may hold
// a line break is escaped where it is written, so that it stays on its line.
#include "app/cli/transcript.h"

#include <cstdio>
#include <string_view>

#include "core/text/printable.h"

namespace moxel::cli {

Transcript::Transcript(std::ostream& destination)
    : std::ostream(static_cast<std::streambuf*>(this)), out_(destination) {}

Transcript::~Transcript() {
  if (!pending_.empty()) emitLine();
}

int Transcript::overflow(int c) {
  if (c == std::char_traits<char>::eof()) return std::char_traits<char>::not_eof(c);
  if (c == '\n')
    emitLine();
  else
    pending_ += char(c);
  return c;
}

// Whole pieces at a time: a long line costs an append, not a call for each of its bytes.
std::streamsize Transcript::xsputn(const char* text, std::streamsize count) {
  std::string_view rest(text, static_cast<std::size_t>(count));
  for (std::size_t lineEnd = rest.find('\n'); lineEnd != std::string_view::npos;
       lineEnd = rest.find('\n')) {
    pending_ += rest.substr(0, lineEnd);
    emitLine();
    rest.remove_prefix(lineEnd + 1);
  }
  pending_ += rest;
  return count;
}

int Transcript::sync() {
  out_.flush();
  return 0;
}

void Transcript::emitLine() {
  const double seconds = clock_ ? clock_() : 0;
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "[%9.3f] ", seconds);
  out_ << stamp << printable(pending_) << '\n';
  pending_.clear();
}

}  // namespace moxel::cli
