// A paste lands where the board was last clicked, as canvas applications place it at the
// pointer. Without a click, items are placed around the board's middle, each a little lower and
// to the right of the one before, so that a second paste does not cover the first exactly.
#include "platform/sim/apps/sim_canvas.h"

#include <algorithm>
#include <utility>

#include "platform/key_events.h"
#include "platform/sim/desktop/sim_desktop.h"

namespace moxel::sim {

namespace {

constexpr double kCanvasToolbarHeight = 52;
constexpr double kStagger = 24;
constexpr Size kImageSize{160, 120};
constexpr Size kTextSize{180, 24};
// A picture is shown at its own size, made smaller to fit this.
constexpr Size kPictureMaxSize{240, 180};
constexpr double kFileIconSide = 48;

}  // namespace

SimCanvas::SimCanvas(SimAppServices services, SimCanvasConfig config)
    : SimApp(services, config.bundleIdentifier, config.name, config.frontmost),
      config_(std::move(config)) {
  openWindow(config_.window, config_.windowTitle);
  const Rect& w = config_.window;
  add(windowNode(), "AXToolbar", Rect{w.x, w.y, w.width, kCanvasToolbarHeight});
  frame_ = {w.x, w.y + kCanvasToolbarHeight, w.width, w.height - kCanvasToolbarHeight};
  board_ = add(add(windowNode(), "AXScrollArea", frame_), "AXLayoutArea", frame_);
  focus(board_);
  redraw();
}

int SimCanvas::images() const {
  int count = 0;
  for (SimNodeId child : ax_.children(board_)) count += storedString(child, "AXRole") == "AXImage";
  return count;
}

std::vector<SimCanvas::Item> SimCanvas::items() const {
  std::vector<Item> items;
  for (SimNodeId child : ax_.children(board_)) {
    if (textBox_ == child) continue;
    const std::string value = storedString(child, "AXValue");
    items.push_back({storedString(child, "AXRole"),
                     value.empty() ? storedString(child, "AXDescription") : value});
  }
  return items;
}

void SimCanvas::openTextBox(Point at) {
  closeTextBox();
  const SimNodeId box =
      add(board_, "AXTextArea",
          Rect{at.x - 4, at.y - kTextSize.height / 2, kTextSize.width, kTextSize.height});
  set(box, "AXValue", "");
  set(box, "AXSelectedTextRange", TextRange{0, 0});
  ax_.setSettable(box, "AXValue");
  ax_.setSettable(box, "AXSelectedTextRange");
  textBox_ = box;
  focus(box);
}

void SimCanvas::closeTextBox() {
  if (!textBox_) return;
  const SimNodeId box = *textBox_;
  textBox_.reset();
  const std::string text = storedString(box, "AXValue");
  const auto position = stored(box, "AXPosition");
  ax_.removeElement(box);
  // What was typed stays on the board as a text item; an empty box leaves nothing.
  if (!text.empty()) {
    const Point* at = position ? position->get<Point>() : nullptr;
    const Rect frame{at ? at->x : frame_.x, at ? at->y : frame_.y, kTextSize.width,
                     kTextSize.height};
    const SimNodeId item = add(board_, "AXStaticText", frame);
    set(item, "AXValue", text);
    drawn_.push_back({"AXStaticText", frame, text, {}});
    redraw();
  }
  focus(board_);
}

void SimCanvas::keyDown(const InputEvent& event) {
  if (isCommand(event, key_code::v)) {
    whenReading(config_.reads, [this] { paste(); });
  } else if (isPlain(event, key_code::escape)) {
    closeTextBox();
  }
}

void SimCanvas::mouseDown(const InputEvent& event, WindowId) {
  const Point p = event.location;
  if (!frame_.contains(p)) return;
  if (textBox_) {
    const auto position = stored(*textBox_, "AXPosition");
    const auto size = stored(*textBox_, "AXSize");
    const Point* at = position ? position->get<Point>() : nullptr;
    const Size* extent = size ? size->get<Size>() : nullptr;
    if (at && extent && Rect{at->x, at->y, extent->width, extent->height}.contains(p)) return;
  }
  dropPoint_ = p;
  if (event.clickCount >= 2 && config_.doubleClickOpensTextBox) {
    openTextBox(p);
  } else {
    closeTextBox();
  }
}

void SimCanvas::paste() {
  const std::vector<std::string> types = pasteboardTypes();
  if (textBox_ && hasFocus(*textBox_)) {
    // A text box being edited takes text only.
    if (!firstOffered(types, {pasteboard_type::string})) return;
    const PasteboardData data = read(pasteboard_type::string);
    if (data.ok()) {
      const std::string text =
          storedString(*textBox_, "AXValue") + std::string(data.bytes->begin(), data.bytes->end());
      set(*textBox_, "AXValue", text);
      set(*textBox_, "AXSelectedTextRange", TextRange{utf16Length(text), 0});
    }
    return;
  }
  if (const auto image = firstOffered(types, {pasteboard_type::png, pasteboard_type::tiff})) {
    const PasteboardData data = read(*image);
    if (!data.ok()) return;
    Size size = kImageSize;
    Image picture;
    if (const auto decoded = services_.imageCodec.decode(*data.bytes);
        decoded && decoded->pointWidth > 0 && decoded->pointHeight > 0) {
      const double fit = std::min({1.0, kPictureMaxSize.width / decoded->pointWidth,
                                   kPictureMaxSize.height / decoded->pointHeight});
      size = {decoded->pointWidth * fit, decoded->pointHeight * fit};
      picture = decoded->image;
    }
    set(place("AXImage", size, "image", std::move(picture)), "AXDescription", "image");
  } else if (firstOffered(types, {pasteboard_type::string})) {
    const PasteboardData data = read(pasteboard_type::string);
    if (data.ok()) {
      std::string text(data.bytes->begin(), data.bytes->end());
      set(place("AXStaticText", kTextSize, text), "AXValue", text);
    }
  } else if (firstOffered(types, {pasteboard_type::fileURL})) {
    const PasteboardData data = read(pasteboard_type::fileURL);
    if (data.ok()) {
      const std::string url(data.bytes->begin(), data.bytes->end());
      const std::string path = pathOfFileURL(url).value_or(url);
      const std::string name = path.substr(path.find_last_of('/') + 1);
      set(place("AXGroup", kImageSize, name), "AXDescription", name);
    }
  }
}

SimNodeId SimCanvas::place(std::string role, Size size, std::string content, Image picture) {
  Point middle{frame_.midX(), frame_.midY()};
  if (dropPoint_) {
    middle = *dropPoint_;
    dropPoint_.reset();
  } else {
    const double offset = kStagger * double(placed_++);
    middle = {middle.x + offset, middle.y + offset};
  }
  const Rect at =
      Rect{middle.x - size.width / 2, middle.y - size.height / 2, size.width, size.height}
          .intersection(frame_);
  placements_.push_back({role, content, middle});
  drawn_.push_back({role, at, std::move(content), std::move(picture)});
  redraw();
  return add(board_, std::move(role), at);
}

void SimCanvas::redraw() {
  SimWindowAppearance appearance;
  appearance.fill = 0xFBFBF8;
  appearance.chromeHeight = kCanvasToolbarHeight;
  const Point origin = config_.window.origin();
  for (const Drawn& item : drawn_) {
    const Rect frame{item.frame.x - origin.x, item.frame.y - origin.y, item.frame.width,
                     item.frame.height};
    if (!item.picture.isNull()) {
      appearance.marks.push_back(
          {.kind = SimWindowMark::Kind::picture, .frame = frame, .picture = item.picture});
    } else if (item.role == "AXStaticText") {
      appearance.marks.push_back(
          {.kind = SimWindowMark::Kind::text, .frame = frame, .text = item.content});
    } else {
      appearance.marks.push_back(
          {.kind = SimWindowMark::Kind::fileIcon,
           .frame = {frame.midX() - kFileIconSide / 2, frame.y, kFileIconSide, kFileIconSide}});
      appearance.marks.push_back({.kind = SimWindowMark::Kind::text,
                                  .frame = {frame.x, frame.y + kFileIconSide + 2, frame.width, 18},
                                  .text = item.content});
    }
  }
  services_.desktop.windowServer().setAppearance(windowId(), std::move(appearance));
}

}  // namespace moxel::sim
