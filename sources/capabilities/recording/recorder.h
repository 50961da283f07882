// What the recording capability needs of one recording's recorder: start it on a display, steer
// its view, read the recorded area and stop it. The screen recorder is the one the application
// uses; the capability takes a factory, so its start and stop rules can be driven by a recorder
// whose answers come early, late or not at all.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/geometry.h"
#include "platform/displays.h"
#include "platform/window_list.h"

namespace moxel {

class Recorder {
 public:
  // Why a start failed, as the capability logs it.
  struct Failure {
    enum class Kind { capture, noDisplay, writer };
    Kind kind = Kind::capture;
    std::string description;
  };
  // On the main queue: nothing on success.
  using StartCompletion = std::function<void(std::optional<Failure>)>;
  struct Stopped {
    // The finished movie; absent when no usable movie was written.
    std::optional<std::filesystem::path> movie;
    // Why frames that were written could not become a movie; absent when there were none.
    std::optional<std::string> lostBecause;
    // Why the movie ended before the stop ("disk full"): it holds what was written until then.
    std::optional<std::string> cutShortBecause;
  };
  // On the main queue.
  using StopCompletion = std::function<void(Stopped)>;

  virtual ~Recorder() = default;

  // Told, on another queue, when the stream stops by itself.
  std::function<void(const std::string& error)> onStoppedUnexpectedly = [](const std::string&) {};
  // Told, on another queue, when the movie cannot take more frames; the recording is over by
  // then, its movie finished with what was written, and the stop answers what came of it.
  std::function<void(const std::string& error)> onWriterFailed = [](const std::string&) {};

  // Once per recorder. A failed start leaves no file and nothing running.
  virtual void start(DisplayId display, std::vector<WindowId> excludedWindows,
                     std::filesystem::path movie, StartCompletion completion) = 0;
  virtual void zoom(double step) = 0;
  virtual void resetZoom() = 0;
  virtual void setFollowing(bool following) = 0;
  // The recorded area in the global display space; zero before the set-up. Any thread.
  virtual Rect area() const = 0;
  // Ends capture and writing. A second stop, or a stop of a recorder that never ran, answers
  // nothing.
  virtual void stop(StopCompletion completion) = 0;
  // What the stop came to, from any thread, as soon as the recorder knows it: before its
  // completion reaches the main queue, so that a main thread that waits can learn it.
  virtual std::optional<Stopped> stopped() const = 0;
};

using RecorderFactory = std::function<std::shared_ptr<Recorder>()>;

}  // namespace moxel
