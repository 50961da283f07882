// What a note window shows and where: its parts laid out from the window's size, the text
// laid out line by line with its styles, the thumbnails of its pictures, and the card built from
// them, with what each part does for the kit window that routes the input. The same layout
// answers which character a point of the window is over.
#include "capabilities/notes/note_window.h"

#include <algorithm>
#include <cmath>

#include "capabilities/notes/note_labels.h"
#include "capabilities/notes/note_placement.h"
#include "core/flow_layout.h"
#include "core/resize_grip.h"
#include "core/text/utf8.h"
#include "kit/ui/card_shadow.h"
#include "kit/ui/theme.h"
#include "platform/key_events.h"
namespace moxel {
namespace {

constexpr double kHeaderHeight = 32;
constexpr double kFooterHeight = 26;
constexpr double kFooterBottomInset = 3;
constexpr double kTextInset = 14;
constexpr double kThumbnailSpacing = 6;
constexpr double kButtonSize = 20;
// Between the lines of the text, as drawn.
constexpr double kLineGap = markdownParagraphSpacing + markdownLineSpacing;
// The chip label's mean advance at its 11.5-point size.
constexpr double kChipAdvance = 6.2;
// The view at `frame` of the window; a tag names the node that covers exactly that frame, so
// the part is found where it is drawn.
ViewPtr placed(const ViewPtr& view, Rect frame, const std::string& tag = {}) {
  ViewPtr sized = view->frame(frame.width, frame.height);
  if (!tag.empty()) sized = sized->tagged(tag);
  return sized->padding(EdgeInsets{frame.y, frame.x, 0, 0})
      ->frame(View::Frame{.alignment = Alignment::topLeading()});
}

TextStyle styleOf(const StyledAttributes& a) {
  TextStyle style{a.font, a.foreground, 1};
  if (a.monospace) style.font.family = "monospace";
  return style;
}

// A line's text pieces, one per run, side by side.
std::vector<ViewPtr> linePieces(const std::u16string& s, const std::vector<StyledRun>& runs,
                                std::int32_t from, std::int32_t to, const StyledAttributes& base,
                                double& tallest) {
  std::vector<ViewPtr> pieces;
  tallest = base.font.size;
  for (const StyledRun& r : runs) {
    const std::int32_t a = std::max(r.start, from), b = std::min(r.start + r.length, to);
    if (a >= b) continue;
    tallest = std::max(tallest, r.attributes.font.size);
    ViewPtr piece = text(toUtf8(std::u16string_view(s).substr(static_cast<std::size_t>(a),
                                                              static_cast<std::size_t>(b - a))),
                         styleOf(r.attributes))
                        ->fixedSize();
    if (r.attributes.background)
      piece = piece->background(shape(Shape::roundedRectangle(3), {*r.attributes.background}));
    if (r.attributes.underline || r.attributes.strikethrough) {
      piece = piece->overlay(shape(Shape::rectangle(), {r.attributes.foreground})
                                 ->frame(View::Frame{.height = 1, .maxWidth = 1e9}),
                             r.attributes.underline ? Alignment::bottom() : Alignment::center());
    }
    pieces.push_back(piece);
  }
  if (pieces.empty()) pieces.push_back(text(" ", styleOf(base))->fixedSize());
  return pieces;
}

TextWeight layoutWeight(FontWeight weight) {
  switch (weight) {
    case FontWeight::medium:
      return TextWeight::medium;
    case FontWeight::semibold:
      return TextWeight::semibold;
    case FontWeight::bold:
    case FontWeight::heavy:
    case FontWeight::black:
      return TextWeight::bold;
    default:
      return TextWeight::regular;
  }
}

std::uint32_t argb(Color c) {
  const auto part = [](double v) {
    return static_cast<std::uint32_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255));
  };
  return part(c.alpha) << 24 | part(c.red) << 16 | part(c.green) << 8 | part(c.blue);
}

