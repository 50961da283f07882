// The offer, at launch, to move a downloaded copy into the Applications folder and relaunch
// from there. The launch goes on only when no offer was made. The steps and what each answer
// leads to are the flow's (core/relocation_flow.h); this plays them against the platform and
// says in the log what each did.
#pragma once

#include <string>

#include "platform/platform.h"

namespace moxel {

class Relocation {
 public:
  // `platform` must outlive the relocation.
  explicit Relocation(const Platform& platform) : platform_(platform) {}

  // False when the application already runs from where it should, with nothing shown. True
  // when it offered the move: the application has then moved and relaunched (and the process
  // left), or been asked to quit, and the launch must not go on.
  bool moveToApplicationsIfNeeded();

 private:
  RelocationAnswer perform(const RelocationStep& step);
  void say(const std::string& line) const;

  const Platform& platform_;
};

}  // namespace moxel
