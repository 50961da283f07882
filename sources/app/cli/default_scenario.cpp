// Written against the default desktop's places: the text editor around (250, 240), the
// terminal (720, 240), the Finder folder (1190, 240), the canvas (250, 670) and the browser
// page (720, 670).
#include "app/cli/default_scenario.h"

namespace moxel::cli {

std::string_view defaultScenario() {
  return R"(# The built-in scenario of the run command.
# A first launch: nothing is granted yet, so the application waits for Accessibility and the
# welcome guide shows.
at 0.2 snapshot 01-launch
at 0.5 menu "Settings…"
at 1.2 grant accessibility
wait 1.2
grant screen-recording

# Move around the desktop; nothing is held yet.
move 250 240
wait 0.3
move 720 240
wait 0.3
move 250 670
wait 0.5

# A screenshot with the system tool: cmd+shift+4 and a drag over part of the editor.
key cmd+shift+4
wait 0.3
drag 40 80 to 400 300
wait 1.5
move 260 250
wait 0.6
snapshot 02-holding

# Deliver into the text editor with a double-click.
double-click 250 240
wait 3
snapshot 03-delivered

# Shaking is easier by hand; let go of whatever is left from the menu, and quit.
menu "Quit Moxel Dazuvu"
)";
}

}  // namespace moxel::cli
