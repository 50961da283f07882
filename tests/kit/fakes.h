// Small stand-ins for the platform services the kit's shared services use, so each service is
// tested against exactly what it asks of the platform, on a temporary home folder.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/clock.h"
#include "platform/environment.h"
#include "platform/image_codec.h"
#include "platform/locations.h"
#include "platform/permission_authority.h"
#include "platform/system_log.h"
#include "platform/user_defaults.h"
#include "platform/workspace.h"

namespace moxel::test {

// A fresh, empty folder removed with everything in it when the test ends.
class TemporaryFolder {
 public:
  TemporaryFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "moxel-kit-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "cannot make " << pattern;
    path_ = pattern;
  }
  ~TemporaryFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

class FakeLocations final : public Locations {
 public:
  explicit FakeLocations(std::filesystem::path home) : home_(std::move(home)) {}
  std::filesystem::path homeFolder() const override { return home_; }
  std::filesystem::path applicationSupportFolder() const override {
    return home_ / "Library" / "Application Support";
  }
  std::filesystem::path temporaryFolder() const override { return home_ / "tmp"; }
  std::optional<std::string> whyOutOfReach(const std::filesystem::path& path) const override {
    if (path.is_absolute()) return std::nullopt;
    return "it is not an absolute path";
  }

 private:
  std::filesystem::path home_;
};

class FakeUserDefaults final : public UserDefaults {
 public:
  std::optional<DefaultsValue> value(std::string_view key,
                                     std::string_view domain = kStandard) const override {
    const auto found = values_.find({std::string(domain), std::string(key)});
    if (found == values_.end()) return std::nullopt;
    return found->second;
  }
  void set(std::string_view key, DefaultsValue value,
           std::string_view domain = kStandard) override {
    values_[{std::string(domain), std::string(key)}] = std::move(value);
  }
  void remove(std::string_view key, std::string_view domain = kStandard) override {
    values_.erase({std::string(domain), std::string(key)});
  }

 private:
  std::map<std::pair<std::string, std::string>, DefaultsValue> values_;
};

class FakeEnvironment final : public Environment {
 public:
  std::optional<std::string> variable(std::string_view name) const override {
    ++reads;
    const auto found = variables.find(std::string(name));
    if (found == variables.end()) return std::nullopt;
    return found->second;
  }
  std::vector<std::string> arguments() const override { return {}; }

  // Moves the value in: assigning a short literal to a mapped string trips a false -Wrestrict
  // in GCC 12 at -O3.
  void set(const std::string& name, std::string value) { variables[name] = std::move(value); }

  std::map<std::string, std::string> variables;
  mutable int reads = 0;
};

class FakeSystemLog final : public SystemLog {
 public:
  void write(std::string_view line) override { lines.emplace_back(line); }
  std::vector<std::string> lines;
};

class FakeWorkspace final : public Workspace {
 public:
  bool openURL(const std::string& url) override {
    opened.push_back(url);
    return answer;
  }
  std::optional<std::string> applicationPath(const std::string&) override { return std::nullopt; }
  bool openURLs(const std::vector<std::string>& urls, const std::string&) override {
    opened.insert(opened.end(), urls.begin(), urls.end());
    return answer;
  }
  bool openApplication(const std::string& path) override {
    opened.push_back(path);
    return answer;
  }
  std::optional<Image> iconForFile(const std::string&) override { return std::nullopt; }
  void revealInFinder(const std::string& path) override { revealed.push_back(path); }
  std::vector<std::string> opened;
  std::vector<std::string> revealed;
  bool answer = true;
};

class FakePermissionAuthority final : public PermissionAuthority {
 public:
  bool isAccessibilityTrusted() const override { return trusted; }
  bool checkAccessibilityTrustPrompting() override {
    ++promptingChecks;
    return trusted;
  }
  bool hasScreenCaptureAccess() const override { return screenCapture; }
  bool requestScreenCaptureAccess() override {
    ++screenCaptureRequests;
    return screenCapture;
  }

  bool trusted = false;
  bool screenCapture = false;
  int promptingChecks = 0;
  int screenCaptureRequests = 0;
};

class FakeClock final : public Clock {
 public:
  double monotonicSeconds() const override { return 100000; }
  Date now() const override { return Date{}; }
  std::chrono::seconds utcOffset(Date) const override { return offset; }
  std::chrono::seconds offset{0};
};

// Records the scale each encoding was asked for; answers with a marker, or fails on request.
class FakeImageCodec final : public ImageCodec {
 public:
  std::optional<Bytes> encodePNG(const Image&, double scale) const override {
    pngScales.push_back(scale);
    if (fails) return std::nullopt;
    return Bytes{'P'};
  }
  std::optional<Bytes> encodeTIFF(const Image&, double scale) const override {
    tiffScales.push_back(scale);
    if (fails) return std::nullopt;
    return Bytes{'T'};
  }
  std::optional<DecodedImage> decode(const Bytes&) const override { return std::nullopt; }

  bool fails = false;
  mutable std::vector<double> pngScales;
  mutable std::vector<double> tiffScales;
};

}  // namespace moxel::test
