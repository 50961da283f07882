// Items are placed around the board's middle, each a little lower and to the right of the one
// before, the way canvas applications keep a second paste from covering the first exactly.
#include "platform/sim/apps/sim_canvas.h"

#include <utility>

#include "platform/key_events.h"

namespace moxel::sim {

namespace {

constexpr double kToolbarHeight = 52;
constexpr double kStagger = 24;
constexpr Size kImageSize{160, 120};
constexpr Size kTextSize{180, 24};

}  // namespace

SimCanvas::SimCanvas(SimAppServices services, SimCanvasConfig config)
    : SimApp(services, config.bundleIdentifier, config.name, config.frontmost),
      config_(std::move(config)) {
  openWindow(config_.window, config_.windowTitle);
  const Rect& w = config_.window;
  add(windowNode(), "AXToolbar", Rect{w.x, w.y, w.width, kToolbarHeight});
  frame_ = {w.x, w.y + kToolbarHeight, w.width, w.height - kToolbarHeight};
  board_ = add(add(windowNode(), "AXScrollArea", frame_), "AXLayoutArea", frame_);
  focus(board_);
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
    const SimNodeId item =
        add(board_, "AXStaticText",
            Rect{at ? at->x : frame_.x, at ? at->y : frame_.y, kTextSize.width, kTextSize.height});
    set(item, "AXValue", text);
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
    if (read(*image).ok()) set(place("AXImage", kImageSize), "AXDescription", "image");
  } else if (firstOffered(types, {pasteboard_type::string})) {
    const PasteboardData data = read(pasteboard_type::string);
    if (data.ok()) {
      set(place("AXStaticText", kTextSize), "AXValue",
          std::string(data.bytes->begin(), data.bytes->end()));
    }
  } else if (firstOffered(types, {pasteboard_type::fileURL})) {
    const PasteboardData data = read(pasteboard_type::fileURL);
    if (data.ok()) {
      const std::string url(data.bytes->begin(), data.bytes->end());
      const std::string path = pathOfFileURL(url).value_or(url);
      set(place("AXGroup", kImageSize), "AXDescription", path.substr(path.find_last_of('/') + 1));
    }
  }
}

SimNodeId SimCanvas::place(std::string role, Size size) {
  const double offset = kStagger * double(placed_++);
  const Rect at{frame_.midX() - size.width / 2 + offset, frame_.midY() - size.height / 2 + offset,
                size.width, size.height};
  return add(board_, std::move(role), at.intersection(frame_));
}

}  // namespace moxel::sim
