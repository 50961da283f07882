// The general pasteboard, shared by every application of the session. Anything may write it at
// any moment, so each write moves the change count and an item read a moment ago can be gone.
// Data can be promised: a writer names a type and hands its bytes over only when a reader asks,
// which is how a paste learns whether its target read it at all.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace moxel {

// The same alias as the image codec's: encoded files travel as plain byte strings.
using Bytes = std::vector<std::uint8_t>;
// Moves on every write or clear of the pasteboard, by anybody.
using PasteboardChangeCount = std::int64_t;

// Uniform type identifiers the system reads or writes.
namespace pasteboard_type {
inline constexpr std::string_view string = "public.utf8-plain-text";
inline constexpr std::string_view rtf = "public.rtf";
inline constexpr std::string_view rtfd = "com.apple.flat-rtfd";
inline constexpr std::string_view html = "public.html";
inline constexpr std::string_view png = "public.png";
inline constexpr std::string_view tiff = "public.tiff";
inline constexpr std::string_view pdf = "com.adobe.pdf";
inline constexpr std::string_view fileURL = "public.file-url";
inline constexpr std::string_view url = "public.url";
// Names the application that wrote an item, for clipboard managers.
inline constexpr std::string_view source = "org.nspasteboard.source";
}  // namespace pasteboard_type

// The writer's side of a promise.
class PasteboardDataProvider {
 public:
  virtual ~PasteboardDataProvider() = default;
  // A reader asks for a promised type. Called on the main queue of the writing process, at
  // least on the first read of the type by each reader; absent hands nothing over.
  virtual std::optional<Bytes> provideData(std::string_view type) = 0;
  // The item has left the pasteboard; the provider is not asked again.
  virtual void finishedWithDataProvider() {}
};

// One item as written: types in the order they were set, each with its bytes or promised.
class PasteboardItem {
 public:
  struct Entry {
    std::string type;
    std::optional<Bytes> data;  // absent: promised, the provider gives it
    friend bool operator==(const Entry&, const Entry&) = default;
  };

  // Setting a type again replaces its data and keeps its place.
  void setData(std::string_view type, Bytes bytes);
  void setString(std::string_view type, std::string_view text);
  // Promises `types` (those not set yet) with `provider` as the one provider of this item.
  void setDataProvider(std::shared_ptr<PasteboardDataProvider> provider,
                       const std::vector<std::string>& types);

  const std::vector<Entry>& entries() const { return entries_; }
  std::vector<std::string> types() const;
  const Entry* entry(std::string_view type) const;
  const std::shared_ptr<PasteboardDataProvider>& provider() const { return provider_; }

 private:
  Entry& slot(std::string_view type);

  std::vector<Entry> entries_;
  std::shared_ptr<PasteboardDataProvider> provider_;
};

enum class PasteboardReadStatus {
  success,
  // The item does not offer the type.
  noSuchType,
  // The item offers the type but its writer gave nothing (a provider that declined or is gone).
  noData,
  // The pasteboard was written since the item was listed; the item is no longer there.
  changed,
};

struct PasteboardData {
  PasteboardReadStatus status = PasteboardReadStatus::noSuchType;
  std::optional<Bytes> bytes;  // present exactly on success
  bool ok() const { return status == PasteboardReadStatus::success; }
};

// An item as a reader sees it, valid while the change count stays `changeCount`.
struct PasteboardItemRef {
  PasteboardChangeCount changeCount = 0;
  std::size_t index = 0;
  std::vector<std::string> types;
};

class Pasteboard {
 public:
  virtual ~Pasteboard() = default;

  virtual PasteboardChangeCount changeCount() const = 0;
  // Replaces the whole contents with `items` in one step (none: leaves it empty) and answers
  // the change count after the write. Providers of the items that leave are told so.
  virtual PasteboardChangeCount write(std::vector<PasteboardItem> items) = 0;
  // The items there now, in order, for this process to read.
  virtual std::vector<PasteboardItemRef> items() const = 0;
  // The bytes of `type` of a listed item, read as this process. A promised type is asked of its
  // provider, which may be this process's own: then on the main queue, synchronously.
  virtual PasteboardData data(const PasteboardItemRef& item, std::string_view type) = 0;
};

}  // namespace moxel
