// The notes capability as the host sees it: its manifest and its life as an inactive instance
// that can be activated against a host and deactivated again. The summon gesture, the note
// windows and their storage grow inside it.
#pragma once

#include <memory>

#include "kit/capability.h"
#include "platform/platform.h"

namespace moxel {

class NotesCapability final : public Capability {
 public:
  // Only sets up an inactive instance: no host, no windows, no event tap.
  explicit NotesCapability(const Platform& platform);

  // The same description for every instance and the whole run.
  static const CapabilityManifest& staticManifest();

  const CapabilityManifest& manifest() const override { return staticManifest(); }
  void activate(std::weak_ptr<MoxelHost> host) override;
  void deactivate() override;

 private:
  // The services its own parts are built on.
  [[maybe_unused]] Platform platform_;
  std::weak_ptr<MoxelHost> host_;
};

}  // namespace moxel
