// A capability made for the host's tests: it records what the host does to it in a journal
// shared by every test capability, so a test sees the order across capabilities, and it can
// make claims on the host the way the built-in capabilities will.
#pragma once

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "kit/capability.h"
#include "kit/moxel_host.h"

namespace moxel {

class TestCapability final : public Capability {
 public:
  using Journal = std::vector<std::string>;

  TestCapability(CapabilityManifest manifest, std::shared_ptr<Journal> journal)
      : manifest_(std::move(manifest)), journal_(std::move(journal)) {}

  const CapabilityManifest& manifest() const override { return manifest_; }

  void activate(std::weak_ptr<MoxelHost> host) override {
    host_ = std::move(host);
    journal_->push_back("activate " + manifest_.id);
    if (onActivate) {
      if (auto strong = host_.lock()) onActivate(*strong);
    }
  }

  void deactivate() override {
    journal_->push_back("deactivate " + manifest_.id);
    host_.reset();
  }

  // The host it was given while active; absent otherwise or once the host is gone.
  std::shared_ptr<MoxelHost> host() const { return host_.lock(); }

  // Runs at each activation with the host, to make claims as a real capability would.
  std::function<void(MoxelHost&)> onActivate;

 private:
  CapabilityManifest manifest_;
  std::shared_ptr<Journal> journal_;
  std::weak_ptr<MoxelHost> host_;
};

inline CapabilityManifest testManifest(std::string id, std::set<Permission> permissions = {}) {
  return CapabilityManifest{.id = std::move(id),
                            .name = "Test",
                            .summary = "A capability for tests.",
                            .version = "1.0",
                            .permissions = std::move(permissions),
                            .shortcuts = {}};
}

}  // namespace moxel
