// The look of a note's plain Markdown while it is typed: fonts, colours, slant, strike-through,
// a code background and link targets for runs of the text, never a changed character. The
// styles are roles (a muted colour, a dimmed marker) so the view decides the actual colours.
// Text is UTF-16 because the editor indexes it that way. No pattern crosses a line feed, so
// after an edit only the paragraphs the edit touched are styled again.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace moxel {

enum class MarkdownWeight : std::uint8_t { regular, medium, semibold };

enum class MarkdownColor : std::uint8_t {
  text,       // plain text
  muted,      // quote text, list markers, open task markers, ticked task text
  mark,       // dimmed Markdown markers and rules: muted at half strength
  accent,     // a ticked task's marker
  faintMark,  // image markup: muted at 0.3
};

struct MarkdownFont {
  double size = 14;
  MarkdownWeight weight = MarkdownWeight::regular;
  bool monospace = false;  // the system's monospaced face, for code
  friend bool operator==(const MarkdownFont&, const MarkdownFont&) = default;
};

struct MarkdownAttributes {
  MarkdownFont font{};
  MarkdownColor color = MarkdownColor::text;
  double obliqueness = 0;
  bool strikethrough = false;
  bool codeBackground = false;  // slate at 0.07 behind code
  std::string link{};           // empty when the run links nowhere
  friend bool operator==(const MarkdownAttributes&, const MarkdownAttributes&) = default;
};

// Every run is as long as possible: neighbours always differ. Runs cover the whole text.
struct MarkdownRun {
  std::int32_t start = 0;
  std::int32_t length = 0;
  MarkdownAttributes attributes{};
  friend bool operator==(const MarkdownRun&, const MarkdownRun&) = default;
};

// Line and paragraph spacing of every line, in points.
inline constexpr double markdownLineSpacing = 2;
inline constexpr double markdownParagraphSpacing = 3;

// One replacement of `oldLength` UTF-16 units at `location` by `newLength` units.
struct TextEdit {
  std::int32_t location = 0;
  std::int32_t oldLength = 0;
  std::int32_t newLength = 0;
};

class MarkdownStyler {
 public:
  MarkdownStyler();
  ~MarkdownStyler();
  MarkdownStyler(const MarkdownStyler&) = delete;
  MarkdownStyler& operator=(const MarkdownStyler&) = delete;

  // The attributes of unstyled text, and the typing attributes of the editor.
  static MarkdownAttributes base() { return {}; }

  // Styles the whole text from scratch.
  std::vector<MarkdownRun> style(std::u16string_view text);

  // The whole lines of `text` (after `edit`) that the edit touched: their styling is the only
  // one an edit can change. As an edit: the old and new lengths of those lines together.
  static TextEdit touchedLines(std::u16string_view text, TextEdit edit);

  // Styles only [from, to) of `text`, which must be whole lines: runs placed in the text,
  // covering the span end to end, the same as styling the whole text gives there.
  std::vector<MarkdownRun> styleLines(std::u16string_view text, std::int32_t from, std::int32_t to);

  // Brings `runs`, the styling of the text before `edit`, up to date with `text`, the text
  // after it, styling again only the lines the edit touched. Answers the span of `text` whose
  // styling may have changed.
  TextEdit restyle(std::u16string_view text, std::vector<MarkdownRun>& runs, TextEdit edit);

  // Targets of the note's pictures, as written, in text order.
  std::vector<std::u16string> imageTargets(std::u16string_view text);
  // Those whose markup starts within [from, to), with where it starts. An image's markup never
  // crosses a line feed, so whole lines looked at alone give what the whole text gives there.
  struct PlacedTarget {
    std::int32_t location = 0;
    std::u16string target;
    friend bool operator==(const PlacedTarget&, const PlacedTarget&) = default;
  };
  std::vector<PlacedTarget> imageTargets(std::u16string_view text, std::int32_t from,
                                         std::int32_t to);

 private:
  struct Patterns;
  std::unique_ptr<Patterns> patterns_;
};

// Whether a link target is an address a link can carry: printable ASCII without blanks, quotes,
// angle brackets or braces, and every "%" starting two hexadecimal digits.
bool isLinkableAddress(std::u16string_view target);

}  // namespace moxel
