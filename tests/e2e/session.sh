#!/usr/bin/env bash
# A person's session with the real program under Xvfb: start a new project,
# add a point source from the toolbar (the status line shows the tooltip and
# the step counter restarts), drag the source, type a new wavelength into the
# panel, zoom out with the wheel, press Delete and then Esc inside a panel
# edit and Esc in the save prompt (the program goes on, the source stays and
# nothing is saved), and leave with Esc. The window's pixels are checked
# along the way.
# Run as: xvfb-run -a -s "-screen 0 1280x819x24" bash session.sh path/to/kelp
set -euo pipefail
kelp="$1"
work=$(mktemp -d)
trap 'rm -rf "$work"; [ -n "${pid:-}" ] && kill "$pid" 2>/dev/null || true' EXIT
fail() { echo "FAIL: $*"; cp "$work"/*.png /tmp/ 2>/dev/null || true; exit 1; }

. "$(dirname "$0")/common.sh"
start_kelp "$kelp"
eval "$(xdotool getwindowgeometry --shell "$wid")"  # X, Y of the window on the screen
move() { xdotool mousemove $((X + $1)) $((Y + $2)); sleep "${3:-0.3}"; }
shot() { xwd -root -silent | convert xwd:- -crop 1280x819+"$X"+"$Y" +repage "$work/$1.png"; }
# Character cells of text row 2 from column c0 to c1 that hold white text.
text_cells() {
  local img="$1" c0="$2" c1="$3" n=0 c
  for c in $(seq "$c0" "$c1"); do
    v=$(convert "$img" -crop 8x8+$(((c - 1) * 8))+8 +repage -fill black +opaque white -format '%[fx:maxima.r>0?1:0]' info:)
    n=$((n + v))
  done
  echo "$n"
}
same() { [ "$(compare -metric AE "$1" "$2" null: 2>&1 || true)" = "0" ]; }
crop() { convert "$work/$1.png" -crop "$2" +repage "$work/$3.png"; }

# Waits up to $2 seconds until the step counter shows at least $1 occupied
# text cells; echoes the count seen last.
counter_at_least() {
  local want="$1" limit="$2" n=0 t=0
  while [ "$t" -lt $((limit * 4)) ]; do
    shot counter
    n=$(text_cells "$work/counter.png" 141 157)
    [ "$n" -ge "$want" ] && break
    sleep 0.25
    t=$((t + 1))
  done
  echo "$n"
}

[ "$(counter_at_least 4 30)" -ge 4 ] || fail "the step counter never showed"
move 28 36 0.5   # "New project"
xdotool click 1
sleep 0.5
move 580 36 0.6  # hover "Add a point source"
shot hover
crop hover 1100x8+8+8 tooltip
convert "$work/tooltip.png" -fill black +opaque white -format '%[fx:maxima.r]' info: | grep -q '^1' ||
  fail "no tooltip on the status line"
# Let the counter grow to four digits (" 1234 - 3s": seven occupied cells).
before=$(counter_at_least 7 30)
[ "$before" -ge 7 ] || fail "the step counter did not reach four digits ($before cells)"
xdotool click 1
after=$before
for _ in $(seq 1 20); do
  sleep 0.15
  shot after
  after=$(text_cells "$work/after.png" 141 157)
  [ "$after" -lt "$before" ] && break
done
[ "$after" -lt "$before" ] || fail "the step counter did not restart ($before cells, then $after)"
echo "step counter: $before occupied cells before the click, $after after"

# The source is the current object in the middle of the view: drag it 100 pixels right.
sleep 1
shot placed
crop placed 1280x46+0+773 panel_before
move 639 412 0.8
xdotool mousedown 1
sleep 0.3
for dx in 20 40 60 80 100; do move $((639 + dx)) 412 0.2; done
xdotool mouseup 1
sleep 0.5
shot dragged
crop dragged 1280x46+0+773 panel_after
same "$work/panel_before.png" "$work/panel_after.png" && fail "the panel did not follow the drag"
echo "drag: the panel shows the new position"

# Type a new wavelength into its field (row 99, value after the 12-character label).
move 250 788 0.4
xdotool click 1
sleep 0.4
xdotool type --delay 80 "64"
xdotool key Return
sleep 1
shot edited
crop edited 100x10+232+782 wavelength
crop dragged 100x10+232+782 wavelength_before
same "$work/wavelength.png" "$work/wavelength_before.png" && fail "the wavelength field did not change"
echo "edit: the wavelength field shows the typed value"

# Zoom out with the wheel over the view: the picture changes.
move 640 400 0.3
crop edited 1280x720+0+53 view_before
xdotool click 5
sleep 0.8
shot zoomed
crop zoomed 1280x720+0+53 view_after
same "$work/view_before.png" "$work/view_after.png" && fail "the wheel did not change the view"
echo "wheel: the view changed"

# Delete inside a panel edit is an editing key, and Esc cancels the edit only.
crop zoomed 1280x46+0+773 panel_kept
move 250 788 0.4
xdotool click 1
sleep 0.4
xdotool key Delete
sleep 0.3
xdotool key Escape
move 640 600 1   # back into the view: the field's hover frame goes
kill -0 "$pid" 2>/dev/null || fail "Esc in a panel edit ended the program"
shot cancelled
crop cancelled 1280x46+0+773 panel_cancelled
same "$work/panel_kept.png" "$work/panel_cancelled.png" || fail "Delete or Esc in a panel edit changed the panel"
echo "edit: Delete and Esc inside a field left the source and its values alone"

# Esc in the save prompt cancels the save only.
saves="$(dirname "$kelp")/datas/saves"
saved_before=$(ls "$saves" | wc -l)
move 76 36 0.4   # "Save the project"
xdotool click 1
move 640 600 1.5  # the prompt opens after the next step
shot prompt
xdotool key Escape
sleep 1
kill -0 "$pid" 2>/dev/null || fail "Esc in the save prompt ended the program"
[ "$(ls "$saves" | wc -l)" -eq "$saved_before" ] || fail "a cancelled save wrote files"
shot after_prompt
crop after_prompt 1280x46+0+773 panel_after_prompt
same "$work/panel_kept.png" "$work/panel_after_prompt.png" || fail "the source is gone after the save prompt"
echo "save prompt: Esc cancelled it, the program runs on and the source is there"

xdotool key Escape
wait_exit_code
[ "$code" -eq 0 ] || fail "exit code $code after Esc"
echo "session: add, drag, edit, zoom and Esc all fine"
