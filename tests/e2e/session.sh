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
panel_at=1280x46+0+773       # the properties panel
wavelength_at=100x10+232+782  # the wavelength field: row 99, value after the 12-character label
# Whether the save prompt's box (grey frame, dark red inside) is on shot $1.
prompt_shown() {
  [ "$(look pixel "$work/$1.png" 617 368)" = 404040 ] && [ "$(look pixel "$work/$1.png" 369 400)" = 404040 ] &&
    [ "$(look pixel "$work/$1.png" 617 372)" = 230000 ]
}
prompt_now() { shot "$1" && prompt_shown "$1"; }
prompt_gone_now() { shot "$1" && ! prompt_shown "$1"; }
# Waits until the field under the pointer shows its hover frame, then clicks
# it and waits until its editor runs.
edit_field() {
  local plain="$work/field_plain.png"
  crop "$1" "$wavelength_at" field_plain
  move 250 788
  poll changed_now "$plain" "$wavelength_at" field_hover || fail "no hover frame on the wavelength field"
  xdotool click 1
  poll changed_now "$work/field_hover_cut.png" "$wavelength_at" field_edit || fail "the wavelength field did not open for editing"
}

[ "$(counter_at_least 4 "$e2e_wait")" -ge 4 ] || fail "the step counter never showed"
move 28 36    # "New project"
xdotool click 1
passes        # the click is taken before the pointer moves on
move 580 36   # hover "Add a point source"
tooltip_now() {
  shot hover && crop hover 1100x8+8+8 tooltip &&
    convert "$work/tooltip.png" -fill black +opaque white -format '%[fx:maxima.r]' info: | grep -q '^1'
}
poll tooltip_now || fail "no tooltip on the status line"
# Let the counter grow to four digits (" 1234 - 3s": seven occupied cells).
before=$(counter_at_least 7 "$e2e_wait")
[ "$before" -ge 7 ] || fail "the step counter did not reach four digits ($before cells)"
xdotool click 1
after=$before
restarted() { shot after && after=$(text_cells "$work/after.png" 141 157) && [ "$after" -lt "$before" ]; }
poll restarted || true
[ "$after" -lt "$before" ] || fail "the step counter did not restart ($before cells, then $after)"
echo "step counter: $before occupied cells before the click, $after after"

# The source is the current object in the middle of the view: drag it 100 pixels right.
passes
shot placed
crop placed "$panel_at" panel_before
move 639 412
passes
# The drag runs inside the input poll and starts from the pointer where the
# poll finds it, so the pointer stays near the handle, going between two
# points on either side of where the drag may start, until the panel shows
# the source moving; each later move waits for the panel to show it.
xdotool mousedown 1
nudge_x=643
nudge_shown() {
  nudge_x=$((1290 - nudge_x))
  move "$nudge_x" 412
  changed_now "$work/panel_before.png" "$panel_at" drag
}
poll nudge_shown || fail "the panel did not follow the drag"
for dx in 20 40 60 80 100; do
  cp "$work/drag_cut.png" "$work/drag_last.png"
  move $((639 + dx)) 412
  poll changed_now "$work/drag_last.png" "$panel_at" drag || fail "the panel did not follow the drag"
done
xdotool mouseup 1
passes  # the drag has ended and the run goes on
shot dragged
crop dragged "$panel_at" panel_after
same "$work/panel_before.png" "$work/panel_after.png" && fail "the panel did not follow the drag"
echo "drag: the panel shows the new position"

# Type a new wavelength into its field.
edit_field dragged
xdotool type --delay 80 "64"
xdotool key Return
passes  # the edit has ended and the run goes on
shot edited
crop edited "$wavelength_at" wavelength
crop dragged "$wavelength_at" wavelength_before
same "$work/wavelength.png" "$work/wavelength_before.png" && fail "the wavelength field did not change"
echo "edit: the wavelength field shows the typed value"

# Zoom out with the wheel over the view: the picture changes.
move 640 400
passes
crop edited 1280x720+0+53 view_before
xdotool click 5
passes
poll changed_now "$work/view_before.png" 1280x720+0+53 zoomed || true
crop zoomed 1280x720+0+53 view_after
same "$work/view_before.png" "$work/view_after.png" && fail "the wheel did not change the view"
echo "wheel: the view changed"

# Delete inside a panel edit is an editing key, and Esc cancels the edit only.
crop zoomed "$panel_at" panel_kept
edit_field zoomed
xdotool key --delay 300 Delete Escape
move 640 600   # back into the view: the field's hover frame goes
# The panel is the kept one again only once the edit has ended and the
# pointer left the field, so both keys have been taken by then.
poll same_now "$work/panel_kept.png" "$panel_at" cancelled || true
kill -0 "$pid" 2>/dev/null || fail "Esc in a panel edit ended the program"
crop cancelled "$panel_at" panel_cancelled
same "$work/panel_kept.png" "$work/panel_cancelled.png" || fail "Delete or Esc in a panel edit changed the panel"
echo "edit: Delete and Esc inside a field left the source and its values alone"

# Esc in the save prompt cancels the save only.
saves="$(dirname "$kelp")/datas/saves"
saved_before=$(ls "$saves" | wc -l)
move 76 36     # "Save the project"
xdotool click 1
poll prompt_now prompt || fail "no save prompt after the click on Save the project"  # it opens after the step
move 640 600
xdotool key Escape
poll prompt_gone_now after_prompt || fail "the save prompt stayed open after Esc"
passes
kill -0 "$pid" 2>/dev/null || fail "Esc in the save prompt ended the program"
[ "$(ls "$saves" | wc -l)" -eq "$saved_before" ] || fail "a cancelled save wrote files"
shot after_prompt
crop after_prompt "$panel_at" panel_after_prompt
same "$work/panel_kept.png" "$work/panel_after_prompt.png" || fail "the source is gone after the save prompt"
echo "save prompt: Esc cancelled it, the program runs on and the source is there"

xdotool key Escape
wait_exit_code
[ "$code" -eq 0 ] || fail "exit code $code after Esc"
echo "session: add, drag, edit, zoom and Esc all fine"