// The look of a run as the text layout takes it.
TextAttributes layoutAttributes(const StyledAttributes& a) {
  TextAttributes out;
  out.family = a.font.family;
  out.size = a.font.size;
  out.weight = layoutWeight(a.font.weight);
  out.monospace = a.monospace;
  out.oblique = a.obliqueness != 0;
  out.underline = a.underline;
  out.strikethrough = a.strikethrough;
  out.color = argb(a.foreground);
  return out;
}

// Line breaks of the text: the start of every line.
std::vector<std::int32_t> lineStarts(const std::u16string& s) {
  std::vector<std::int32_t> starts{0};
  for (std::size_t i = 0; i < s.size(); ++i)
    if (s[i] == u'\n') starts.push_back(static_cast<std::int32_t>(i + 1));
  return starts;
}

ViewPtr trashSymbol(Color ink) {
  return vstack(HorizontalAlignment::center, 1,
                {shape(Shape::capsule(), {ink})->frame(9, 1.3),
                 shape(Shape::roundedRectangle(1.5), {}, {Stroke{ink, 1.2, 0.6}})->frame(7, 8)});
}

ViewPtr xmarkSymbol(Color ink) {
  return zstack({}, {shape(Shape::capsule(), {ink})->frame(10, 1.4)->rotation(45),
                     shape(Shape::capsule(), {ink})->frame(10, 1.4)->rotation(-45)});
}

ViewPtr originSymbol(NoteOrigin::Kind kind, Color ink) {
  if (kind == NoteOrigin::Kind::desktop) {
    return vstack(HorizontalAlignment::center, 1,
                  {shape(Shape::roundedRectangle(1.5), {}, {Stroke{ink, 1.2, 0.6}})->frame(12, 8),
                   shape(Shape::capsule(), {ink})->frame(6, 1.2)});
  }
  return zstack({}, {shape(Shape::circle(), {}, {Stroke{ink, 1.1, 0.55}})->frame(11, 11),
                     shape(Shape::capsule(), {}, {Stroke{ink, 1.0, 0.5}})->frame(5, 11),
                     shape(Shape::rectangle(), {ink})->frame(11, 1)});
}

}  // namespace

NoteWindow::Layout NoteWindow::layout() const {
  return layoutWith(pictures());
}

NoteWindow::Layout NoteWindow::layoutWith(const std::vector<Picture>& found) const {
  const Size size = window().frame().size();
  Layout l;
  l.card = Rect{0, 0, size.width, size.height}.insetBy(noteCardMargin, noteCardMargin);
  l.header = {l.card.x, l.card.y, l.card.width, kHeaderHeight};
  const double buttonY = l.card.y + (kHeaderHeight - kButtonSize) / 2;
  l.putAwayButton = {l.card.maxX() - 8 - kButtonSize, buttonY, kButtonSize, kButtonSize};
  l.deleteButton = {l.putAwayButton.x - 6 - kButtonSize, buttonY, kButtonSize, kButtonSize};
  // The chip is as wide as its label, which the text's mean advance estimates; the rest of
  // the strip drags the window.
  const double labelWidth =
      static_cast<double>(toUtf16(model_->note().origin.label()).size()) * kChipAdvance;
  l.chip = {l.card.x + 10, l.card.y + 5,
            std::clamp(6 + 14 + 5 + labelWidth + 6, 0.0,
                       std::max(0.0, l.deleteButton.x - 4 - l.card.x - 10)),
            kHeaderHeight - 10};
  l.footer = {l.card.x, l.card.maxY() - kFooterBottomInset - kFooterHeight, l.card.width,
              kFooterHeight};
  l.grip = {l.card.maxX() - 4 - 18, l.footer.y + (kFooterHeight - 18) / 2, 18, 18};
  double bottom = l.footer.y;
  if (!found.empty()) {
    std::vector<Size> sizes;
    sizes.reserve(found.size());
    for (const Picture& p : found) sizes.push_back(p.size);
    const double width = std::max(0.0, l.card.width - 2 * kTextInset);
    const double height = flowLayoutSize(width, sizes, kThumbnailSpacing).height;
    l.thumbnails = {l.card.x + kTextInset, l.footer.y - 4 - height, width, height};
    const auto places = flowLayoutPlacements(l.thumbnails, sizes, kThumbnailSpacing);
    for (std::size_t i = 0; i < found.size(); ++i)
      l.pictures.push_back(
          {{places[i].x, places[i].y, sizes[i].width, sizes[i].height}, found[i].path});
    bottom = l.thumbnails.y - 4;
  }
  const double top = l.header.maxY() + 1 + 6;
  l.text = {l.card.x + kTextInset, top, std::max(0.0, l.card.width - 2 * kTextInset),
            std::max(0.0, bottom - top)};
  return l;
}

