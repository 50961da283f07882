// The one bundle of platform services the system is built against. The application and its
// capabilities receive it at construction; nothing reaches the platform any other way.
#pragma once

#include "platform/clock.h"
#include "platform/environment.h"
#include "platform/image_codec.h"
#include "platform/locations.h"
#include "platform/permission_authority.h"
#include "platform/scheduler.h"
#include "platform/system_log.h"
#include "platform/user_defaults.h"
#include "platform/workspace.h"

namespace moxel {

struct Platform {
  Clock& clock;
  Scheduler& scheduler;
  UserDefaults& defaults;
  Locations& locations;
  Environment& environment;
  SystemLog& systemLog;
  PermissionAuthority& permissions;
  Workspace& workspace;
  ImageCodec& imageCodec;
};

}  // namespace moxel
