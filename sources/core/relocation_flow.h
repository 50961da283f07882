// Whether a launched copy should offer to move itself into the Applications folder, and the
// move itself as a state machine: the platform answers each step (the button chosen, a copy
// that failed, a helper's exit status) and the machine names the next one. Every failure path
// is then a row of answers, tested without a disk.
//
// The move never leaves the user without the application: the new copy is made beside the
// destination under a hidden name and only a finished copy is swapped in. The quarantine mark
// of downloaded code is removed only from a copy whose signature checks out; otherwise the copy
// keeps it and the system assesses the copy when it opens.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace moxel {

inline constexpr std::string_view kApplicationsFolder = "/Applications";
// The installed copy's name, whatever the running bundle is called.
inline constexpr std::string_view kInstalledBundleName = "Moxel Dazuvu.app";
// Where the copy is made before it is swapped in, in the same folder so the swap is a rename.
inline constexpr std::string_view kIncomingBundleName = ".Moxel Dazuvu.app.incoming";
inline constexpr std::string_view kTranslocationMark = "/AppTranslocation/";
inline constexpr std::string_view kQuarantineAttribute = "com.apple.quarantine";

inline constexpr std::string_view kMoveAlertMessage = "Move Moxel Dazuvu to Applications?";
inline constexpr std::string_view kMoveAlertText =
    "It has to live in your Applications folder before macOS lets it ask for permissions.";
inline constexpr std::string_view kMoveButton = "Move to Applications";
inline constexpr std::string_view kQuitButton = "Quit";
inline constexpr std::string_view kFailureAlertMessage = "Couldn't move it";
inline constexpr std::string_view kFailureAlertText =
    "Drag Moxel Dazuvu into your Applications folder yourself, then open it from there.";

// The running bundle as the platform sees it.
struct BundleLocation {
  std::string path;          // as launched, links not resolved
  std::string resolvedPath;  // with symbolic links resolved
  std::string homePath;      // the user's home folder
  bool quarantined = false;  // the quarantine attribute is on `path`
};

// False inside "/Applications/" or the home's "Applications/" (subfolders included, judged on
// the resolved path); otherwise true for a translocated or quarantined copy. A locally built
// copy elsewhere is left where it is.
bool needsMove(const BundleLocation& bundle);

// What the platform does next.
struct RelocationStep {
  enum class Kind {
    activate,        // bring the application to the front so the alert is seen
    askToMove,       // modal alert: `message`, `text`, `buttons`; answered with `button`
    removeIncoming,  // delete `path` (a leftover or a failed copy); answer ignored
    copy,            // copy `path` to `target`; may fail
    runHelper,       // run `arguments` and wait; answered with an error (not started) or status
    lookAt,          // does `path` exist? answered with `exists`
    claim,           // rename `path` to `target`, which must not exist; may fail
    exchange,        // swap `path` and `target` at once; may fail
    findOriginal,    // the bundle the user started for translocated `path`; answer `original`
    trash,           // move `path` to the Trash as `target`; a failure is logged, the move goes on
    relaunch,        // start `arguments` without waiting; may fail to start
    showFailure,     // modal alert: `message`, `text` (ending in the reason), one button
    terminate,       // ask the application to quit (the launch stops); final
    exit,            // leave the process at once with `exitStatus`; final
  };
  Kind kind = Kind::activate;
  std::string path{};
  std::string target{};
  std::vector<std::string> arguments{};
  std::string message{};
  std::string text{};
  std::vector<std::string> buttons{};
  int exitStatus = 0;
  // Why the step happens, for the log: "copy failed: …" and the like.
  std::string note{};
};

struct RelocationAnswer {
  int button = 0;
  // Set when the step failed (or its program did not start), with the reason.
  std::optional<std::string> error{};
  int exitStatus = 0;
  bool exists = false;
  std::optional<std::string> original{};
};

class RelocationFlow {
 public:
  // `bundlePath` is the running bundle as launched; the flow starts at `activate`.
  explicit RelocationFlow(std::string bundlePath);

  const RelocationStep& step() const { return step_; }
  bool finished() const;
  // Answers the current step and moves to the next one. Ignored once finished.
  void answer(const RelocationAnswer& answer = {});

  std::string destination() const;
  std::string incoming() const;

 private:
  enum class Stage {
    activate,
    ask,
    clearIncoming,
    copy,
    verify,
    strip,
    look,
    place,
    trashReplaced,
    findOriginal,
    trashOriginal,
    relaunch,
    failureCleanup,
    failure,
    done,
  };
  void go(Stage stage);
  void fail(std::string reason);

  std::string bundlePath_;
  bool replacing_ = false;
  std::string failure_;
  Stage stage_ = Stage::activate;
  RelocationStep step_;
};

}  // namespace moxel
