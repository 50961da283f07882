// The builder's steps, each a thin call into the desktop's services.
#include "platform/sim/desktop/sim_desktop_builder.h"

namespace moxel::sim {

SimElementBuilder SimElementBuilder::add(std::string role, Rect frame) const {
  return {*desktop_, desktop_->accessibility().addElement(node_, std::move(role), frame)};
}

SimElementBuilder SimElementBuilder::add(std::string role) const {
  return {*desktop_, desktop_->accessibility().addElement(node_, std::move(role))};
}

SimElementBuilder SimElementBuilder::attribute(std::string name, AccessibilityValue value) const {
  desktop_->accessibility().setAttribute(node_, std::move(name), std::move(value));
  return *this;
}

SimElementBuilder SimElementBuilder::withoutAttribute(std::string_view name) const {
  desktop_->accessibility().removeAttribute(node_, name);
  return *this;
}

SimElementBuilder SimElementBuilder::settable(std::string name) const {
  desktop_->accessibility().setSettable(node_, std::move(name));
  return *this;
}

SimElementBuilder SimElementBuilder::action(std::string name, std::function<void()> handler) const {
  desktop_->accessibility().addAction(node_, std::move(name), std::move(handler));
  return *this;
}

SimElementBuilder SimElementBuilder::focus() const {
  auto pid = desktop_->accessibility().processId(element());
  if (pid.ok()) desktop_->accessibility().setFocusedElement(*pid.value, node_);
  return *this;
}

SimWindowBuilder SimWindowBuilder::layer(int layer) const {
  desktop_->windowServer().setLayer(window_, layer);
  return *this;
}

SimWindowBuilder SimWindowBuilder::sharing(WindowSharingType type) const {
  desktop_->windowServer().setSharingType(window_, type);
  return *this;
}

SimWindowBuilder SimWindowBuilder::offScreen() const {
  desktop_->windowServer().setOnScreen(window_, false);
  return *this;
}

SimWindowBuilder SimWindowBuilder::ignoresMouseEvents() const {
  desktop_->windowServer().setIgnoresMouseEvents(window_, true);
  return *this;
}

SimWindowBuilder SimWindowBuilder::orderFront() const {
  desktop_->windowServer().orderFront(window_);
  return *this;
}

SimElementBuilder SimAppBuilder::applicationElement() const {
  return {*desktop_, desktop_->accessibility().applicationNode(pid_)};
}

SimWindowBuilder SimAppBuilder::window(Rect bounds, std::optional<std::string> title,
                                       int layer) const {
  const WindowId id = bareWindow(bounds, std::move(title), layer);
  return {*desktop_, desktop_->accessibility().addWindow(pid_, id), id};
}

WindowId SimAppBuilder::bareWindow(Rect bounds, std::optional<std::string> title, int layer) const {
  SimWindow window;
  window.ownerPid = pid_;
  window.layer = layer;
  window.bounds = bounds;
  window.title = std::move(title);
  return desktop_->windowServer().open(std::move(window));
}

SimAppBuilder SimAppBuilder::frontmost() const {
  desktop_->applications().bringToFront(pid_);
  return *this;
}

SimAppBuilder SimAppBuilder::slow(double seconds) const {
  desktop_->accessibility().setResponseDelay(pid_, seconds);
  return *this;
}

SimAppBuilder SimAppBuilder::hung() const {
  desktop_->accessibility().setHung(pid_, true);
  return *this;
}

SimAppBuilder SimDesktopBuilder::app(std::string bundleIdentifier, std::string name,
                                     ActivationPolicy policy) const {
  RunningApplication application;
  application.bundleIdentifier = std::move(bundleIdentifier);
  application.localizedName = std::move(name);
  application.activationPolicy = policy;
  return {desktop_, desktop_.launch(std::move(application))};
}

SimAppBuilder SimDesktopBuilder::own() const {
  return {desktop_, desktop_.applications().currentProcessId()};
}

DisplayInfo SimDesktopBuilder::display(Rect bounds, double scale) const {
  DisplayInfo display;
  display.bounds = bounds;
  display.scale = scale;
  return desktop_.displays().add(display);
}

}  // namespace moxel::sim
