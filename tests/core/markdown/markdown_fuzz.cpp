// Any bytes as a note's body, styled as it is typed: the runs cover the text, one after another,
// each different from the one before; styling again after an edit gives what styling from
// scratch gives; and Return anywhere in a line either breaks it, continues its list with a new
// line, or ends the list, never anything else.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/markdown/list_continuation.h"
#include "core/markdown/markdown_styler.h"
#include "core/text/utf8.h"

namespace {

using namespace moxel;

void checkRuns(const std::vector<MarkdownRun>& runs, std::size_t length) {
  std::int32_t at = 0;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    if (runs[i].start != at || runs[i].length <= 0) std::abort();
    if (i > 0 && runs[i].attributes == runs[i - 1].attributes) std::abort();
    at += runs[i].length;
  }
  if (static_cast<std::size_t>(at) != length) std::abort();
}

void checkReturn(std::u16string_view lineToCaret) {
  const ListContinuation result = continueList(lineToCaret);
  switch (result.kind) {
    case ListContinuation::Kind::newline:
    case ListContinuation::Kind::endList:
      if (!result.insertion.empty()) std::abort();
      break;
    case ListContinuation::Kind::continueList:
      if (result.insertion.empty() || result.insertion.front() != u'\n') std::abort();
      if (result.insertion.find(u'\n', 1) != std::u16string::npos) std::abort();
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Kept from input to input, as an editor keeps its styler: what it caches must not leak from
  // one text into the next.
  static MarkdownStyler styler;
  FuzzedDataProvider input(data, size);
  const auto removeAt = input.ConsumeIntegral<std::uint16_t>();
  const auto removeCount = input.ConsumeIntegralInRange<std::uint16_t>(0, 64);
  const std::u16string inserted = toUtf16(input.ConsumeRandomLengthString(64));
  const std::u16string text = toUtf16(input.ConsumeRemainingBytesAsString());

  std::vector<MarkdownRun> runs = styler.style(text);
  checkRuns(runs, text.size());
  for (const std::u16string& target : styler.imageTargets(text))
    if (text.find(target) == std::u16string::npos) std::abort();

  // One edit, as typing, pasting or deleting makes it.
  const std::size_t at = text.empty() ? 0 : removeAt % (text.size() + 1);
  const std::size_t removed = std::min<std::size_t>(removeCount, text.size() - at);
  std::u16string edited = text;
  edited.replace(at, removed, inserted);
  const TextEdit edit{static_cast<std::int32_t>(at), static_cast<std::int32_t>(removed),
                      static_cast<std::int32_t>(inserted.size())};
  const TextEdit touched = styler.restyle(edited, runs, edit);
  if (touched.location < 0 || touched.location + touched.newLength > std::int32_t(edited.size()))
    std::abort();
  checkRuns(runs, edited.size());
  if (runs != styler.style(edited)) std::abort();

  // Return at every place of the first lines.
  std::size_t lineStart = 0;
  for (int line = 0; line < 16 && lineStart <= edited.size(); ++line) {
    std::size_t lineEnd = edited.find(u'\n', lineStart);
    if (lineEnd == std::u16string::npos) lineEnd = edited.size();
    for (std::size_t caret = lineStart; caret <= lineEnd && caret - lineStart < 64; ++caret)
      checkReturn(std::u16string_view(edited).substr(lineStart, caret - lineStart));
    lineStart = lineEnd + 1;
  }
  return 0;
}
