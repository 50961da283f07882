// The shared vocabulary of pasting a card into another application: the kind of spot it goes
// to, how it went in, what a paste reports, the queue the acceptance probes run on and the
// user's clipboard as it was at the last click. The acceptance probe belongs here too; which
// applications are terminals and where their pasted screenshots are kept have homes of their own.
#pragma once

#include <filesystem>
#include <string_view>
#include <utility>

#include "app/delivery/acceptance_probe.h"
#include "app/delivery/pasteboard_snapshot.h"
#include "platform/pasteboard.h"

namespace moxel::PasteTarget {

enum class Surface { field, terminal, canvas, document };

// How a card went in.
struct Delivery {
  enum class Kind {
    path,   // into a terminal, as the path of `file`
    image,  // any other paste
  };
  Kind kind = Kind::image;
  std::filesystem::path file;  // meaningful for `path` only

  static Delivery image() { return {}; }
  static Delivery path(std::filesystem::path file) { return {Kind::path, std::move(file)}; }
  friend bool operator==(const Delivery&, const Delivery&) = default;
};

// What a paste job reports, once.
struct Outcome {
  enum class Kind { accepted, rejected, failed };
  Kind kind = Kind::failed;
  Delivery delivery;  // meaningful for `accepted` only

  static Outcome accepted(Delivery delivery) { return {Kind::accepted, std::move(delivery)}; }
  static Outcome rejected() { return {Kind::rejected, {}}; }
  static Outcome failed() { return {Kind::failed, {}}; }
  friend bool operator==(const Outcome&, const Outcome&) = default;
};

// The label of the serial queue on which acceptance probes are made and compared.
inline constexpr std::string_view probeQueueLabel = "moxel.paste-probe";

// The user's clipboard taken at a single click while cards are held. The host keeps the last
// one, on the main queue, for the router to use when the double-click follows.
struct Remembered {
  PasteboardSnapshot snapshot;
  PasteboardChangeCount count = 0;  // the pasteboard's change count then
  double at = 0;                    // monotonic seconds then
};

}  // namespace moxel::PasteTarget
