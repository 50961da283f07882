// The payload is fixed when the promise is made, so every reader of every rewrite gets the same
// bytes, and a type the card does not have is never counted as a read.
#include "app/delivery/promised_pasteboard_item.h"

#include "core/paste_policy.h"
#include "kit/folders.h"

namespace moxel {

namespace {

Bytes utf8Bytes(std::string_view text) {
  return Bytes(text.begin(), text.end());
}

}  // namespace

std::string fileURLString(const std::filesystem::path& file) {
  // The same encoding as a folder's URL, without the slash that marks a directory.
  std::string url = folderURL(file);
  if (!file.string().ends_with('/')) url.pop_back();
  return url;
}

std::shared_ptr<PromisedPasteboardItem> PromisedPasteboardItem::make(
    Payload payload, const Clock& clock, std::optional<std::string> sourceBundleID) {
  return std::make_shared<PromisedPasteboardItem>(Passkey{}, std::move(payload), clock,
                                                  std::move(sourceBundleID));
}

PromisedPasteboardItem::PromisedPasteboardItem(Passkey, Payload payload, const Clock& clock,
                                               std::optional<std::string> sourceBundleID)
    : payload_(std::move(payload)), clock_(clock), sourceBundleID_(std::move(sourceBundleID)) {}

std::optional<PromisedPasteboardItem::Payload> PromisedPasteboardItem::payloadFor(
    const HeldScreenshot& card, const ImageCodec& codec,
    const std::optional<std::filesystem::path>& terminalPath) {
  Payload payload;
  if (card.movie()) {
    payload.emplace(pasteboard_type::fileURL, utf8Bytes(fileURLString(*card.movie())));
  } else {
    auto png = card.pngData(codec);
    auto tiff = card.tiffData(codec);
    if (!png || !tiff) return std::nullopt;
    payload.emplace(pasteboard_type::png, std::move(*png));
    payload.emplace(pasteboard_type::tiff, std::move(*tiff));
    if (terminalPath) {
      payload.emplace(pasteboard_type::fileURL, utf8Bytes(fileURLString(*terminalPath)));
    }
  }
  if (terminalPath) {
    payload.emplace(pasteboard_type::string,
                    utf8Bytes(PastePolicy::shellQuoted(terminalPath->string())));
  }
  return payload;
}

PasteboardChangeCount PromisedPasteboardItem::write(Pasteboard& pasteboard) {
  PasteboardItem item;
  std::vector<std::string> promised;
  for (const auto type : promiseOrder) {
    if (payload_.contains(type)) promised.emplace_back(type);
  }
  item.setDataProvider(shared_from_this(), promised);
  for (const auto marker : PastePolicy::transientMarkerTypes) item.setData(marker, {});
  if (sourceBundleID_) item.setString(pasteboard_type::source, *sourceBundleID_);
  std::vector<PasteboardItem> items;
  items.push_back(std::move(item));
  return pasteboard.write(std::move(items));
}

std::optional<Bytes> PromisedPasteboardItem::provideData(std::string_view type) {
  const auto found = payload_.find(type);
  if (found == payload_.end()) return std::nullopt;
  ++reads_;
  lastReadAt_ = clock_.monotonicSeconds();
  return found->second;
}

}  // namespace moxel
