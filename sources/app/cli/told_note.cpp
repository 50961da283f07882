// The lines that changed lie between what the text told last and the text now start with and
// end with alike; finding them compares the two texts in blocks and counts line breaks, without
// splitting either into lines.
#include "app/cli/told_note.h"

#include <algorithm>
#include <utility>

#include "capabilities/notes/note_window.h"

namespace moxel::cli {

namespace {

std::size_t lineBreaks(std::u16string_view text) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), u'\n'));
}

// How many characters both texts start with alike.
std::size_t commonStart(std::u16string_view a, std::u16string_view b) {
  constexpr std::size_t kBlock = 1024;
  const std::size_t most = std::min(a.size(), b.size());
  std::size_t same = 0;
  while (same + kBlock <= most && a.substr(same, kBlock) == b.substr(same, kBlock)) same += kBlock;
  while (same < most && a[same] == b[same]) ++same;
  return same;
}

// How many characters both texts end with alike, at most `most`.
std::size_t commonEnd(std::u16string_view a, std::u16string_view b, std::size_t most) {
  constexpr std::size_t kBlock = 1024;
  std::size_t same = 0;
  while (same + kBlock <= most &&
         a.substr(a.size() - same - kBlock, kBlock) == b.substr(b.size() - same - kBlock, kBlock))
    same += kBlock;
  while (same < most && a[a.size() - 1 - same] == b[b.size() - 1 - same]) ++same;
  return same;
}

// The line that starts at `start`, without its line break.
std::u16string_view lineFrom(std::u16string_view text, std::size_t start) {
  const std::size_t end = text.find(u'\n', start);
  return text.substr(start, end == std::u16string_view::npos ? text.size() - start : end - start);
}

// A line of a long note, cut short when it is long itself (a pair of UTF-16 units is never cut
// in half).
std::string toldLine(std::u16string_view line) {
  if (line.size() <= ToldNote::kLongestLine) return NoteWindow::describeTextLine(line);
  std::size_t cut = ToldNote::kLongestLine;
  if (line[cut - 1] >= 0xD800 && line[cut - 1] <= 0xDBFF) --cut;
  return NoteWindow::describeTextLine(line.substr(0, cut)) + " … (" +
         std::to_string(line.size() - cut) + " more characters)";
}

// The lines of `now` that differ from `before`, from 0: the first, the last, and where the
// first starts.
struct ChangedLines {
  std::size_t first = 0;
  std::size_t last = 0;
  std::size_t firstStart = 0;
};

bool startsLine(std::u16string_view text, std::size_t at) {
  return at == 0 || text[at - 1] == u'\n';
}

ChangedLines changedLines(std::u16string_view before, std::u16string_view now) {
  const std::size_t start = commonStart(before, now);
  const std::size_t same = commonEnd(before, now, std::min(before.size(), now.size()) - start);
  const std::size_t end = now.size() - same;
  ChangedLines changed;
  changed.first = lineBreaks(now.substr(0, start));
  changed.last = changed.first + lineBreaks(now.substr(start, end - start));
  // The line the unchanged end is in changed too, unless it starts a line in both texts (lines
  // added or removed whole, or a line break added after a line).
  if (changed.last > changed.first && startsLine(now, end) &&
      startsLine(before, before.size() - same))
    --changed.last;
  changed.firstStart = start == 0 ? 0 : now.rfind(u'\n', start - 1) + 1;
  return changed;
}

}  // namespace

std::optional<ToldNote::Telling> ToldNote::tell(std::vector<std::string> around,
                                                std::u16string_view text) {
  if (told_ && around == around_ && text == text_) return std::nullopt;
  Telling telling;
  // The chip first, the text, then the rest.
  const auto rest = around.begin() + (around.empty() ? 0 : 1);
  telling.lines.assign(around.begin(), rest);
  const std::size_t lines = lineBreaks(text) + 1;
  if (lines <= kMostLinesTold && text.size() <= kMostCharactersTold) {
    telling.heading = "notes: a note window shows";
    for (std::size_t start = 0, i = 0; i < lines; ++i) {
      const std::u16string_view line = lineFrom(text, start);
      telling.lines.push_back(NoteWindow::describeTextLine(line));
      start += line.size() + 1;
    }
  } else {
    const std::size_t first = std::min(kFirstLines, lines);
    std::size_t start = 0;
    for (std::size_t i = 0; i < first; ++i) {
      const std::u16string_view line = lineFrom(text, start);
      telling.lines.push_back(toldLine(line));
      start += line.size() + 1;
    }
    telling.heading = "notes: a note window shows " + std::to_string(lines) + " lines (the first " +
                      std::to_string(first) + " told";
    if (told_ && text != text_) {
      const ChangedLines changed = changedLines(text_, text);
      telling.heading += changed.first == changed.last
                             ? ", and line " + std::to_string(changed.first + 1)
                             : ", and lines " + std::to_string(changed.first + 1) + " to " +
                                   std::to_string(changed.last + 1);
      telling.heading += ", which changed";
      // The changed lines the first lines do not show, each with its number.
      start = changed.firstStart;
      std::size_t told = 0;
      for (std::size_t i = changed.first; i <= changed.last; ++i) {
        const std::u16string_view line = lineFrom(text, start);
        start += line.size() + 1;
        if (i < first) continue;
        if (told == kMostChangedLines) {
          telling.heading += ", told up to line " + std::to_string(i);
          break;
        }
        telling.lines.push_back(std::to_string(i + 1) + " " + toldLine(line));
        ++told;
      }
    }
    telling.heading += ")";
  }
  telling.lines.insert(telling.lines.end(), rest, around.end());
  told_ = true;
  around_ = std::move(around);
  text_.assign(text);
  return telling;
}

}  // namespace moxel::cli
