// What a note window shows and where: its parts laid out from the window's size, the text
// laid out line by line with its styles, the thumbnails of its pictures, and the card built from
// them, with what each part does for the kit window that routes the input. The same layout
// answers which character a point of the window is over.
#include "capabilities/notes/note_window.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "capabilities/notes/note_labels.h"
#include "capabilities/notes/note_placement.h"
#include "core/flow_layout.h"
#include "core/resize_grip.h"
#include "core/text/text_boundaries.h"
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
// The chip label's mean advance at its 11.5-point size.
constexpr double kChipAdvance = 6.2;
// The system's selected-text background, and its quieter grey while the window is not key.
constexpr Color kSelection = Color::rgb255(179, 215, 255);
constexpr Color kInactiveSelection = Color::rgb255(220, 220, 220);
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
  style.font.monospaced = a.monospace;
  style.font.obliqueness = a.obliqueness;
  return style;
}

// A line's text pieces, one per run, side by side.
std::vector<ViewPtr> linePieces(const std::u16string& s, const TextStorage& storage,
                                std::int32_t from, std::int32_t to, const StyledAttributes& base,
                                double& tallest) {
  std::vector<ViewPtr> pieces;
  tallest = base.font.size;
  for (const StyledRun& run : storage.runsIn({from, to - from})) {
    const StyledRun r{run.start + from, run.length, run.attributes};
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

// Looked for again when the links changed or the window is shown afresh; a keystroke that
// touches no picture link finds the pictures it found before.
std::vector<NoteWindow::Picture> NoteWindow::pictures() const {
  if (found_) return *found_;
  std::vector<Picture> found;
  if (!actions_.resolvePicture || !actions_.loadPicture) return found;
  if (!pictureLinks_) {
    pictureLinks_ = pictureTargets_.imageTargets(editor_.text(), 0,
                                                 static_cast<std::int32_t>(editor_.text().size()));
  }
  // A picture linked many times is looked for once.
  std::map<std::u16string, std::optional<Picture>> looked;
  for (const MarkdownStyler::PlacedTarget& link : *pictureLinks_) {
    const auto [entry, added] = looked.try_emplace(link.target);
    if (added) {
      const auto path = actions_.resolvePicture(toUtf8(link.target));
      auto image = path ? actions_.loadPicture(*path) : std::nullopt;
      const auto size =
          image ? thumbnailSize({double(image->width()), double(image->height())}) : std::nullopt;
      if (size) entry->second = Picture{*path, std::move(*image), *size};
    }
    if (entry->second) found.push_back(*entry->second);
  }
  found_ = found;
  return found;
}

void NoteWindow::picturesEdited(TextEdit restyled) {
  if (!pictureLinks_) return;
  std::vector<MarkdownStyler::PlacedTarget>& links = *pictureLinks_;
  const std::int32_t oldEnd = restyled.location + restyled.oldLength;
  const std::int32_t delta = restyled.newLength - restyled.oldLength;
  const auto first = std::partition_point(links.begin(), links.end(), [&](const auto& link) {
    return link.location < restyled.location;
  });
  const auto last = std::partition_point(first, links.end(),
                                         [&](const auto& link) { return link.location <= oldEnd; });
  std::vector<MarkdownStyler::PlacedTarget> fresh = pictureTargets_.imageTargets(
      editor_.text(), restyled.location, restyled.location + restyled.newLength);
  const bool same = std::equal(first, last, fresh.begin(), fresh.end(),
                               [](const auto& a, const auto& b) { return a.target == b.target; });
  const auto at = links.erase(first, last);
  const auto after =
      links.insert(at, fresh.begin(), fresh.end()) + static_cast<std::ptrdiff_t>(fresh.size());
  for (auto it = after; it != links.end(); ++it) it->location += delta;
  if (!same) found_.reset();
}

std::vector<std::string> NoteWindow::describe() const {
  std::vector<std::string> lines = describeAroundText();
  std::vector<std::string> text;
  const std::u16string& s = editor_.text();
  const auto starts = NoteTextLines::startsOf(s);
  for (std::size_t i = 0; i < starts.size(); ++i) {
    const std::size_t from = static_cast<std::size_t>(starts[i]);
    const std::size_t to =
        i + 1 < starts.size() ? static_cast<std::size_t>(starts[i + 1] - 1) : s.size();
    text.push_back(describeTextLine(std::u16string_view(s).substr(from, to - from)));
  }
  lines.insert(lines.begin() + 1, text.begin(), text.end());
  return lines;
}

std::vector<std::string> NoteWindow::describeAroundText() const {
  std::vector<std::string> lines{"chip \"" + model_->note().origin.label() + "\""};
  lines.insert(lines.end(), shownThumbnails_.begin(), shownThumbnails_.end());
  lines.push_back("label \"" + footerText() + "\"");
  return lines;
}

std::string NoteWindow::describeTextLine(std::u16string_view line) {
  return "| " + toUtf8(line);
}

std::string NoteWindow::footerText() const {
  const Note& note = model_->note();
  return footerLabel(note.createdAt, note.updatedAt, !model_->saveFailure().empty(), clock_.now(),
                     "en_US");
}

// Each line of the text is laid out to the editor's width, and every line it wraps into is drawn
// where the layout put it, so what is drawn and where a click lands agree.
ViewPtr NoteWindow::textBody(const Layout& l) const {
  const std::u16string& s = editor_.text();
  const TextStorage& storage = editor_.textView().storage();
  const StyledAttributes base = noteTextAttributes(MarkdownStyler::base());
  lines_.prepare(l.text.width);
  std::vector<ViewPtr> pieces;
  const StyledRange selection = editor_.textView().selection();
  const bool key = kit_ && kit_->window().isKey();
  // Only the lines in view are laid out and drawn; measuring one may move the ones below it,
  // so each top is read after the lines above it were laid out.
  const std::size_t firstShown = lines_.lineAtY(lines_.scrollOffset());
  std::size_t lastShown = firstShown;
  double y = lines_.top(firstShown);
  for (std::size_t i = firstShown; i < lines_.count(); ++i) {
    const TextLayout& laid = lines_.layout(i);
    const double lineY = y - lines_.scrollOffset();
    if (lineY > l.text.height) break;
    y += laid.size().height + NoteTextLines::kLineGap;
    lastShown = i;
    const std::int32_t from = lines_.start(i), to = lines_.end(i);
    for (const LineBox& box : laid.lines()) {
      const std::int32_t a = from + static_cast<std::int32_t>(box.range.location);
      const std::int32_t b = std::min(to, from + static_cast<std::int32_t>(box.range.end()));
      const double top = lineY + box.frame.y;
      // Lines scrolled out of sight are not drawn at all.
      if (top + box.frame.height < 0 || top > l.text.height) continue;
      // The selected part of the line, behind its text; a selection that goes on past the line's
      // end fills it to the right edge, as text views show a selected line break.
      const std::int32_t chosenFrom = std::max(selection.location, a);
      const std::int32_t chosenTo =
          std::min(selection.end(), from + static_cast<std::int32_t>(box.range.end()));
      if (selection.length > 0 && chosenFrom < chosenTo) {
        const double left = chosenFrom == a
                                ? box.frame.x
                                : laid.caretRect(static_cast<std::size_t>(chosenFrom - from)).x;
        const double right = chosenTo < b
                                 ? laid.caretRect(static_cast<std::size_t>(chosenTo - from)).x
                             : selection.end() > b ? l.text.width
                                                   : box.frame.maxX();
        if (right > left)
          pieces.push_back(placed(shape(Shape::rectangle(), {key ? kSelection : kInactiveSelection})
                                      ->tagged("note.selection"),
                                  {left, top, right - left, box.frame.height}));
      }
      double tallest = 0;
      pieces.push_back(
          placed(hstack(VerticalAlignment::bottom, 0, linePieces(s, storage, a, b, base, tallest))
                     ->fixedSize(),
                 {box.frame.x, top, std::max(box.frame.width, 1.0), box.frame.height}));
    }
  }
  // The caret, while the note has the keyboard.
  if (key && selection.length == 0) {
    const std::size_t line = lines_.lineOfIndex(selection.location);
    const Rect caret = lines_.layout(line).caretRect(
        static_cast<std::size_t>(selection.location - lines_.start(line)));
    pieces.push_back(
        placed(shape(Shape::rectangle(), {Theme::text})->tagged("note.caret"),
               {caret.x, lines_.top(line) + caret.y - lines_.scrollOffset(), 1.5, caret.height}));
  }
  lines_.shown(firstShown, lastShown);
  return zstack(Alignment::topLeading(), std::move(pieces))
      ->frame(View::Frame{
          .width = l.text.width, .height = l.text.height, .alignment = Alignment::topLeading()})
      ->clip(Shape::rectangle())
      ->tagged("note.text");
}

ViewPtr NoteWindow::body() const {
  const std::vector<Picture> found = pictures();
  return bodyWith(layoutWith(found), found, footerText());
}

ViewPtr NoteWindow::bodyWith(const Layout& l, const std::vector<Picture>& found,
                             const std::string& label) const {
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
          ->background(CardShadow{cardShape, hovering_ ? 1.0 : 0.5}.body())
          // The plate with its glass, rims and shadow is one layer, drawn when its size or lift
          // changes: a keystroke or a scrolled frame composites it and draws only the text anew.
          ->shadow(std::vector<ShadowLayer>{});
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
    // Each button shows its circle and full colour only while the pointer is over it.
    const auto headerButton = [&](const char* tag, Rect frame, ViewPtr (*symbol)(Color)) {
      const bool over = kit_ && kit_->hoveredTag() == tag;
      std::vector<ViewPtr> parts;
      if (over) parts.push_back(shape(Shape::circle(), {Theme::slate.opacity(0.08)}));
      parts.push_back(symbol(over ? Theme::text : Theme::muted));
      content.push_back(placed(zstack({}, std::move(parts)), frame, tag));
    };
    headerButton(kDeleteTag, l.deleteButton, trashSymbol);
    headerButton(kPutAwayTag, l.putAwayButton, xmarkSymbol);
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
  content.push_back(placed(
      text(label, TextStyle{Theme::font(11, FontWeight::regular), Theme::muted.opacity(0.85), 1})
          ->tagged(kEditedTag)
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
  std::vector<std::string> thumbnails;
  thumbnails.reserve(found.size());
  for (const Picture& p : found) {
    thumbnails.push_back("thumbnail " + p.path.filename().string() + " " +
                         std::to_string(std::lround(p.size.width)) + "x" +
                         std::to_string(std::lround(p.size.height)));
  }
  std::string label = footerText();
  if (thumbnails != shownThumbnails_ || label != shownLabel_) {
    shownThumbnails_ = std::move(thumbnails);
    shownLabel_ = std::move(label);
    ++shownChanges_;
  }
  // Text that got shorter, or a window that got taller, leaves no empty space below the end.
  lines_.setScrollOffset(std::clamp(lines_.scrollOffset(), 0.0, maxScrollOffset(l)));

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
  const Note& note = model_->note();
  actions[kDeleteTag].toolTip = "Delete note";
  actions[kPutAwayTag].toolTip = "Put away (find it again in the menu bar)";
  actions[kChipTag].toolTip = note.origin.detail();
  const auto createdOffset = clock_.utcOffset(note.createdAt);
  const auto updatedOffset = clock_.utcOffset(note.updatedAt);
  if (!editedToolTip_ || editedToolTip_->createdAt != note.createdAt ||
      editedToolTip_->updatedAt != note.updatedAt ||
      editedToolTip_->createdOffset != createdOffset ||
      editedToolTip_->updatedOffset != updatedOffset) {
    editedToolTip_ = EditedToolTip{note.createdAt, note.updatedAt, createdOffset, updatedOffset,
                                   editedToolTip(
                                       note.createdAt, note.updatedAt,
                                       [this](Date at) { return clock_.utcOffset(at); }, "en_US")};
  }
  actions[kEditedTag].toolTip = editedToolTip_->text;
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
                 .characterAt = [this](Point p) { return characterAt(p); },
                 .doubleClick = [this](std::int32_t index) { return editor_.doubleClick(index); },
                 .typed = [this] { revealCaret(); }};
  actions[kTextTag].scroll = [this](const ScrollEvent& event) { scrolled(event); };
  return bodyWith(l, found, shownLabel_);
}

double NoteWindow::textContentHeight() const {
  lines_.prepare(layout().text.width);
  lines_.measureAll();
  return lines_.contentHeight();
}

double NoteWindow::maxScrollOffset(const Layout& l) const {
  lines_.prepare(l.text.width);
  return std::max(0.0, lines_.contentHeight() - l.text.height);
}

// The caret nearest the point stands after the character under it when the point lies on that
// character's trailing half.
std::int32_t NoteWindow::characterAt(Point windowPoint) const {
  const std::int32_t index = indexAt(windowPoint);
  const Layout l = layout();
  const std::size_t line = lines_.lineOfIndex(index);
  const std::int32_t start = lines_.start(line);
  if (index > start && lines_.layout(line).caretRect(static_cast<std::size_t>(index - start)).x >
                           windowPoint.x - l.text.x)
    return static_cast<std::int32_t>(
        previousGraphemeBoundary(editor_.text(), static_cast<std::size_t>(index)));
  return index;
}

// Below the last line is the end of the text, as a click under a text view's text is.
std::int32_t NoteWindow::indexAt(Point windowPoint) const {
  const Layout l = layout();
  lines_.prepare(l.text.width);
  const double y = windowPoint.y - l.text.y + lines_.scrollOffset();
  const std::size_t line = lines_.lineAtY(y);
  const TextLayout& laid = lines_.layout(line);
  const double top = lines_.top(line);
  const double bottom = top + laid.size().height;
  if (line + 1 == lines_.count() && y >= bottom)
    return static_cast<std::int32_t>(editor_.text().size());
  const std::size_t at =
      laid.indexAt({windowPoint.x - l.text.x, std::clamp(y - top, 0.0, bottom - top - 0.5)});
  const std::int32_t start = lines_.start(line);
  return start + static_cast<std::int32_t>(
                     std::min<std::size_t>(at, static_cast<std::size_t>(lines_.end(line) - start)));
}

}  // namespace moxel
