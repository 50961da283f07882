// Written against the default desktop's places: the text editor around (250, 240), the
// terminal (720, 240), the Finder folder (1190, 240), the canvas (250, 670) and the browser
// page (720, 670) with its search field (720, 556); the desktop itself shows at the bottom
// right, where the note is summoned.
#include "app/cli/default_scenario.h"

namespace moxel::cli {

std::string_view defaultScenario() {
  return R"scenario(# The built-in scenario of the run command: the road of a screenshot, from the key press
# to the paste, and on.

# A first launch: nothing is granted yet, so the welcome guide shows and the application
# waits for Accessibility. "Allow…" for screen recording brings the system's prompt, which
# opens its pane of System Settings. Within a second of each grant the guide shows it allowed;
# its first step plays the screenshot scene, and Escape puts the guide away.
at 0.2 snapshot 01-launch
at 0.3 click 854 565
at 0.5 grant screen-recording
at 1.0 grant accessibility
wait 1.2
snapshot 01a-guide-allowed
key right
wait 1.3
snapshot 01b-guide-scene
key escape
wait 0.5

# Typing goes to whatever has the keyboard, and a click brings an application forward with it:
# the text editor, then the terminal, where Return leaves a command line that nothing runs, and
# the browser page's search field.
click 250 300
type "hello world"
click 720 300
type "echo hello\n"
click 720 556
type "cats"
wait 0.3
snapshot 01c-typed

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

# A fourth, with cmd+shift+5: its toolbar comes up, a selection is drawn and Return captures
# it. It is shaken off, and "Restore Last Screenshot" in the status menu brings it back.
key cmd+shift+5
wait 0.3
drag 40 60 to 420 300
wait 0.2
snapshot 06-toolbar
key return
wait 1.2
move 1150 620
wait 0.6
snapshot 06-carrying-again
shake 1150 620
wait 1
snapshot 07-shaken-off
open-menu
snapshot 07-status-menu
menu "Restore Last Screenshot"
wait 1
snapshot 08-restored

# The browser page's search field takes no pictures: the companion says so and keeps the card.
move 700 556
wait 0.1
move 720 556
wait 0.6
double-click 720 556
wait 4
snapshot 08-search-refuses

# Notes. A screenshot of the canvas first, so a card is carried. Then ⌥ held on the empty
# desktop brings the pill under the pointer, and a click on it opens a note there. What is typed
# is styled as it comes: a heading, a list that Return continues (and a Return on an empty item
# ends), a bold word and a link.
key cmd+shift+4
wait 0.3
drag 40 500 to 420 760
wait 1.2
move 1000 520
wait 0.6
press alt
wait 0.5
snapshot notes-1-summon-pill
click 1000 520
wait 0.2
release alt
wait 0.8
type "# Trip plan\n- book the train\npack the **light** bag\n\nSee [the map](https://example.com/map)"
wait 0.5

# The cards carried over the note's text: "double-click to add to note". A double-click there
# adds them as pictures, shown under the text.
move 1240 680
wait 0.1
move 1250 690
wait 0.6
double-click 1250 690
wait 1.5

# The grip in the footer's corner makes the note larger, its top-left corner held.
drag 1268 711 to 1318 831
wait 0.5
snapshot notes-2-note

# Put away with its button, and found again under "Recent Notes" in the status menu, where it
# was. It stays open at the quit, so the next run on this home shows it at once.
click 1313 519
wait 1
menu "Recent Notes" "Trip plan"
wait 1
snapshot notes-3-reopened

# A short screen recording. cmd+shift+6 starts it: the outline and the timer pill show, and
# never in the movie. Scrolling with alt held zooms in, holding alt makes the view follow the
# pointer, and cmd+shift+7 takes the pen for a stroke that the movie shows. The status menu
# shows the pen checked; its "Highlighter" item takes the highlighter for a second stroke.
# cmd+shift+6 again stops; the movie comes back as a card with its poster, and a double-click on the Finder's
# window saves it there.
move 700 450
key cmd+shift+6
wait 0.5
snapshot recording-1-frame
scroll 0 -120 alt
wait 0.4
press alt
move 900 300
wait 0.5
release alt
key cmd+shift+7
drag 700 300 to 940 380
wait 0.2
snapshot recording-2-inking
menu "Highlighter (⌘⇧8)"
drag 720 430 to 920 430
wait 0.2
key cmd+shift+6
wait 1
move 1170 220
wait 0.1
move 1190 240
wait 0.6
double-click 1190 240
wait 3

# "Settings…" opens the settings window; the notes switch turns the capability off and on.
menu "Settings…"
wait 0.5
click 893 377
wait 0.3
snapshot settings-1-notes-off
click 893 377
wait 0.3
snapshot settings-2
# With the system dark the menu bar turns dark and the card stays white paper; the sections
# scroll under the header.
appearance dark
move 720 600
scroll 0 -400
wait 0.3
snapshot settings-3-dark
appearance light
menu "Quit Moxel Dazuvu"
)scenario";
}

}  // namespace moxel::cli