ViewPtr NoteWindow::originIcon() const {
  const NoteOrigin& origin = model_->note().origin;
  if (origin.kind != NoteOrigin::Kind::desktop && actions_.appIcon) {
    if (auto icon = actions_.appIcon(origin.bundleID); icon && !icon->isNull())
      return picture(std::move(*icon), {14, 14}, true)->tagged("note.origin.icon");
  }
  return originSymbol(origin.kind, Theme::muted)
      ->tagged(origin.kind == NoteOrigin::Kind::desktop ? "note.origin.desktop"
                                                        : "note.origin.globe");
}

// Loaded afresh on every build: notes are short and hold few pictures.
std::vector<NoteWindow::Picture> NoteWindow::pictures() const {
  std::vector<Picture> found;
  if (!actions_.resolvePicture || !actions_.loadPicture) return found;
  for (const std::u16string& target : pictureTargets_.imageTargets(editor_.text())) {
    const auto path = actions_.resolvePicture(toUtf8(target));
    if (!path) continue;
    auto image = actions_.loadPicture(*path);
    if (!image) continue;
    const auto size = thumbnailSize({double(image->width()), double(image->height())});
    if (size) found.push_back({*path, std::move(*image), *size});
  }
  return found;
}

std::vector<std::string> NoteWindow::describe() const {
  std::vector<std::string> lines;
  const Note& note = model_->note();
  lines.push_back("chip \"" + note.origin.label() + "\"");
  const std::u16string& s = editor_.text();
  const auto starts = lineStarts(s);
  for (std::size_t i = 0; i < starts.size(); ++i) {
    const std::size_t from = static_cast<std::size_t>(starts[i]);
    const std::size_t to =
        i + 1 < starts.size() ? static_cast<std::size_t>(starts[i + 1] - 1) : s.size();
    lines.push_back("| " + toUtf8(std::u16string_view(s).substr(from, to - from)));
  }
  lines.insert(lines.end(), shownThumbnails_.begin(), shownThumbnails_.end());
  lines.push_back("label \"" +
                  footerLabel(note.createdAt, note.updatedAt, !model_->saveFailure().empty(),
                              clock_.now(), "en_US") +
                  "\"");
  return lines;
}

namespace {

bool sameText(const AttributedText& a, const AttributedText& b) {
  if (a.text != b.text || !(a.base == b.base) || a.runs.size() != b.runs.size()) return false;
  for (std::size_t i = 0; i < a.runs.size(); ++i) {
    if (a.runs[i].range != b.runs[i].range || !(a.runs[i].attributes == b.runs[i].attributes))
      return false;
  }
  return true;
}

}  // namespace

