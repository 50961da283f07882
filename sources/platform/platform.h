// The one bundle of platform services the system is built against. The application and its
// capabilities receive it at construction; nothing reaches the platform any other way.
#pragma once

#include "platform/accessibility.h"
#include "platform/accessibility_display.h"
#include "platform/alerts.h"
#include "platform/apple_script.h"
#include "platform/application_shell.h"
#include "platform/capture_stream.h"
#include "platform/clock.h"
#include "platform/displays.h"
#include "platform/environment.h"
#include "platform/event_tap.h"
#include "platform/file_system.h"
#include "platform/folder_chooser.h"
#include "platform/image_codec.h"
#include "platform/input_state.h"
#include "platform/installation.h"
#include "platform/key_events.h"
#include "platform/locations.h"
#include "platform/login_items.h"
#include "platform/movies.h"
#include "platform/panel.h"
#include "platform/pasteboard.h"
#include "platform/permission_authority.h"
#include "platform/private_frameworks.h"
#include "platform/process_table.h"
#include "platform/random_source.h"
#include "platform/running_applications.h"
#include "platform/scheduler.h"
#include "platform/screen_capture.h"
#include "platform/system_log.h"
#include "platform/text_layout.h"
#include "platform/user_defaults.h"
#include "platform/window.h"
#include "platform/window_list.h"
#include "platform/workspace.h"

namespace moxel {

struct Platform {
  Clock& clock;
  Scheduler& scheduler;
  RandomSource& random;
  UserDefaults& defaults;
  Locations& locations;
  FileSystem& fileSystem;
  Environment& environment;
  SystemLog& systemLog;
  PermissionAuthority& permissions;
  Workspace& workspace;
  ImageCodec& imageCodec;
  Displays& displays;
  RunningApplications& runningApplications;
  WindowList& windowList;
  Accessibility& accessibility;
  EventTaps& eventTaps;
  FolderChooser& folderChooser;
  ProcessTable& processTable;
  Pasteboard& pasteboard;
  AppleScript& appleScript;
  ScreenCaptureService& screenCaptureService;
  ApplicationShell& applicationShell;
  Panels& panels;
  KeyEvents& keyEvents;
  InputState& inputState;
  Windows& windows;
  TextLayoutEngine& textLayout;
  LoginItems& loginItems;
  Alerts& alerts;
  AccessibilityDisplay& accessibilityDisplay;
  Installation& installation;
  Movies& movies;
  PrivateFrameworks& privateFrameworks;
  CaptureStreams& captureStreams;
};

}  // namespace moxel
