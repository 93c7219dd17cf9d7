#!/usr/bin/env bash
# Starts the real program in a real window under Xvfb, as a person would:
# the window appears with its title, the status line counts steps, and Esc
# (with the pointer in the window) ends it with exit code 0.
# Run as: xvfb-run -a -s "-screen 0 1280x819x24" bash smoke.sh path/to/kelp
set -euo pipefail
kelp="$1"
work=$(mktemp -d)
trap 'rm -rf "$work"; [ -n "${pid:-}" ] && kill "$pid" 2>/dev/null || true' EXIT

. "$(dirname "$0")/common.sh"
start_kelp "$kelp"
echo "window: $(xdotool getwindowname "$wid")"

# The status line: white text on dark red (0x230000) in text row 2.
status_bg() { look pixel "$work/status.png" 600 9; }
status_white() {
  convert "$work/status.png" -crop 1100x8+8+8 +repage -fill black +opaque white -format '%[fx:mean>0?1:0]' info:
}
status_drawn() { shot status && [ "$(status_bg)" = 230000 ] && [ "$(status_white)" = 1 ]; }
poll status_drawn || true
bg=$(status_bg)
[ "$bg" = 230000 ] || fail "status line background is $bg"
[ "$(status_white)" = "1" ] || fail "no white text on the status line"
# The step counter moves.
counter_seen=$(counter_print)
poll counter_moved || fail "the step counter does not move"

move 640 400
passes  # the pointer is in the window
xdotool key Escape
wait_exit_code
[ "$code" -eq 0 ] || fail "exit code $code after Esc"
echo "smoke: window, status line, counter and Esc exit all fine"
