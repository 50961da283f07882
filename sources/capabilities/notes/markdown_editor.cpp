// Restyling follows every change inside the change notification, before the owner hears of it,
// and only over the lines the change touched: the whole note is never restyled per keystroke.
#include "capabilities/notes/markdown_editor.h"

#include <algorithm>

#include "core/markdown/list_continuation.h"
#include "kit/ui/theme.h"

namespace moxel {
namespace {

FontWeight fontWeight(MarkdownWeight weight) {
  switch (weight) {
    case MarkdownWeight::medium:
      return FontWeight::medium;
    case MarkdownWeight::semibold:
      return FontWeight::semibold;
    case MarkdownWeight::regular:
      break;
  }
  return FontWeight::regular;
}

Color color(MarkdownColor c) {
  switch (c) {
    case MarkdownColor::muted:
      return Theme::muted;
    case MarkdownColor::mark:
      return Theme::muted.opacity(0.5);
    case MarkdownColor::accent:
      return Theme::accent;
    case MarkdownColor::faintMark:
      return Theme::muted.opacity(0.3);
    case MarkdownColor::text:
      break;
  }
  return Theme::text;
}

}  // namespace

StyledAttributes noteTextAttributes(const MarkdownAttributes& markdown) {
  StyledAttributes a;
  a.font = Theme::font(markdown.font.size, fontWeight(markdown.font.weight));
  a.monospace = markdown.font.monospace;
  a.foreground = color(markdown.color);
  if (markdown.codeBackground) a.background = Theme::slate.opacity(0.07);
  a.obliqueness = markdown.obliqueness;
  a.strikethrough = markdown.strikethrough;
  a.link = markdown.link;
  if (!a.link.empty()) {
    a.foreground = Theme::accent;
    a.underline = true;
  }
  a.lineSpacing = markdownLineSpacing;
  a.paragraphSpacing = markdownParagraphSpacing;
  return a;
}

MarkdownEditor::MarkdownEditor(TextClipboard& clipboard) : view_(clipboard) {
  view_.setTypingAttributes(noteTextAttributes(MarkdownStyler::base()));
  view_.onChange = [this](TextChange change) { changed(change); };
  view_.onCommand = [this](TextCommand command) { return handle(command); };
}

void MarkdownEditor::update(const std::u16string& text) {
  if (text == view_.string()) return;
  view_.setString(text);
  restyleAll();
}

bool MarkdownEditor::doubleClick(std::int32_t index) {
  if (!onDoubleClick) return false;
  const std::optional<std::u16string> inserted = onDoubleClick();
  if (!inserted) return false;
  const std::u16string& s = view_.string();
  index = std::clamp(index, 0, static_cast<std::int32_t>(s.size()));
  std::u16string text;
  if (index > 0 && s[static_cast<std::size_t>(index - 1)] != u'\n') text += u'\n';
  text += *inserted;
  if (index < static_cast<std::int32_t>(s.size()) && s[static_cast<std::size_t>(index)] != u'\n')
    text += u'\n';
  view_.insertText(text, {index, 0});
  return true;
}

bool MarkdownEditor::handle(TextCommand command) {
  if (command != TextCommand::insertNewline) return false;
  const StyledRange selection = view_.selection();
  if (selection.length > 0) return false;
  const std::u16string& s = view_.string();
  std::int32_t lineStart = selection.location;
  while (lineStart > 0 && s[static_cast<std::size_t>(lineStart - 1)] != u'\n') --lineStart;
  const ListContinuation next = continueList(
      std::u16string_view(s).substr(static_cast<std::size_t>(lineStart),
                                    static_cast<std::size_t>(selection.location - lineStart)));
  switch (next.kind) {
    case ListContinuation::Kind::newline:
      return false;
    case ListContinuation::Kind::endList:
      view_.insertText(u"", {lineStart, selection.location - lineStart});
      return true;
    case ListContinuation::Kind::continueList:
      view_.insertText(next.insertion, {selection.location, 0});
      return true;
  }
  return false;
}

void MarkdownEditor::changed(TextChange change) {
  // Only the touched lines are styled; the storage keeps the rest, moved by the edit.
  const TextEdit restyled = MarkdownStyler::touchedLines(
      view_.string(), {change.location, change.oldLength, change.newLength});
  const std::int32_t from = restyled.location, to = restyled.location + restyled.newLength;
  std::vector<StyledRun> runs;
  for (const MarkdownRun& r : styler_.styleLines(view_.string(), from, to))
    runs.push_back({r.start - from, r.length, noteTextAttributes(r.attributes)});
  view_.storage().setRuns({from, to - from}, runs);
  view_.setTypingAttributes(noteTextAttributes(MarkdownStyler::base()));
  if (onEdit) onEdit(change, restyled);
  if (onTextChange) onTextChange(view_.string());
}

void MarkdownEditor::restyleAll() {
  const std::vector<MarkdownRun> styled = styler_.style(view_.string());
  std::vector<StyledRun> runs;
  runs.reserve(styled.size());
  for (const MarkdownRun& r : styled)
    runs.push_back({r.start, r.length, noteTextAttributes(r.attributes)});
  view_.storage().setRuns({0, view_.storage().length()}, runs);
  view_.setTypingAttributes(noteTextAttributes(MarkdownStyler::base()));
}

}  // namespace moxel
