// The accessibility interface: reading and driving the interface elements of other
// applications. Every query is a message to another process, which may be slow, hung, gone or
// unwilling, so every answer carries a status beside its value; a missing value is never
// dressed up as an empty one. Whether this process may ask at all is the PermissionAuthority's
// question; an untrusted process gets `apiDisabled` from every query.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "core/geometry.h"
#include "platform/running_applications.h"

namespace moxel {

enum class AccessibilityStatus {
  success,
  // A system error with no closer description.
  failure,
  illegalArgument,
  // The element no longer exists: its application quit or the element was taken down.
  invalidElement,
  // The application did not answer within the messaging time-out, or cannot answer now.
  cannotComplete,
  attributeUnsupported,
  actionUnsupported,
  // The attribute is supported but holds no value at the moment.
  noValue,
  // This process is not trusted for accessibility.
  apiDisabled,
  // A typed read found a value of another kind than the one asked for.
  kindMismatch,
};

// A handle on one interface element of some application (or on the system-wide element).
// Copies are cheap and refer to the same element; equality compares the element, not the
// handle. A null handle refers to nothing.
class AccessibilityElement {
 public:
  // The platform's side of a handle. Only an Accessibility implementation makes one, derived
  // with whatever it needs to find the element again; others treat it as opaque.
  struct Reference {
    explicit Reference(std::uint64_t elementIdentity) : identity(elementIdentity) {}
    virtual ~Reference() = default;
    // Equal for handles on the same element, whichever query produced them.
    const std::uint64_t identity;
  };

  AccessibilityElement() = default;
  explicit AccessibilityElement(std::shared_ptr<Reference> reference)
      : reference_(std::move(reference)) {}

  bool isNull() const { return reference_ == nullptr; }
  explicit operator bool() const { return reference_ != nullptr; }
  const std::shared_ptr<Reference>& reference() const { return reference_; }
  std::size_t hash() const { return reference_ ? std::size_t(reference_->identity) : 0; }

  friend bool operator==(const AccessibilityElement& a, const AccessibilityElement& b) {
    if (!a.reference_ || !b.reference_) return a.reference_ == b.reference_;
    return a.reference_->identity == b.reference_->identity;
  }

 private:
  std::shared_ptr<Reference> reference_;
};

struct TextRange {
  std::int64_t location = 0;
  std::int64_t length = 0;
  friend bool operator==(const TextRange&, const TextRange&) = default;
};

struct AccessibilityURL {
  std::string absoluteString;
  friend bool operator==(const AccessibilityURL&, const AccessibilityURL&) = default;
};

// One attribute value in the kinds the accessibility interface carries. Numbers are doubles;
// lists may mix kinds (a children list can hold things that are not elements).
class AccessibilityValue {
 public:
  using List = std::vector<AccessibilityValue>;
  using Variant = std::variant<std::string, bool, double, Point, Size, Rect, TextRange,
                               AccessibilityURL, AccessibilityElement, List>;

  AccessibilityValue(std::string text) : value_(std::move(text)) {}
  AccessibilityValue(const char* text) : value_(std::string(text)) {}
  AccessibilityValue(bool flag) : value_(flag) {}
  AccessibilityValue(double number) : value_(number) {}
  AccessibilityValue(int number) : value_(double(number)) {}
  AccessibilityValue(Point point) : value_(point) {}
  AccessibilityValue(Size size) : value_(size) {}
  AccessibilityValue(Rect rect) : value_(rect) {}
  AccessibilityValue(TextRange range) : value_(range) {}
  AccessibilityValue(AccessibilityURL url) : value_(std::move(url)) {}
  AccessibilityValue(AccessibilityElement element) : value_(std::move(element)) {}
  AccessibilityValue(List list) : value_(std::move(list)) {}

  template <typename T>
  bool is() const {
    return std::holds_alternative<T>(value_);
  }
  // The value when it is of kind `T`, else null.
  template <typename T>
  const T* get() const {
    return std::get_if<T>(&value_);
  }
  const Variant& variant() const { return value_; }

  friend bool operator==(const AccessibilityValue&, const AccessibilityValue&) = default;

 private:
  Variant value_;
};

// A query's outcome: `value` is present exactly when `status` is success.
template <typename T>
struct AccessibilityResult {
  AccessibilityStatus status = AccessibilityStatus::failure;
  std::optional<T> value;

  static AccessibilityResult success(T v) {
    return {AccessibilityStatus::success, std::optional<T>(std::move(v))};
  }
  static AccessibilityResult failed(AccessibilityStatus status) { return {status, std::nullopt}; }
  bool ok() const { return status == AccessibilityStatus::success; }
};

class Accessibility {
 public:
  virtual ~Accessibility() = default;

