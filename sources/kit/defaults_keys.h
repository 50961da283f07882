// The keys a part of the system keeps in the user defaults, each with the kind of value it is
// read as. Each settings class lists its own, so that a key added beside its reader is known
// where the host names stored values of another kind, without a second list to keep.
#pragma once

#include <string>
#include <vector>

#include "platform/system_log.h"
#include "platform/user_defaults.h"

namespace moxel {

enum class DefaultsKind {
  boolean,
  // A Boolean read the way preferences usually are: a number counts too.
  flag,
  number,
  text,
  texts,
};

struct DefaultsKey {
  std::string key;
  DefaultsKind kind = DefaultsKind::boolean;
  friend bool operator==(const DefaultsKey&, const DefaultsKey&) = default;
};

using DefaultsKeys = std::vector<DefaultsKey>;

// Appends `more` to `keys`.
void append(DefaultsKeys& keys, const DefaultsKeys& more);

// Whether `value` is of the kind `kind` reads.
bool holdsKind(const DefaultsValue& value, DefaultsKind kind);

// Names in `log`, one line each and each key once, every key of the standard domain whose value is
// of another kind than it is read as: read as missing, it silently gives the default. The values
// stay as they are, since the user or a newer version may have meant them.
void nameMisTypedDefaults(const UserDefaults& defaults, SystemLog& log, const DefaultsKeys& keys);

}  // namespace moxel
