// The window server's private functions, reached only by looking them up by name at run time in
// the private framework that holds them, as the system offers no public way to enlarge the
// pointer or to let a background application set it. Any of them may be missing on a given
// system; a caller then switches its feature off.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

namespace moxel {

using WindowServerConnection = std::int32_t;

// Each member is empty when the framework does not open or lacks the name.
struct WindowServerFunctions {
  // "CGSMainConnectionID": this process's connection to the window server.
  std::function<WindowServerConnection()> mainConnectionID;
  // "CGSGetCursorScale": stores the pointer's scale and answers 0 on success.
  std::function<std::int32_t(WindowServerConnection, float*)> getCursorScale;
  // "CGSSetCursorScale".
  std::function<std::int32_t(WindowServerConnection, float)> setCursorScale;
  // "CGSSetConnectionProperty": the target connection twice, a property name and a Boolean.
  std::function<std::int32_t(WindowServerConnection, WindowServerConnection, std::string_view,
                             bool)>
      setConnectionProperty;
};

inline constexpr std::string_view skyLightPath =
    "/System/Library/PrivateFrameworks/SkyLight.framework/SkyLight";

class PrivateFrameworks {
 public:
  virtual ~PrivateFrameworks() = default;

  // Opens the framework at `path` lazily and looks up the functions above by name.
  virtual WindowServerFunctions windowServerFunctions(std::string_view path) = 0;
};

}  // namespace moxel