  // The element that stands for every application at once. Its messaging time-out is the
  // default for every element of this process that has none of its own.
  virtual AccessibilityElement systemWideElement() = 0;
  // The top element of the application with that process id. Always made; whether the process
  // exists shows in the queries.
  virtual AccessibilityElement applicationElement(ProcessId pid) = 0;
  // The deepest element at a point of the global display space, asked of the system-wide
  // element (anything on screen) or of one application's element. The coordinates travel as
  // 32-bit floats, as the platform takes them.
  virtual AccessibilityResult<AccessibilityElement> elementAtPosition(
      const AccessibilityElement& root, float x, float y) = 0;

  virtual AccessibilityResult<std::vector<std::string>> attributeNames(
      const AccessibilityElement& element) = 0;
  virtual AccessibilityResult<AccessibilityValue> attributeValue(
      const AccessibilityElement& element, std::string_view attribute) = 0;
  virtual AccessibilityResult<bool> isAttributeSettable(const AccessibilityElement& element,
                                                        std::string_view attribute) = 0;
  virtual AccessibilityStatus setAttributeValue(const AccessibilityElement& element,
                                                std::string_view attribute,
                                                const AccessibilityValue& value) = 0;

  virtual AccessibilityResult<std::vector<std::string>> actionNames(
      const AccessibilityElement& element) = 0;
  virtual AccessibilityStatus performAction(const AccessibilityElement& element,
                                            std::string_view action) = 0;

  // The process that owns the element.
  virtual AccessibilityResult<ProcessId> processId(const AccessibilityElement& element) = 0;

  // How long a query to this element may wait for its application, in seconds; 0 goes back
  // to the default. Set on the system-wide element, it becomes the default for the process.
  // It belongs to the handle and its copies: a handle on the same element obtained by another
  // query starts without one.
  virtual AccessibilityStatus setMessagingTimeout(const AccessibilityElement& element,
                                                  double seconds) = 0;

  // Typed reads. A value of another kind answers `kindMismatch`.
  AccessibilityResult<std::string> stringAttribute(const AccessibilityElement& element,
                                                   std::string_view attribute) {
    return typed<std::string>(element, attribute);
  }
  AccessibilityResult<bool> boolAttribute(const AccessibilityElement& element,
                                          std::string_view attribute) {
    return typed<bool>(element, attribute);
  }
  AccessibilityResult<double> numberAttribute(const AccessibilityElement& element,
                                              std::string_view attribute) {
    return typed<double>(element, attribute);
  }
  AccessibilityResult<Point> pointAttribute(const AccessibilityElement& element,
                                            std::string_view attribute) {
    return typed<Point>(element, attribute);
  }
  AccessibilityResult<Size> sizeAttribute(const AccessibilityElement& element,
                                          std::string_view attribute) {
    return typed<Size>(element, attribute);
  }
  AccessibilityResult<AccessibilityElement> elementAttribute(const AccessibilityElement& element,
                                                             std::string_view attribute) {
    return typed<AccessibilityElement>(element, attribute);
  }
  // The elements of a list attribute in order; entries of other kinds are left out. A value that
  // is not a list answers `kindMismatch`.
  AccessibilityResult<std::vector<AccessibilityElement>> elementListAttribute(
      const AccessibilityElement& element, std::string_view attribute) {
    return listOf<AccessibilityElement>(element, attribute);
  }
  // The texts of a list attribute in order; entries of other kinds are left out.
  AccessibilityResult<std::vector<std::string>> stringListAttribute(
      const AccessibilityElement& element, std::string_view attribute) {
    return listOf<std::string>(element, attribute);
  }

 private:
  template <typename T>
  AccessibilityResult<T> typed(const AccessibilityElement& element, std::string_view attribute) {
    auto result = attributeValue(element, attribute);
    if (!result.ok()) return AccessibilityResult<T>::failed(result.status);
    if (const T* value = result.value->template get<T>()) {
      return AccessibilityResult<T>::success(*value);
    }
    return AccessibilityResult<T>::failed(AccessibilityStatus::kindMismatch);
  }
  template <typename T>
  AccessibilityResult<std::vector<T>> listOf(const AccessibilityElement& element,
                                             std::string_view attribute) {
    auto result = attributeValue(element, attribute);
    if (!result.ok()) return AccessibilityResult<std::vector<T>>::failed(result.status);
    const auto* list = result.value->template get<AccessibilityValue::List>();
    if (!list)
      return AccessibilityResult<std::vector<T>>::failed(AccessibilityStatus::kindMismatch);
    std::vector<T> items;
    for (const auto& entry : *list) {
      if (const T* item = entry.template get<T>()) items.push_back(*item);
    }
    return AccessibilityResult<std::vector<T>>::success(std::move(items));
  }
};

}  // namespace moxel

template <>
struct std::hash<moxel::AccessibilityElement> {
  std::size_t operator()(const moxel::AccessibilityElement& element) const noexcept {
    return element.hash();
  }
};
