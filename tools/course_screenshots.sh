#!/usr/bin/env bash
# Makes the Truck Course screenshots in docs/screenshots/ again: the carousel
# with its test drive open, and the Fire Truck in the air over the first jump
# of the course that seed 20 lays. Runs the windowed game under xvfb-run
# (1280 x 720, Mesa's software OpenGL) with a driver script; build first
# (tools/dev.sh test).
#   tools/course_screenshots.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
script=$(mktemp)
trap 'rm -f "$script"' EXIT
# The jump's gap lies between z = 63.3 and 70.3 on that course; held from the
# start, the truck is over it 6.3 s later.
cat > "$script" <<'SCRIPT'
press /Canvas/Buttons/Game3
wait 1.2
press /Canvas/Right
press /Canvas/TestDrive
joystick 0.6
key down 273
wait 1.5
key up 273
joystick 0
screenshot docs/screenshots/course_menu.png
prefs set CurrentTruck 0
seed 20
load Game3Level
pointer move 900 500
hold 6.3
screenshot docs/screenshots/course_jump.png
SCRIPT
xvfb-run -a -s "-screen 0 1280x720x24" "$build/app/truckyard" --prefs :memory: --script "$script"
