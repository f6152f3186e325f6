# The shared start of the windowed benchmark scripts, sourced first thing:
#   source "$(dirname "$(realpath "$0")")/windowed_common.sh" "$@"
# It moves to the project's root and, without a display, runs the script again
# under xvfb-run (1280x720x24, Mesa's software OpenGL). Sets `self` (the
# script's path) and `name` (its file name, for messages).
self=$(realpath "$0")
name=$(basename "$self")
cd "$(dirname "$self")/.."
if [[ -z "${DISPLAY:-}" ]]; then
    command -v xvfb-run > /dev/null || { echo "$name: needs a display or xvfb-run" >&2; exit 2; }
    exec xvfb-run -a -s "-screen 0 1280x720x24" "$self" "$@"
fi
