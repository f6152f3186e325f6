#!/bin/sh
# Runs a program on a virtual X display (1280 x 720, 24-bit, Mesa's software
# OpenGL; XVFB_SCREEN=WxHxD asks for another). Exit 77 (skipped) when xvfb-run
# is not installed.
if ! command -v xvfb-run >/dev/null 2>&1; then
    echo "xvfb-run is not installed (Debian: xvfb, xauth): skipping" >&2
    exit 77
fi
exec xvfb-run -a -s "-screen 0 ${XVFB_SCREEN:-1280x720x24}" "$@"
