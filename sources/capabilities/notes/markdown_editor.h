// The writing surface of a note: an editable text whose Markdown is styled while it is typed,
// that continues lists on Return, takes the editing shortcuts itself (the application has no
// Edit menu to route them) and, on a double-click, asks its owner for text to put on a line of
// its own at the clicked spot. Every change reaches the owner at once, so the note's text and
// what the editor shows never disagree.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/markdown/markdown_styler.h"
#include "ui/text/text_view.h"

namespace moxel {

// The look of a styled run in the notes' theme; the editor's link look (accent, underline)
// included.
StyledAttributes noteTextAttributes(const MarkdownAttributes& markdown);

class MarkdownEditor {
 public:
  explicit MarkdownEditor(TextClipboard& clipboard);

  TextView& textView() { return view_; }
  const TextView& textView() const { return view_; }
  const std::u16string& text() const { return view_.string(); }

  // The binding's write: the whole text after every edit, styled already.
  std::function<void(const std::u16string&)> onTextChange;
  // The same edit told by place, before `onTextChange`, for an owner that keeps what it made of
  // the text line by line: the units that changed, and the whole lines around them whose
  // styling may have changed (positions in the text after the edit).
  std::function<void(TextChange change, TextEdit restyled)> onEdit;
  // Asked on a double-click for text to insert; absent, or answering nothing, leaves the
  // double-click to select a word.
  std::function<std::optional<std::u16string>()> onDoubleClick;

  // The binding's value from outside: replaces the text and restyles it when it differs;
  // when equal the selection stays.
  void update(const std::u16string& text);

  // A double-click at text index `index`. True when the owner's text was inserted there; false
  // when the click should select a word as usual.
  bool doubleClick(std::int32_t index);

 private:
  bool handle(TextCommand command);
  void changed(TextChange change);
  void restyleAll();

  TextView view_;
  MarkdownStyler styler_;
};

}  // namespace moxel
