// The steps' words are the guide's own: lower case after the name, as the card shows them.
#include "core/guide_steps.h"

#include <algorithm>

namespace moxel {

namespace {

constexpr const char* kScreenshots = "moxel.screenshots";
constexpr const char* kNotes = "moxel.notes";
constexpr const char* kRecording = "moxel.screen-recording";

}  // namespace

std::vector<GuideStep> GuideStep::steps(const std::set<std::string>& enabled) {
  const bool screenshots = enabled.contains(kScreenshots);
  const bool notes = enabled.contains(kNotes);
  const bool recording = enabled.contains(kRecording);
  std::vector<GuideStep> steps;
  if (screenshots) {
    steps.push_back({"screenshot",
                     "Screenshot",
                     {"⌘", "⇧", "4"},
                     "take a screenshot. your cursor picks it up and carries it.",
                     GuideSceneKind::screenshot,
                     {}});
  }
  if (screenshots || recording) {
    steps.push_back({"drop",
                     "Double-click to drop",
                     {"double-click"},
                     "a text box pastes it. the desktop or a finder window saves it.",
                     GuideSceneKind::drop,
                     {}});
    steps.push_back({"shake",
                     "Shake to let go",
                     {"shake"},
                     "shake the cursor to drop the top one. keep shaking to drop them all.",
                     GuideSceneKind::shake,
                     {}});
  }
  if (notes) {
    steps.push_back({"note",
                     "Note",
                     {"⌥", "click"},
                     "hold ⌥ on empty space, then click. the note remembers where it was made.",
                     GuideSceneKind::note,
                     {}});
  }
  if (recording) {
    steps.push_back({"record",
                     "Record",
                     {"⌘", "⇧", "6"},
                     "records the screen your cursor is on. press it again to stop, and your "
                     "cursor carries the video.",
                     GuideSceneKind::record,
                     {{{"⌥", "scroll"}, "zoom"},
                      {{"⌥", "⌥"}, "whole screen"},
                      {{"⌘", "⇧", "7"}, "pen"},
                      {{"⌘", "⇧", "8"}, "highlighter"}}});
  }
  return steps;
}

int GuidePages::current(int page, int stepCount) {
  return std::min(page, stepCount);
}

int GuidePages::moved(int current, int delta, int stepCount) {
  return std::clamp(current + delta, 0, std::max(0, stepCount));
}

std::string GuidePages::mainTitle(int current, int stepCount) {
  if (current == 0) return "Show me";
  if (current == stepCount) return "Done";
  return "Next";
}

}  // namespace moxel
