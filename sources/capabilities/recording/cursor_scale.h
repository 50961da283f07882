// The pointer shown larger during a recording, so it reads well in the movie. The scale in force
// before the first enlargement is kept in the defaults, so the next activation puts a pointer
// left enlarged by a crash or a quit back to its size. The window server's scale is reached
// through its private functions; where they are missing the feature is off and says nothing.
#pragma once

#include <optional>

#include "kit/defaults_keys.h"
#include "platform/private_frameworks.h"
#include "platform/user_defaults.h"

namespace moxel {

class CursorScale {
 public:
  static constexpr std::string_view savedKey = "recording.originalCursorScale";
  static DefaultsKeys defaultsKeys() { return {{std::string(savedKey), DefaultsKind::number}}; }
  static constexpr float minimumEnlarged = 2;
  static constexpr float maximumEnlarged = 4;

  // Both must outlive the object. The functions are looked up at the first use.
  CursorScale(PrivateFrameworks& frameworks, UserDefaults& defaults)
      : frameworks_(frameworks), defaults_(defaults) {}

  void enlarge(float factor);
  void restore();
  // How many times larger the pointer is now than before the enlargement; 1 when it is not
  // enlarged or this cannot be told.
  float enlargement();

 private:
  // The three functions, or nothing when any is missing.
  const WindowServerFunctions* api();
  std::optional<float> currentScale();
  std::optional<float> savedScale() const;

  PrivateFrameworks& frameworks_;
  UserDefaults& defaults_;
  bool looked_ = false;
  std::optional<WindowServerFunctions> api_;
};

}  // namespace moxel
