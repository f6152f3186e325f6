#!/usr/bin/env bash
# Makes the Build a Truck screenshots in docs/screenshots/ again: the menu,
# the fire engine (level 3) half built with the ladder held in the air, and
# the same truck finished, with confetti and the level-complete card.
# Runs the windowed game under xvfb-run (1280 x 720, Mesa's software OpenGL)
# with a driver script; build first (tools/dev.sh test).
#   tools/assembly_screenshots.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
out=docs/screenshots
script=$(mktemp)
trap 'rm -f "$script"' EXIT
# World (x, y) is pixel (640 + 50x, 360 - 50y). Level 3: the body lies at
# (-9.2, -1.6), the cab at (9.2, -1.6), the rear wheels at (-9.2, 1.6), the
# ladder at (9.2, 1.6); their slots are (-1.3, -0.35), (3.3, -0.2),
# (-2, -2.55) and (-1.3, 1.15); the front wheel goes from (9.2, -4.3) to
# (3.3, -2.55).
cat > "$script" <<'SCRIPT'
press /Canvas/Buttons/Game1
wait 0.2
screenshot docs/screenshots/assembly_menu.png
prefs set levelTruckGame1 3
press /Canvas/Page1/Level3
wait 0.3
pointer down 180 440
step
pointer move 400 420
step
pointer move 590 380
step
pointer up 590 380
step
pointer down 1100 440
step
pointer move 820 380
step
pointer up 820 380
step
pointer down 180 280
step
pointer move 540 480
step
pointer up 540 480
step
pointer down 1100 280
step
pointer move 900 200
step
pointer move 930 235
frames 20
screenshot docs/screenshots/assembly_level.png
pointer move 575 302.5
step
pointer up 575 302.5
step
pointer down 1100 575
step
pointer move 900 520
step
pointer move 805 487.5
step
pointer up 805 487.5
wait 1.2
screenshot docs/screenshots/assembly_win.png
SCRIPT
xvfb-run -a -s "-screen 0 1280x720x24" "$build/app/truckyard" --prefs :memory: --script "$script"
