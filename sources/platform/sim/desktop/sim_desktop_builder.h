// A short way for tests to describe a fixture desktop: applications, their windows and the
// elements inside them, each line placing one thing.
//
//   SimDesktopBuilder desk(sim().desktop());
//   auto editor = desk.app("com.example.Editor", "Editor").frontmost();
//   auto doc = editor.window({100, 100, 600, 400}, "Notes.txt");
//   auto area = doc.add("AXTextArea", {110, 140, 580, 350}).value("hello");
//
// The handles are small values; their setters answer the handle again so lines chain.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "platform/sim/desktop/sim_desktop.h"

namespace moxel::sim {

class SimElementBuilder {
 public:
  SimElementBuilder(SimDesktop& desktop, SimNodeId node) : desktop_(&desktop), node_(node) {}

  SimNodeId node() const { return node_; }
  // A handle on the element, equal to what a query finding it answers.
  AccessibilityElement element() const { return desktop_->accessibility().element(node_); }

  // A child element; with a frame it can be hit at a point, later children lying on top.
  SimElementBuilder add(std::string role, Rect frame) const;
  SimElementBuilder add(std::string role) const;

  SimElementBuilder subrole(std::string subrole) const {
    return attribute("AXSubrole", std::move(subrole));
  }
  SimElementBuilder title(std::string title) const {
    return attribute("AXTitle", std::move(title));
  }
  SimElementBuilder description(std::string text) const {
    return attribute("AXDescription", std::move(text));
  }
  SimElementBuilder value(AccessibilityValue value) const {
    return attribute("AXValue", std::move(value));
  }
  SimElementBuilder attribute(std::string name, AccessibilityValue value) const;
  SimElementBuilder withoutAttribute(std::string_view name) const;
  SimElementBuilder settable(std::string name) const;
  SimElementBuilder action(std::string name, std::function<void()> handler = {}) const;
  // Becomes its application's focused element.
  SimElementBuilder focus() const;

 protected:
  SimDesktop* desktop_;
  SimNodeId node_;
};

class SimWindowBuilder : public SimElementBuilder {
 public:
  SimWindowBuilder(SimDesktop& desktop, SimNodeId node, WindowId window)
      : SimElementBuilder(desktop, node), window_(window) {}

  WindowId windowId() const { return window_; }
  SimWindowBuilder layer(int layer) const;
  SimWindowBuilder sharing(WindowSharingType type) const;
  SimWindowBuilder offScreen() const;
  SimWindowBuilder ignoresMouseEvents() const;
  SimWindowBuilder orderFront() const;

 private:
  WindowId window_;
};

class SimAppBuilder {
 public:
  SimAppBuilder(SimDesktop& desktop, ProcessId pid) : desktop_(&desktop), pid_(pid) {}

  ProcessId pid() const { return pid_; }
  SimElementBuilder applicationElement() const;
  AccessibilityElement element() const { return applicationElement().element(); }

  // A window in front of the app's and everyone's earlier windows of its layer, with its
  // window element.
  SimWindowBuilder window(Rect bounds, std::optional<std::string> title = std::nullopt,
                          int layer = window_layer::normal) const;
  // A window of the window server only: the application offers no element for it.
  WindowId bareWindow(Rect bounds, std::optional<std::string> title = std::nullopt,
                      int layer = window_layer::normal) const;
  SimAppBuilder frontmost() const;
  // Every accessibility query to it costs that much of the asker's time.
  SimAppBuilder slow(double seconds) const;
  SimAppBuilder hung() const;

 private:
  SimDesktop* desktop_;
  ProcessId pid_;
};

class SimDesktopBuilder {
 public:
  explicit SimDesktopBuilder(SimDesktop& desktop) : desktop_(desktop) {}

  SimAppBuilder app(std::string bundleIdentifier, std::string name,
                    ActivationPolicy policy = ActivationPolicy::regular) const;
  // This process, for windows of its own.
  SimAppBuilder own() const;
  DisplayInfo display(Rect bounds, double scale = 2) const;

 private:
  SimDesktop& desktop_;
};

}  // namespace moxel::sim
