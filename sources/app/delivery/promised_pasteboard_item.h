// A card on the general pasteboard as a promise: its bytes go to a reader only when asked, and
// every hand-over is counted and timed. The count is how a paste learns that its target read
// the pasteboard at all, since nothing else tells whether ⌘V reached anybody.
#pragma once

#include <array>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "kit/held_screenshot.h"
#include "platform/clock.h"
#include "platform/image_codec.h"
#include "platform/pasteboard.h"

namespace moxel {

class PromisedPasteboardItem final : public PasteboardDataProvider,
                                     public std::enable_shared_from_this<PromisedPasteboardItem> {
  struct Passkey {
    explicit Passkey() = default;
  };

 public:
  // Pasteboard type → bytes.
  using Payload = std::map<std::string, Bytes, std::less<>>;

  // The promised types in the order they are offered; those the payload lacks are left out.
  static constexpr std::array<std::string_view, 4> promiseOrder{
      pasteboard_type::string, pasteboard_type::fileURL, pasteboard_type::png,
      pasteboard_type::tiff};

  // The pasteboard keeps its provider while the item is on it, so a promise is always shared.
  // `sourceBundleID` is this application's bundle identifier, when it has one.
  static std::shared_ptr<PromisedPasteboardItem> make(Payload payload, const Clock& clock,
                                                      std::optional<std::string> sourceBundleID);
  PromisedPasteboardItem(Passkey, Payload payload, const Clock& clock,
                         std::optional<std::string> sourceBundleID);

  // What a card offers. A screenshot gives its PNG and TIFF (absent when either cannot be
  // encoded), a movie its file's URL. `terminalPath` is the path a terminal is to receive (the
  // screenshot's file saved for the paste, or the movie): it adds that path shell-quoted as plain
  // text and, for a screenshot, the saved file's URL.
  static std::optional<Payload> payloadFor(
      const HeldScreenshot& card, const ImageCodec& codec,
      const std::optional<std::filesystem::path>& terminalPath);

  // Clears the pasteboard and writes one item: the payload's types promised, empty markers that
  // ask clipboard managers to pass it by, and the source application. Answers the change count
  // after the write, which is how the writes of one paste are told from anybody else's. May be
  // written again (a clipboard overwritten before the read); the count of reads carries over.
  PasteboardChangeCount write(Pasteboard& pasteboard);

  std::optional<Bytes> provideData(std::string_view type) override;
  void finishedWithDataProvider() override {}

  const Payload& payload() const { return payload_; }
  // How often a reader took the bytes of a type.
  int reads() const { return reads_; }
  // Monotonic seconds of the latest hand-over; absent before the first.
  std::optional<double> lastReadAt() const { return lastReadAt_; }

 private:
  const Payload payload_;
  const Clock& clock_;
  const std::optional<std::string> sourceBundleID_;
  int reads_ = 0;
  std::optional<double> lastReadAt_;
};

// The absolute "file://" URL of a file path, percent-encoded.
std::string fileURLString(const std::filesystem::path& file);

}  // namespace moxel
