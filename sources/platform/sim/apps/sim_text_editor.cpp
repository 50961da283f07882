// The editor keeps no copy of its text: the field's accessibility value is the text, so a test
// or another process that writes the value through the accessibility interface edits the same
// document the keys edit.
#include "platform/sim/apps/sim_text_editor.h"

#include <algorithm>
#include <utility>

#include "core/text/utf8.h"
#include "platform/key_events.h"
#include "platform/sim/desktop/sim_desktop.h"

namespace moxel::sim {

namespace {

// What the platform's text system puts in the text where an attachment sits: U+FFFC.
constexpr std::string_view kObjectReplacement = "\xEF\xBF\xBC";
constexpr double kEditorTitleBarHeight = 28;
constexpr double kLineHeight = 18;
constexpr double kTextInset = 10;
// An attachment is shown at its own size, made smaller to fit the field and this height.
constexpr double kPictureMaxHeight = 160;
constexpr double kAttachmentGap = 4;
constexpr Size kFileIconSize{32, 32};

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end == std::string::npos ? end : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

// The caret steps over a whole code point, never into the middle of a surrogate pair.
std::int64_t nextCaret(const std::string& text, std::int64_t location) {
  std::size_t at = SimApp::utf8Offset(text, location);
  if (at >= text.size()) return location;
  return location + (decodeUtf8(text, at) > 0xFFFF ? 2 : 1);
}

std::int64_t previousCaret(const std::string& text, std::int64_t location) {
  const std::size_t end = SimApp::utf8Offset(text, location);
  if (end == 0) return 0;
  char32_t last = 0;
  for (std::size_t at = 0; at < end;) last = decodeUtf8(text, at);
  return location - (last > 0xFFFF ? 2 : 1);
}

}  // namespace

SimTextEditor::SimTextEditor(SimAppServices services, SimTextEditorConfig config)
    : SimApp(services, config.bundleIdentifier, config.name, config.frontmost),
      config_(std::move(config)) {
  openWindow(config_.window, config_.windowTitle);
  const Rect& w = config_.window;
  if (config_.multiline) {
    frame_ = config_.field.value_or(
        Rect{w.x, w.y + kEditorTitleBarHeight, w.width, w.height - kEditorTitleBarHeight});
    container_ = add(windowNode(), "AXScrollArea", frame_);
    field_ = add(container_, "AXTextArea", frame_);
  } else {
    frame_ =
        config_.field.value_or(Rect{w.x + 20, w.y + kEditorTitleBarHeight + 16, w.width - 40, 22});
    container_ = add(windowNode(), "AXGroup", frame_.insetBy(-4, -4));
    field_ = add(container_, "AXTextField", frame_);
  }
  ax_.setSettable(field_, "AXValue");
  ax_.setSettable(field_, "AXSelectedTextRange");
  set(field_, "AXFocused", true);
  const std::int64_t length = utf16Length(config_.text);
  store(config_.text, config_.selection.value_or(TextRange{length, 0}));
  focus(field_);
}

std::string SimTextEditor::text() const {
  return storedString(field_, "AXValue");
}

TextRange SimTextEditor::selection() const {
  const auto value = stored(field_, "AXSelectedTextRange");
  const TextRange* range = value ? value->get<TextRange>() : nullptr;
  const std::int64_t length = utf16Length(text());
  if (!range) return {length, 0};
  const std::int64_t location = std::clamp<std::int64_t>(range->location, 0, length);
  return {location, std::clamp<std::int64_t>(range->length, 0, length - location)};
}

void SimTextEditor::setText(const std::string& text, std::optional<TextRange> selection) {
  const std::int64_t length = utf16Length(text);
  store(text, selection.value_or(TextRange{length, 0}));
}

void SimTextEditor::select(TextRange range) {
  store(text(), range);
}

void SimTextEditor::keyDown(const InputEvent& event) {
  if (!hasFocus(field_)) return;
  if (const std::string_view typed = typedCharacters(event); !typed.empty()) {
    type(typed);
    return;
  }
  const TextRange range = selection();
  const std::int64_t length = utf16Length(text());
  if (isCommand(event, key_code::v)) {
    whenReading(config_.reads, [this] { paste(); });
  } else if (isCommand(event, key_code::a)) {
    select({0, length});
  } else if (isPlain(event, key_code::rightArrow)) {
    // A selection collapses to its end; a caret moves on by one.
    const std::int64_t caret =
        range.length > 0 ? range.location + range.length : nextCaret(text(), range.location);
    select({caret, 0});
  } else if (isPlain(event, key_code::leftArrow)) {
    const std::int64_t caret =
        range.length > 0 ? range.location : previousCaret(text(), range.location);
    select({caret, 0});
  } else if (isPlain(event, key_code::returnKey) && config_.multiline) {
    type("\n");
  }
}

void SimTextEditor::type(std::string_view typed) {
  std::string text(typed);
  // A one-line field has no line to break.
  if (!config_.multiline) std::erase(text, '\n');
  if (text.empty()) return;
  insert(text);
  tookTyping(field_, text);
}

void SimTextEditor::paste() {
  if (!hasFocus(field_)) return;
  const std::vector<std::string> types = pasteboardTypes();
  const auto image = firstOffered(types, {pasteboard_type::png, pasteboard_type::tiff});
  const bool hasText = firstOffered(types, {pasteboard_type::string}).has_value();
  const bool hasFile = firstOffered(types, {pasteboard_type::fileURL}).has_value();
  const SimImagePaste mode = config_.images;

  if (image && mode == SimImagePaste::attaches) {
    if (const PasteboardData data = read(*image); data.ok()) {
      pastedImages_.push_back(*data.bytes);
      const auto decoded = services_.imageCodec.decode(*data.bytes);
      if (decoded) {
        attach("image", decoded->image, {decoded->pointWidth, decoded->pointHeight});
      } else {
        attach("image");
      }
      ++pastes_;
    }
  } else if (hasText) {
    const PasteboardData data = read(pasteboard_type::string);
    if (data.ok()) {
      insert(std::string(data.bytes->begin(), data.bytes->end()));
      ++pastes_;
    }
  } else if (image && mode == SimImagePaste::readsAndIgnores) {
    read(*image);
  } else if (hasFile && mode != SimImagePaste::ignores) {
    const PasteboardData data = read(pasteboard_type::fileURL);
    if (data.ok() && mode == SimImagePaste::attaches) {
      const std::string url(data.bytes->begin(), data.bytes->end());
      const std::string path = pathOfFileURL(url).value_or(url);
      attach(path.substr(path.find_last_of('/') + 1));
      ++pastes_;
    }
  }
}

void SimTextEditor::insert(std::string_view utf8) {
  std::string current = text();
  const TextRange range = selection();
  const std::size_t from = utf8Offset(current, range.location);
  const std::size_t to = utf8Offset(current, range.location + range.length);
  current.replace(from, to - from, utf8);
  store(current, {range.location + utf16Length(utf8), 0});
}

void SimTextEditor::attach(std::string description, Image picture, Size pointSize) {
  const SimNodeId image = add(field_, "AXImage");
  set(image, "AXDescription", description);
  attachments_.push_back(description);
  shown_.push_back({std::move(description), std::move(picture), pointSize});
  insert(kObjectReplacement);
}

void SimTextEditor::redraw(const std::string& text) {
  SimWindowAppearance appearance;
  appearance.fill = 0xFFFFFF;
  const Rect& window = config_.window;
  const double left = frame_.x - window.x + kTextInset;
  const double width = std::max(1.0, frame_.width - 2 * kTextInset);
  double top = frame_.y - window.y + 6;
  if (!config_.multiline) {
    // A one-line field: its box, and the text on its line inside.
    appearance.marks.push_back(
        {.kind = SimWindowMark::Kind::box,
         .frame = {frame_.x - window.x, frame_.y - window.y, frame_.width, frame_.height}});
    top = frame_.y - window.y + (frame_.height - kLineHeight) / 2;
  }
  std::size_t attachment = 0;
  const auto write = [&](std::string_view words) {
    appearance.marks.push_back({.kind = SimWindowMark::Kind::text,
                                .frame = {left, top, width, kLineHeight},
                                .text = std::string(words)});
  };
  for (const std::string& line : linesOf(text)) {
    std::string_view rest = line;
    bool drewLine = false;
    while (true) {
      const std::size_t at = rest.find(kObjectReplacement);
      if (!rest.substr(0, at).empty()) {
        write(rest.substr(0, at));
        top += kLineHeight;
        drewLine = true;
      }
      if (at == std::string_view::npos) break;
      rest.remove_prefix(at + kObjectReplacement.size());
      const Attachment* shown = attachment < shown_.size() ? &shown_[attachment] : nullptr;
      ++attachment;
      if (shown && !shown->picture.isNull() && shown->pointSize.width > 0 &&
          shown->pointSize.height > 0) {
        const double fit = std::min(
            {1.0, width / shown->pointSize.width, kPictureMaxHeight / shown->pointSize.height});
        const Size size{shown->pointSize.width * fit, shown->pointSize.height * fit};
        appearance.marks.push_back({.kind = SimWindowMark::Kind::picture,
                                    .frame = {left, top, size.width, size.height},
                                    .picture = shown->picture});
        top += size.height + kAttachmentGap;
      } else {
        appearance.marks.push_back(
            {.kind = SimWindowMark::Kind::fileIcon,
             .frame = {left, top, kFileIconSize.width, kFileIconSize.height}});
        appearance.marks.push_back(
            {.kind = SimWindowMark::Kind::text,
             .frame = {left + kFileIconSize.width + 6, top, width, kFileIconSize.height},
             .text = shown ? shown->description : std::string("attachment")});
        top += kFileIconSize.height + kAttachmentGap;
      }
      drewLine = true;
    }
    if (!drewLine) top += kLineHeight;
  }
  services_.desktop.windowServer().setAppearance(windowId(), std::move(appearance));
}

void SimTextEditor::store(const std::string& text, TextRange range) {
  const std::int64_t length = utf16Length(text);
  range.location = std::clamp<std::int64_t>(range.location, 0, length);
  range.length = std::clamp<std::int64_t>(range.length, 0, length - range.location);
  const std::size_t from = utf8Offset(text, range.location);
  const std::size_t to = utf8Offset(text, range.location + range.length);
  set(field_, "AXValue", text);
  set(field_, "AXNumberOfCharacters", double(length));
  set(field_, "AXSelectedTextRange", range);
  set(field_, "AXSelectedText", text.substr(from, to - from));
  redraw(text);
}

}  // namespace moxel::sim
