// Screen capture as a stream: the capture framework delivers frames of a filtered display as
// they change, at most as often as asked, on a queue the receiver names. A frame's pixels are
// shared with the framework's small pool and are never written again while the receiver holds
// the frame. Starting may fail, and a running stream may stop on its own with an error.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "core/image.h"
#include "platform/scheduler.h"
#include "platform/screen_capture.h"

namespace moxel {

enum class StreamFrameStatus {
  // A new picture of the content.
  complete,
  // Nothing changed since the previous frame.
  idle,
  blank,
  suspended,
  started,
  stopped,
};

struct StreamFrame {
  StreamFrameStatus status = StreamFrameStatus::complete;
  // The picture, for a complete frame; null otherwise.
  Image image{};
};

struct StreamConfiguration {
  // Pixels.
  int width = 0;
  int height = 0;
  double minimumFrameIntervalSeconds = 1.0 / 60;
  bool showsCursor = true;
  // How many frames the pool holds; a receiver holding all of them stalls the stream.
  int queueDepth = 6;
};

class CaptureStream {
 public:
  using Completion = std::function<void(std::optional<CaptureError>)>;

  // Destroying the stream stops its frames; none is delivered afterwards.
  virtual ~CaptureStream() = default;

  // Each completion runs once on the framework's callback queue, with the error or nothing.
  virtual void startCapture(Completion completion) = 0;
  virtual void stopCapture(Completion completion) = 0;
};

struct CaptureStreamReceiver {
  // Runs on the sample queue for every frame.
  std::function<void(StreamFrame)> output;
  // Runs on the framework's callback queue when the stream stops without being asked to.
  std::function<void(CaptureError)> didStopWithError;
};

class CaptureStreams {
 public:
  virtual ~CaptureStreams() = default;

  // Pixels per point at which the filter's content is captured.
  virtual double pointPixelScale(const ContentFilter& filter) const = 0;
  // A stream of the filtered content, not yet started; an error when the receiver cannot be
  // added. `sampleQueue` must outlive the stream.
  virtual CaptureResult<std::unique_ptr<CaptureStream>> makeStream(
      ContentFilter filter, StreamConfiguration configuration, Queue& sampleQueue,
      CaptureStreamReceiver receiver) = 0;
};

}  // namespace moxel
