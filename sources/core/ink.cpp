// Ink keys and mouse events applied to the ink layer, and each tool's brush.
#include "core/ink.h"

#include <cmath>
#include <numbers>

namespace moxel {

std::string_view rawValue(InkTool tool) {
  return tool == InkTool::highlighter ? "highlighter" : "pen";
}

std::optional<InkTool> inkToolFromRawValue(std::string_view raw) {
  for (InkTool tool : allInkTools) {
    if (rawValue(tool) == raw) return tool;
  }
  return std::nullopt;
}

bool Ink::press(InkKey key) {
  switch (key) {
    case InkKey::pen:
    case InkKey::highlighter: {
      const InkTool keyTool = key == InkKey::pen ? InkTool::pen : InkTool::highlighter;
      // The same tool key again puts the tool down.
      if (tool_ == keyTool) {
        putDown();
        return true;
      }
      // Switching tools keeps what the other tool drew.
      finishCurrent();
      tool_ = keyTool;
      return true;
    }
    case InkKey::done:
      if (!tool_) return false;
      putDown();
      return true;
    case InkKey::undo:
      if (!tool_) return false;
      if (current_) {
        current_.reset();
      } else if (!strokes_.empty()) {
        strokes_.pop_back();
      }
      return true;
    case InkKey::clear:
      if (!tool_) return false;
      current_.reset();
      strokes_.clear();
      return true;
  }
  return false;
}

void Ink::beginStroke(Point point) {
  if (!tool_) return;
  finishCurrent();  // its mouse-up was lost
  current_ = Stroke{*tool_, {point}};
}

void Ink::extendStroke(Point point) {
  if (!current_) return;
  const Point lastPoint = current_->points.back();
  if (std::hypot(point.x - lastPoint.x, point.y - lastPoint.y) >= minimumPointSpacing) {
    current_->points.push_back(point);
  }
}

void Ink::endStroke() {
  finishCurrent();
}

void Ink::putDown() {
  tool_.reset();
  strokes_.clear();
  current_.reset();
}

void Ink::finishCurrent() {
  if (!current_) return;
  strokes_.push_back(std::move(*current_));
  current_.reset();
}

Freehand::Options Ink::options(InkTool tool) {
  switch (tool) {
    case InkTool::pen:
      return {8.5, 0.6, 0.5, 0.5, [](double t) { return std::sin(t * std::numbers::pi / 2); }};
    case InkTool::highlighter:
      return {22, 0, 0.5, 0.6, [](double t) { return t; }};
  }
  return {};
}

Path Ink::shape(const Stroke& stroke, bool complete) {
  return Freehand::path(Freehand::outline(stroke.points, options(stroke.tool), complete));
}

}  // namespace moxel
