#!/usr/bin/env bash
# Starts the real program in a real window under Xvfb, as a person would:
# the window appears with its title, the status line counts steps, and Esc
# (with the pointer in the window) ends it with exit code 0.
# Run as: xvfb-run -a -s "-screen 0 1280x819x24" bash smoke.sh path/to/kelp
set -euo pipefail
kelp="$1"
shot=$(mktemp --suffix=.png)
trap 'rm -f "$shot"; [ -n "${pid:-}" ] && kill "$pid" 2>/dev/null || true' EXIT

. "$(dirname "$0")/common.sh"
start_kelp "$kelp"
echo "window: $(xdotool getwindowname "$wid")"

# The status line: white text on dark red (0x230000) in text row 2.
sleep 1.5
xwd -root -silent | convert xwd:- "$shot"
bg=$(convert "$shot" -format '%[hex:p{600,9}]' info:)
case "$bg" in 230000*) ;; *) echo "FAIL: status line background is $bg"; exit 1 ;; esac
white=$(convert "$shot" -crop 1100x8+8+8 +repage -fill black +opaque white -format '%[fx:mean>0?1:0]' info:)
[ "$white" = "1" ] || { echo "FAIL: no white text on the status line"; exit 1; }
# The step counter moves.
counter_crop() { xwd -root -silent | convert xwd:- -crop 136x8+1120+8 +repage -format '%#' info:; }
a=$(counter_crop); sleep 0.5; b=$(counter_crop)
[ "$a" != "$b" ] || { echo "FAIL: the step counter does not move"; exit 1; }

xdotool mousemove 640 400
sleep 0.3
xdotool key Escape
wait_exit_code
[ "$code" -eq 0 ] || { echo "FAIL: exit code $code after Esc"; exit 1; }
echo "smoke: window, status line, counter and Esc exit all fine"
