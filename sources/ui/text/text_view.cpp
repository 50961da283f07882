// Edits are recorded as replacements with the characters and runs they removed and inserted,
// so undo and redo are the same replacement run the other way. Consecutive typed characters,
// and consecutive deletions backwards, coalesce into one step as the platform's text view does.
#include "ui/text/text_view.h"

#include <algorithm>

namespace moxel {
namespace {

bool isHighSurrogate(char16_t c) {
  return c >= 0xD800 && c <= 0xDBFF;
}
bool isLowSurrogate(char16_t c) {
  return c >= 0xDC00 && c <= 0xDFFF;
}

}  // namespace

void TextView::setString(std::u16string_view text) {
  storage_.replace({0, storage_.length()}, text, typingAttributes_);
  selection_ = {storage_.length(), 0};
  undoStack_.clear();
  redoStack_.clear();
  lastCoalesce_ = Coalesce::none;
}

void TextView::setSelection(StyledRange range) {
  const std::int32_t n = storage_.length();
  const std::int32_t location = std::clamp(range.location, 0, n);
  selection_ = {location, std::clamp(range.length, 0, n - location)};
  lastCoalesce_ = Coalesce::none;
}

void TextView::insertText(std::u16string_view text) {
  replace(selection_, text, selection_.length == 0 ? Coalesce::typing : Coalesce::none);
}

void TextView::insertText(std::u16string_view text, StyledRange range) {
  replace(range, text, Coalesce::none);
}

void TextView::doCommand(TextCommand command) {
  if (onCommand && onCommand(command)) return;
  const std::int32_t n = storage_.length();
  switch (command) {
    case TextCommand::insertNewline:
      replace(selection_, u"\n", Coalesce::none);
      break;
    case TextCommand::insertTab:
      insertText(u"\t");
      break;
    case TextCommand::deleteBackward:
      if (selection_.length > 0) {
        replace(selection_, u"", Coalesce::none);
      } else if (selection_.location > 0) {
        const std::int32_t from = previousBoundary(selection_.location);
        replace({from, selection_.location - from}, u"", Coalesce::deletingBackward);
      }
      break;
    case TextCommand::deleteForward:
      if (selection_.length > 0) {
        replace(selection_, u"", Coalesce::none);
      } else if (selection_.location < n) {
        const std::int32_t to = nextBoundary(selection_.location);
        replace({selection_.location, to - selection_.location}, u"", Coalesce::none);
      }
      break;
    case TextCommand::moveLeft:
      setSelection(
          {selection_.length > 0 ? selection_.location : previousBoundary(selection_.location), 0});
      break;
    case TextCommand::moveRight:
      setSelection(
          {selection_.length > 0 ? selection_.end() : nextBoundary(selection_.location), 0});
      break;
    case TextCommand::moveLeftAndModifySelection: {
      const std::int32_t from = previousBoundary(selection_.location);
      setSelection({from, selection_.end() - from});
      break;
    }
    case TextCommand::moveRightAndModifySelection:
      setSelection({selection_.location, nextBoundary(selection_.end()) - selection_.location});
      break;
    case TextCommand::moveToBeginningOfLine: {
      std::int32_t at = selection_.location;
      while (at > 0 && string()[static_cast<std::size_t>(at - 1)] != u'\n') --at;
      setSelection({at, 0});
      break;
    }
    case TextCommand::moveToEndOfLine: {
      std::int32_t at = selection_.end();
      while (at < n && string()[static_cast<std::size_t>(at)] != u'\n') ++at;
      setSelection({at, 0});
      break;
    }
  }
}

void TextView::selectAll() {
  setSelection({0, storage_.length()});
}

void TextView::copy() {
  if (selection_.length == 0) return;
  clipboard_.writePlainText(std::u16string_view(string()).substr(
      static_cast<std::size_t>(selection_.location), static_cast<std::size_t>(selection_.length)));
}

void TextView::cut() {
  if (selection_.length == 0) return;
  copy();
  replace(selection_, u"", Coalesce::none);
}

void TextView::pasteAsPlainText() {
  const std::optional<std::u16string> text = clipboard_.readPlainText();
  if (!text) return;
  replace(selection_, *text, Coalesce::none);
}

void TextView::undo() {
  if (undoStack_.empty()) return;
  Edit edit = std::move(undoStack_.back());
  undoStack_.pop_back();
  apply(edit.location, static_cast<std::int32_t>(edit.inserted.size()), edit.removed,
        edit.removedRuns, edit.selectionBefore);
  redoStack_.push_back(std::move(edit));
}

void TextView::redo() {
  if (redoStack_.empty()) return;
  Edit edit = std::move(redoStack_.back());
  redoStack_.pop_back();
  apply(edit.location, static_cast<std::int32_t>(edit.removed.size()), edit.inserted,
        edit.insertedRuns, edit.selectionAfter);
  undoStack_.push_back(std::move(edit));
}

bool TextView::performKeyEquivalent(KeyModifiers modifiers, std::u16string_view key,
                                    bool isFirstResponder) {
  if (!isFirstResponder || key.size() != 1) return false;
  char16_t c = key[0];
  if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  const KeyModifiers command{.command = true};
  const KeyModifiers shiftCommand{.shift = true, .command = true};
  if (modifiers == command) {
    switch (c) {
      case u'c':
        copy();
        return true;
      case u'x':
        cut();
        return true;
      case u'v':
        pasteAsPlainText();
        return true;
      case u'a':
        selectAll();
        return true;
      case u'z':
        undo();
        return true;
      default:
        return false;
    }
  }
  if (modifiers == shiftCommand && c == u'z') {
    redo();
    return true;
  }
  return false;
}

void TextView::replace(StyledRange range, std::u16string_view text, Coalesce coalesce) {
  const std::int32_t n = storage_.length();
  const std::int32_t location = std::clamp(range.location, 0, n);
  range = {location, std::clamp(range.length, 0, n - location)};
  if (range.length == 0 && text.empty()) return;

  Edit edit;
  edit.location = range.location;
  edit.removed = string().substr(static_cast<std::size_t>(range.location),
                                 static_cast<std::size_t>(range.length));
  edit.removedRuns = storage_.runsIn(range);
  edit.inserted = std::u16string(text);
  if (!text.empty())
    edit.insertedRuns = {{0, static_cast<std::int32_t>(text.size()), typingAttributes_}};
  edit.selectionBefore = range;
  edit.selectionAfter = {range.location + static_cast<std::int32_t>(text.size()), 0};

  // A typed character right after the last typed one, or a deletion right before the last
  // deleted one, joins the step before it.
  Edit* last = undoStack_.empty() ? nullptr : &undoStack_.back();
  const bool joinsTyping =
      coalesce == Coalesce::typing && lastCoalesce_ == Coalesce::typing && last &&
      range.length == 0 &&
      last->location + static_cast<std::int32_t>(last->inserted.size()) == range.location;
  const bool joinsDeleting = coalesce == Coalesce::deletingBackward &&
                             lastCoalesce_ == Coalesce::deletingBackward && last &&
                             last->inserted.empty() && range.end() == last->location;

  apply(range.location, range.length, text, edit.insertedRuns, edit.selectionAfter);
  redoStack_.clear();
  if (joinsTyping) {
    last->inserted += edit.inserted;
    last->insertedRuns =
        storage_.runsIn({last->location, static_cast<std::int32_t>(last->inserted.size())});
    last->selectionAfter = edit.selectionAfter;
  } else if (joinsDeleting) {
    last->removed = edit.removed + last->removed;
    std::vector<StyledRun> runs = edit.removedRuns;
    for (StyledRun r : last->removedRuns) {
      r.start += range.length;
      runs.push_back(r);
    }
    last->removedRuns = std::move(runs);
    last->location = range.location;
    last->selectionAfter = edit.selectionAfter;
  } else {
    undoStack_.push_back(std::move(edit));
  }
  lastCoalesce_ = coalesce;
}

void TextView::apply(std::int32_t location, std::int32_t oldLength, std::u16string_view text,
                     const std::vector<StyledRun>& runs, StyledRange selection) {
  storage_.replace({location, oldLength}, text, typingAttributes_);
  const auto newLength = static_cast<std::int32_t>(text.size());
  if (!runs.empty()) storage_.setRuns({location, newLength}, runs);
  selection_ = selection;
  lastCoalesce_ = Coalesce::none;
  if (onChange) onChange({location, oldLength, newLength});
}

std::int32_t TextView::previousBoundary(std::int32_t index) const {
  if (index <= 0) return 0;
  const std::u16string& s = string();
  std::int32_t at = index - 1;
  if (at > 0 && isLowSurrogate(s[static_cast<std::size_t>(at)]) &&
      isHighSurrogate(s[static_cast<std::size_t>(at - 1)]))
    --at;
  return at;
}

std::int32_t TextView::nextBoundary(std::int32_t index) const {
  const std::int32_t n = storage_.length();
  if (index >= n) return n;
  const std::u16string& s = string();
  std::int32_t at = index + 1;
  if (at < n && isHighSurrogate(s[static_cast<std::size_t>(index)]) &&
      isLowSurrogate(s[static_cast<std::size_t>(at)]))
    ++at;
  return at;
}

}  // namespace moxel
