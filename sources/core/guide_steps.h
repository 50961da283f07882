// The welcome guide's pages: which feature steps exist for the enabled capabilities, which page
// is shown when the steps have shrunk under the page number, and where the keys, the dots and
// the main button take the user.
#pragma once

#include <set>
#include <string>
#include <vector>

namespace moxel {

// The animated scene a step shows.
enum class GuideSceneKind { screenshot, drop, shake, note, record };

struct GuideShortcut {
  std::vector<std::string> keys;
  std::string does;
  friend bool operator==(const GuideShortcut&, const GuideShortcut&) = default;
};

struct GuideStep {
  std::string id;
  std::string name;
  std::vector<std::string> keys;
  std::string line;
  GuideSceneKind scene = GuideSceneKind::screenshot;
  std::vector<GuideShortcut> more;

  // The steps for the manifest ids of the enabled capabilities, in the guide's order.
  static std::vector<GuideStep> steps(const std::set<std::string>& enabled);
};

// Page 0 is the welcome page, page k the k-th step.
struct GuidePages {
  // The page drawn: never past the last step, even when a capability was switched off while
  // the guide was open.
  static int current(int page, int stepCount);
  // The page a move by `delta` reaches from `current`, held within the pages.
  static int moved(int current, int delta, int stepCount);
  // On the last page (the welcome page when there are no steps) the main button and Return
  // close the guide; elsewhere they go on.
  static bool closesOnMain(int current, int stepCount) { return current == stepCount; }
  // "Show me" on the welcome page, "Done" on the last step, "Next" between.
  static std::string mainTitle(int current, int stepCount);
};

}  // namespace moxel