std::vector<NoteWindow::TextLine> NoteWindow::textLines(double width) const {
  const std::u16string& s = editor_.text();
  const auto& runs = editor_.textView().storage().runs();
  const TextAttributes base = layoutAttributes(noteTextAttributes(MarkdownStyler::base()));
  const auto starts = lineStarts(s);
  const double layoutWidth = std::max(width, 1.0);
  // The lines laid out last time, for the same width: an edit changes one line, or adds or
  // removes lines, so a line is looked for at its own place and at its place counted from the
  // end.
  LaidText before = std::move(laid_);
  if (before.width != layoutWidth) before.lines.clear();
  laid_ = LaidText{layoutWidth, {}};
  laid_.lines.reserve(starts.size());
  const auto reused = [&](const AttributedText& line, std::size_t index) {
    const std::size_t fromEnd = starts.size() - index;
    for (const std::size_t at :
         {index, before.lines.size() - std::min(before.lines.size(), fromEnd)}) {
      if (at < before.lines.size() && before.lines[at].layout &&
          sameText(before.lines[at].text, line))
        return before.lines[at].layout;
    }
    return std::shared_ptr<TextLayout>();
  };
  std::vector<TextLine> lines;
  double y = 0;
  for (std::size_t i = 0; i < starts.size(); ++i) {
    const std::int32_t from = starts[i];
    const std::int32_t to =
        i + 1 < starts.size() ? starts[i + 1] - 1 : static_cast<std::int32_t>(s.size());
    AttributedText line;
    line.text = s.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from));
    line.base = base;
    for (const StyledRun& r : runs) {
      const std::int32_t a = std::max(r.start, from), b = std::min(r.start + r.length, to);
      if (a < b)
        line.runs.push_back({{static_cast<std::size_t>(a - from), static_cast<std::size_t>(b - a)},
                             layoutAttributes(r.attributes)});
    }
    std::shared_ptr<TextLayout> laid = reused(line, i);
    if (!laid) laid = textLayout_.layout(line, layoutWidth);
    const double height = laid->size().height;
    lines.push_back({from, to, y, laid});
    laid_.lines.push_back({std::move(line), std::move(laid)});
    y += height + kLineGap;
  }
  return lines;
}

// Each line of the text is laid out to the editor's width, and every line it wraps into is drawn
// where the layout put it, so what is drawn and where a click lands agree.
ViewPtr NoteWindow::textBody(const Layout& l) const {
  const std::u16string& s = editor_.text();
  const auto& runs = editor_.textView().storage().runs();
  const StyledAttributes base = noteTextAttributes(MarkdownStyler::base());
  std::vector<ViewPtr> pieces;
  const auto lines = textLines(l.text.width);
  for (const TextLine& line : lines) {
    for (const LineBox& box : line.layout->lines()) {
      const std::int32_t a = line.from + static_cast<std::int32_t>(box.range.location);
      const std::int32_t b =
          std::min(line.to, line.from + static_cast<std::int32_t>(box.range.end()));
      const double top = line.top + box.frame.y - scrollOffset_;
      // Lines scrolled out of sight are not drawn at all.
      if (top + box.frame.height < 0 || top > l.text.height) continue;
      double tallest = 0;
      pieces.push_back(
          placed(hstack(VerticalAlignment::bottom, 0, linePieces(s, runs, a, b, base, tallest))
                     ->fixedSize(),
                 {box.frame.x, top, std::max(box.frame.width, 1.0), box.frame.height}));
    }
  }
  // The caret, while the note has the keyboard.
  const StyledRange selection = editor_.textView().selection();
  if (kit_ && kit_->window().isKey() && selection.length == 0) {
    for (const TextLine& line : lines) {
      if (selection.location < line.from || selection.location > line.to) continue;
      const Rect caret =
          line.layout->caretRect(static_cast<std::size_t>(selection.location - line.from));
      pieces.push_back(placed(shape(Shape::rectangle(), {Theme::text})->tagged("note.caret"),
                              {caret.x, line.top + caret.y - scrollOffset_, 1.5, caret.height}));
      break;
    }
  }
  return zstack(Alignment::topLeading(), std::move(pieces))
      ->frame(View::Frame{
          .width = l.text.width, .height = l.text.height, .alignment = Alignment::topLeading()})
      ->clip(Shape::rectangle())
      ->tagged("note.text");
}

ViewPtr NoteWindow::body() const {
  const std::vector<Picture> found = pictures();
  return bodyWith(layoutWith(found), found);
}

