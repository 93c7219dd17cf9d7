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
eval "$(xdotool getwindowgeometry --shell "$wid")"  # X, Y of the window on the screen
move() { xdotool mousemove $((X + $1)) $((Y + $2)); sleep "${3:-0.3}"; }
shot() { xwd -root -silent | convert xwd:- -crop 1280x819+"$X"+"$Y" +repage "$work/$1.png"; }
panel() { shot "$1"; convert "$work/$1.png" -crop 1280x44+0+775 +repage "$work/$1_panel.png"; }
same() { [ "$(compare -metric AE "$1" "$2" null: 2>&1 || true)" = "0" ]; }
# Whether the panel holds nothing but its dark red.
empty_panel() { [ "$(convert "$1" -fill black -opaque '#230000' -format '%[fx:maxima]' info:)" = "0" ]; }
# Waits up to five seconds for the panel to be empty (or, with "not", to hold something).
wait_panel() {
  local want="$1" name="$2" t
  for t in $(seq 1 20); do
    panel "$name"
    if [ "$want" = empty ] && empty_panel "$work/${name}_panel.png"; then return 0; fi
    if [ "$want" = full ] && ! empty_panel "$work/${name}_panel.png"; then return 0; fi
    sleep 0.25
  done
  return 1
}

sleep 1.5
move 28 36 0.5    # "New project"
xdotool click 1
sleep 0.5
move 580 36 0.5   # "Add a point source"
xdotool click 1
wait_panel full added || fail "the new source is not in the panel"
move 100 700 0.5  # empty medium, far from the source
panel added
xdotool key Delete
wait_panel empty deleted || fail "Delete left the panel showing an object"
echo "delete: the panel is empty"

xdotool key ctrl+z
wait_panel full undone || fail "Ctrl+Z did not bring the source back into the panel"
sleep 0.5
panel undone
same "$work/added_panel.png" "$work/undone_panel.png" || fail "the panel after Ctrl+Z differs from the one before Delete"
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
