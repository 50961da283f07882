// The offer, at launch, to move a downloaded copy into the Applications folder and relaunch
// from there. The launch goes on only when no offer was made.
#pragma once

namespace moxel {

class Relocation {
 public:
  // False when the application already runs from where it should, with nothing shown. True
  // when it offered the move: the application has then moved and relaunched, or been asked to
  // quit, and the launch must not go on.
  //
  // The simulated desktop always runs the application from where it was built, which is where
  // it should run, so no offer is ever made there.
  bool moveToApplicationsIfNeeded() { return false; }
};

}  // namespace moxel