ViewPtr NoteWindow::bodyWith(const Layout& l, const std::vector<Picture>& found) const {
  const bool grows = model_->growsIn();
  std::vector<ViewPtr> card;
  // The plate: springs open from the summon pill's size when the note is new, pinned to the
  // card's top-left corner; the grow timer draws it afresh while it moves.
  const NotePlate plateNow =
      grows ? notePlateAt(l.card.size(), clock_.monotonicSeconds() - shownAtSeconds_)
            : NotePlate{l.card.size(), 18};
  const Shape cardShape = Shape::roundedRectangle(plateNow.cornerRadius);
  ViewPtr plate =
      shape(cardShape, {Color::white(0.42), Glass{Color::white(0.22)}},
            {Stroke{Theme::hairlineStrong, 1, 0.5}, Stroke{Theme::rim().opacity(0.9), 1, 1}})
          ->background(CardShadow{cardShape, hovering_ ? 1.0 : 0.5}.body());
  card.push_back(placed(plate, {l.card.x, l.card.y, plateNow.size.width, plateNow.size.height})
                     ->tagged("note.card"));

  std::vector<ViewPtr> content;
  // Behind everything: the card, which feeds the text wherever nothing else lies, and the
  // strips that move the window. They draw nothing.
  content.push_back(placed(spacer(), l.card, kBodyTag));
  content.push_back(placed(spacer(), l.header, kHeaderTag));
  content.push_back(placed(spacer(), l.footer, kFooterTag));
  // Header: the origin chip and, while the pointer is over the note, the two buttons.
  TextStyle chipStyle{Theme::font(11.5, FontWeight::medium), Theme::muted, 1};
  chipStyle.truncation = TextTruncation::middle;
  const Note& note = model_->note();
  content.push_back(
      placed(hstack(VerticalAlignment::center, 5,
                    {originIcon()->frame(14, 14), text(note.origin.label(), chipStyle)})
                 ->padding(EdgeInsets{3, 6, 3, 6})
                 ->background(shape(Shape::capsule(), {Theme::slate.opacity(0.05)}))
                 ->fixedSize()
                 ->frame(View::Frame{.maxWidth = l.chip.width, .alignment = Alignment::leading()})
                 ->tagged("note.origin"),
             l.chip, kChipTag));
  if (hovering_) {
    content.push_back(placed(zstack({}, {shape(Shape::circle(), {Theme::slate.opacity(0.08)}),
                                         trashSymbol(Theme::text)}),
                             l.deleteButton, kDeleteTag));
    content.push_back(placed(zstack({}, {shape(Shape::circle(), {Theme::slate.opacity(0.08)}),
                                         xmarkSymbol(Theme::text)}),
                             l.putAwayButton, kPutAwayTag));
  }
  content.push_back(placed(shape(Shape::rectangle(), {Theme::hairline}),
                           {l.card.x + 12, l.header.maxY(), l.card.width - 24, 1}));
  content.push_back(placed(textBody(l), l.text));
  for (const Picture& p : found) {
    const auto place = std::find_if(l.pictures.begin(), l.pictures.end(),
                                    [&](const auto& entry) { return entry.second == p.path; });
    if (place == l.pictures.end()) continue;
    content.push_back(placed(picture(p.image, p.size, true)
                                 ->clip(Shape::roundedRectangle(8))
                                 ->overlay(shape(Shape::roundedRectangle(8), {},
                                                 {Stroke{Theme::hairlineStrong, 1, 0.5}}))
                                 ->tagged("note.thumbnail"),
                             place->first,
                             pictureTag(static_cast<std::size_t>(place - l.pictures.begin()))));
  }
  const double labelWidth = std::max(0.0, l.footer.width - 14 - 22);
  content.push_back(
      placed(text(footerLabel(note.createdAt, note.updatedAt, !model_->saveFailure().empty(),
                              clock_.now(), "en_US"),
                  TextStyle{Theme::font(11, FontWeight::regular), Theme::muted.opacity(0.85), 1})
                 ->tagged("note.edited")
                 ->frame(View::Frame{.maxWidth = labelWidth, .alignment = Alignment::leading()}),
             {l.footer.x + 14, l.footer.y, labelWidth, l.footer.height}));
  const Color gripInk = Theme::muted.opacity(0.45);
  content.push_back(placed(
      zstack(
          {},
          {shape(Shape::capsule(), {gripInk})->frame(9.9, 1.2)->rotation(-45)->offset(0.5, 0.5),
           shape(Shape::capsule(), {gripInk})->frame(4.2, 1.2)->rotation(-45)->offset(2.5, 2.5)}),
      l.grip, kGripTag));
  ViewPtr column =
      zstack(Alignment::topLeading(), std::move(content))
          ->frame(window().frame().width, window().frame().height, Alignment::topLeading());
  if (grows)
    column = column->opacity(AnimatedValue(0, 1, shownAtSeconds_ + 0.08, Animation::easeOut(0.18)));
  card.push_back(column);
  return zstack(Alignment::topLeading(), std::move(card))
      ->frame(window().frame().width, window().frame().height, Alignment::topLeading());
}

