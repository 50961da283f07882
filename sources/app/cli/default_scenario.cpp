// Written against the default desktop's places: the text editor around (250, 240), the
// terminal (720, 240), the Finder folder (1190, 240), the canvas (250, 670) and the browser
// page (720, 670); the desktop itself shows at the bottom right.
#include "app/cli/default_scenario.h"

namespace moxel::cli {

std::string_view defaultScenario() {
  return R"(# The built-in scenario of the run command: the road of a screenshot, from the key press
# to the paste, and on.

# A first launch: nothing is granted yet, so the welcome guide shows and the application
# waits for Accessibility.
at 0.2 snapshot 01-launch
at 0.5 grant screen-recording
at 1.0 grant accessibility
wait 1.5

# cmd+shift+4 and a drag over the terminal and the Finder's window. The companion hides while
# the tool's interface is up, then carries the card beside the pointer.
key cmd+shift+4
wait 0.3
snapshot 02-tool-up
drag 560 70 to 1100 330
wait 1.2
move 1150 600
wait 0.6
snapshot 03-carrying

# Rest over the text editor's field: "double-click to paste". A double-click pastes the image.
move 230 220
wait 0.1
move 250 240
wait 0.6
snapshot 04-over-the-editor
double-click 250 240
wait 3

# A second screenshot, of the canvas, goes into the terminal as the quoted path of a file.
key cmd+shift+4
wait 0.3
drag 40 500 to 420 760
wait 1.2
move 700 220
wait 0.1
move 720 240
wait 0.6
double-click 720 240
wait 3
snapshot 05-in-the-terminal

# A third, of the browser page, is saved into the Finder's folder by a double-click.
key cmd+shift+4
wait 0.3
drag 510 500 to 900 760
wait 1.2
move 1170 220
wait 0.1
move 1190 240
wait 0.6
double-click 1190 240
wait 3

# A fourth is shaken off, and "Restore Last Screenshot" in the status menu brings it back.
key cmd+shift+4
wait 0.3
drag 40 60 to 420 300
wait 1.2
move 1150 620
wait 0.6
snapshot 06-carrying-again
shake 1150 620
wait 1
snapshot 07-shaken-off
menu "Restore Last Screenshot"
wait 1
snapshot 08-restored
menu "Quit Moxel Dazuvu"
)";
}

}  // namespace moxel::cli
