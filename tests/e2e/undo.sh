#!/usr/bin/env bash
# Undo in the real window under Xvfb: start a new project, add a point
# source, delete it with the Delete key (the panel empties), bring it back
# with Ctrl+Z (the panel shows it again, pixel for pixel), take it away again
# with Ctrl+Y, and leave with Esc: the scene is saved as the project
# "autosave" beside the program.
# Run as: xvfb-run -a -s "-screen 0 1280x819x24" bash undo.sh path/to/kelp
set -euo pipefail
kelp="$1"
work=$(mktemp -d)
trap 'rm -rf "$work"; [ -n "${pid:-}" ] && kill "$pid" 2>/dev/null || true' EXIT
fail() { echo "FAIL: $*"; cp "$work"/*.png /tmp/ 2>/dev/null || true; exit 1; }

saves="$(dirname "$kelp")/datas/saves"
rm -f "$saves"/autosave.sv?

. "$(dirname "$0")/common.sh"
start_kelp "$kelp"
panel() { shot "$1"; convert "$work/$1.png" -crop 1280x44+0+775 +repage "$work/$1_panel.png"; }
# Whether the panel holds nothing but its dark red.
empty_panel() { [ "$(convert "$1" -fill black -opaque '#230000' -format '%[fx:maxima]' info:)" = "0" ]; }
# Whether a new shot $2 has the panel empty (or, with "full", holding something).
panel_is() {
  panel "$2"
  if [ "$1" = empty ]; then empty_panel "$work/${2}_panel.png"; else ! empty_panel "$work/${2}_panel.png"; fi
}
# Waits for the panel to be empty (or, with "full", to hold something).
wait_panel() { poll panel_is "$1" "$2"; }

[ "$(counter_at_least 4 "$e2e_wait")" -ge 4 ] || fail "the step counter never showed"
move 28 36    # "New project"
xdotool click 1
passes        # the click is taken before the pointer moves on
move 580 36   # "Add a point source"
xdotool click 1
wait_panel full added || fail "the new source is not in the panel"
move 100 700  # empty medium, far from the source
passes
panel added
xdotool key Delete
wait_panel empty deleted || fail "Delete left the panel showing an object"
echo "delete: the panel is empty"

xdotool key ctrl+z
wait_panel full undone || fail "Ctrl+Z did not bring the source back into the panel"
poll same_now "$work/added_panel.png" 1280x44+0+775 undone ||
  fail "the panel after Ctrl+Z differs from the one before Delete"
echo "undo: the source is back in the panel"

xdotool key ctrl+y
wait_panel empty redone || fail "Ctrl+Y did not delete the source again"
echo "redo: the source is gone again"
xdotool key ctrl+z
wait_panel full again || fail "a second Ctrl+Z did not bring the source back"

xdotool key Escape
wait_exit_code
[ "$code" -eq 0 ] || fail "exit code $code after Esc"
for n in 1 2 3 4 5; do [ -s "$saves/autosave.sv$n" ] || fail "no autosave.sv$n after Esc"; done
echo "leave: Esc saved the scene as autosave"