void NoteWindow::refresh() {
  if (kit_) kit_->refresh();
}

std::string NoteWindow::pictureTag(std::size_t index) {
  return "note.picture:" + std::to_string(index);
}

ViewPtr NoteWindow::build(ViewActions& actions) {
  // The pictures are looked at once for the whole refresh, so what is measured is what is drawn.
  const std::vector<Picture> found = pictures();
  const Layout l = layoutWith(found);
  shownThumbnails_.clear();
  for (const Picture& p : found) {
    shownThumbnails_.push_back("thumbnail " + p.path.filename().string() + " " +
                               std::to_string(std::lround(p.size.width)) + "x" +
                               std::to_string(std::lround(p.size.height)));
  }
  // Text that got shorter, or a window that got taller, leaves no empty space below the end.
  scrollOffset_ = std::clamp(scrollOffset_, 0.0, maxScrollOffset(l));

  // Each of the buttons may close and destroy this window: the kit window touches nothing of it
  // afterwards.
  const auto button = [&](const char* tag, const std::function<void()>& run) {
    actions[tag].press = [run](const PointerEvent&) {
      if (run) run();
    };
  };
  button(kPutAwayTag, actions_.putAway);
  button(kDeleteTag, actions_.remove);
  button(kChipTag, actions_.openOrigin);
  actions[kHeaderTag].drag = WindowDrag::move;
  actions[kFooterTag].drag = WindowDrag::move;
  actions[kGripTag].drag = WindowDrag::resize;
  for (std::size_t i = 0; i < l.pictures.size(); ++i) {
    actions[pictureTag(i)].press = [this, path = l.pictures[i].second](const PointerEvent& e) {
      if (e.clickCount == 2 && actions_.openPicture) actions_.openPicture(path);
    };
  }
  actions[kBodyTag].text =
      TextRegion{.view = &editor_.textView(),
                 .indexAt = [this](Point p) { return indexAt(p); },
                 .doubleClick = [this](std::int32_t index) { return editor_.doubleClick(index); },
                 .typed = [this] { revealCaret(); }};
  actions[kTextTag].scroll = [this](const ScrollEvent& event) { scrolled(event); };
  return bodyWith(l, found);
}

double NoteWindow::contentHeight(const std::vector<TextLine>& lines) {
  if (lines.empty()) return 0;
  return lines.back().top + lines.back().layout->size().height;
}

double NoteWindow::textContentHeight() const {
  return contentHeight(textLines(layout().text.width));
}

double NoteWindow::maxScrollOffset(const Layout& l) const {
  return std::max(0.0, contentHeight(textLines(l.text.width)) - l.text.height);
}

// Below the last line is the end of the text, as a click under a text view's text is.
std::int32_t NoteWindow::indexAt(Point windowPoint) const {
  const Layout l = layout();
  const auto lines = textLines(l.text.width);
  const double y = windowPoint.y - l.text.y + scrollOffset_;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const TextLine& line = lines[i];
    const double bottom = line.top + line.layout->size().height;
    const bool last = i + 1 == lines.size();
    if (last && y >= bottom) break;
    if (y < bottom + kLineGap || last) {
      const std::size_t at = line.layout->indexAt(
          {windowPoint.x - l.text.x, std::clamp(y - line.top, 0.0, bottom - line.top - 0.5)});
      return line.from + static_cast<std::int32_t>(std::min<std::size_t>(
                             at, static_cast<std::size_t>(line.to - line.from)));
    }
  }
  return static_cast<std::int32_t>(editor_.text().size());
}

}  // namespace moxel
