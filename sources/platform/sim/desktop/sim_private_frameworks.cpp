// The functions handed out hold this object; it lives as long as the platform.
#include "platform/sim/desktop/sim_private_frameworks.h"

namespace moxel::sim {

namespace {

constexpr std::string_view kSetsCursorInBackground = "SetsCursorInBackground";

}  // namespace

SimPrivateFrameworks::SimPrivateFrameworks(SimWindowServer* windowServer)
    : windowServer_(windowServer),
      symbols_{"CGSMainConnectionID", "CGSGetCursorScale", "CGSSetCursorScale",
               "CGSSetConnectionProperty"} {}

WindowServerFunctions SimPrivateFrameworks::windowServerFunctions(std::string_view path) {
  ++lookups_;
  WindowServerFunctions functions;
  if (!frameworkPresent_ || path != skyLightPath) return functions;
  if (symbols_.count("CGSMainConnectionID")) {
    functions.mainConnectionID = [] { return connection; };
  }
  if (symbols_.count("CGSGetCursorScale")) {
    functions.getCursorScale = [this](WindowServerConnection, float* scale) -> std::int32_t {
      if (readsFail_) return 1000;  // kCGErrorFailure
      *scale = cursorScale_;
      return 0;
    };
  }
  if (symbols_.count("CGSSetCursorScale")) {
    functions.setCursorScale = [this](WindowServerConnection, float scale) -> std::int32_t {
      setCursorScale(scale);
      return 0;
    };
  }
  if (symbols_.count("CGSSetConnectionProperty")) {
    functions.setConnectionProperty = [this](WindowServerConnection, WindowServerConnection,
                                             std::string_view name, bool value) -> std::int32_t {
      properties_[std::string(name)] = value;
      if (windowServer_ && name == kSetsCursorInBackground) {
        windowServer_->setSetsPointerInBackground(value);
      }
      return 0;
    };
  }
  return functions;
}

void SimPrivateFrameworks::setCursorScale(float scale) {
  cursorScale_ = scale;
  if (windowServer_) windowServer_->setPointerScale(scale);
}

bool SimPrivateFrameworks::connectionProperty(const std::string& name) const {
  const auto found = properties_.find(name);
  return found != properties_.end() && found->second;
}

}  // namespace moxel::sim
